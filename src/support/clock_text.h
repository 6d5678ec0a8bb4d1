#pragma once
// Date, time and elapsed-time texts.

#include <string>
#include "support/types.h"

constexpr Real SECONDS_PER_DAY = 86400;

Real seconds_since_midnight();
std::string date_text();         // e.g. Tue-10-October-1995
std::string time_text();         // hh:mm:ss
void write_date_time();          // "DATE: " date " " time, no line end, on the screen
void write_elapsed(Real start);  // "ELAPSED: hh:mm:ss.hh", no line end
void write_closing_time_line(Real start);

Real whole_quotient(Real x, Real y);
Real whole_remainder(Real x, Real y);

// Pure helpers for tests.
std::string date_text_for(int year, int month, int day, int weekday);
std::string elapsed_text(Real start, Real now);  // "ELAPSED: ..." for two clock readings
