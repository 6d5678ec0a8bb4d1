#pragma once
// Process-level services: the clock, code addresses, signal numbers.

#include <cstdint>

struct ClockReading {
    int year, month, day, weekday;  // month 1..12, weekday 0 = Sunday
    int hour, minute, second, hundredths;
};

// The local date and time; hundredths cut, not rounded, from the finer clock.
ClockReading read_clock();

// A code address as an offset from the start of the program's image.
std::uintptr_t code_offset(std::uintptr_t address);

// The run-time error number of a fatal signal (SIGFPE by its kind).
int runtime_error_number_for_signal_value(int signal_number, int fpe_code);

// The run-time error number of a failed file operation's errno.
int runtime_error_number_for_errno_value(int err, bool writing);
