/*
 * Formats clock readings as date, time and elapsed-time texts and writes them to the console.
 * Elapsed time is the difference of two counts of seconds since midnight, so a caller keeps the
 * start value and passes it back later. The quotient and remainder helpers split that difference
 * into fields.
 */
#include "support/clock_text.h"

#include <cmath>

#include "platform/console.h"
#include "platform/process.h"

namespace {

const char* const MONTH_NAMES[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};
const char WEEKDAYS[] = "SunMonTueWedThuFriSat";

std::string two_digits(int v)
{
    std::string text = std::to_string(v);
    return v < 10 ? "0" + text : text;
}

Real stamp_of(const ClockReading& r)
{
    return r.hour * 3600.0 + r.minute * 60.0 + r.second + r.hundredths / 100.0;
}

// The value written as two numbers: its tens and its units.
std::string tens_and_units(Real v)
{
    // Two separate digits keep the leading zero, so 7 gives "07"; values from 0 to 99 fit the two
    // places.
    return std::to_string(static_cast<long>(whole_quotient(v, 10))) +
           std::to_string(static_cast<long>(whole_remainder(v, 10)));
}

}  // namespace

Real whole_quotient(Real x, Real y)
{
    // A zero divisor counts as 1, so whole_remainder(x, 0) yields x cut to a whole number.
    if (y == 0) y = 1;
    return std::trunc(x / y);
}

Real whole_remainder(Real x, Real y) { return std::trunc(x - y * whole_quotient(x, y)); }

Real seconds_since_midnight() { return stamp_of(read_clock()); }

std::string date_text_for(int year, int month, int day, int weekday)
{
    // Weekdays count from 0 for Sunday, three letters each: 2 starts at offset 6, "Tue". Months
    // count from 1.
    std::string text(WEEKDAYS + 3 * weekday, 3);
    return text + "-" + std::to_string(day) + "-" + MONTH_NAMES[month - 1] + "-" +
           std::to_string(year);
}

std::string date_text()
{
    ClockReading r = read_clock();
    return date_text_for(r.year, r.month, r.day, r.weekday);
}

std::string time_text()
{
    ClockReading r = read_clock();
    return two_digits(r.hour) + ":" + two_digits(r.minute) + ":" + two_digits(r.second);
}

std::string elapsed_text(Real start, Real now)
{
    Real d = now - start;
    // A negative difference means midnight passed once: 86390 to 5 gives -86385, then 15 seconds.
    if (d < 0) d += SECONDS_PER_DAY;
    Real hundredths = std::trunc((d - std::trunc(d)) * 100 + 0.5);
    d = std::trunc(d);
    // Rounding the hundredths can reach a whole second.
    if (hundredths >= 100) {
        hundredths -= 100;
        d += 1;
    }
    Real hours = whole_quotient(d, 3600);
    d = whole_remainder(d, 3600);
    Real minutes = whole_quotient(d, 60);
    Real seconds = whole_remainder(d, 60);
    return "ELAPSED: " + tens_and_units(hours) + ":" + tens_and_units(minutes) + ":" +
           tens_and_units(seconds) + "." + tens_and_units(hundredths);
}

void write_date_time() { con_write("DATE: " + date_text() + " " + time_text()); }

void write_elapsed(Real start) { con_write(elapsed_text(start, seconds_since_midnight())); }

void write_closing_time_line(Real start)
{
    con_write(" ");
    write_date_time();
    con_write("   ");
    write_elapsed(start);
    con_line_end();
}
