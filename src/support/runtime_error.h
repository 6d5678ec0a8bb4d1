#pragma once
// Run-time errors: an operation whose failure the program does not test
// raises one; the reporter, an exit action, explains it in words.

#include <cstdint>
#include <string>

// Chains report_runtime_error in front of the current exit action, and makes
// a failed write of the screen output a run-time error (screen_output_failed).
void install_error_reporter();

// A failed write of the screen output: the run-time error of its errno, with
// the report on standard error too; a pipe without reader ends the program
// quietly. Both with the failure status.
void screen_output_failed(int error);

// The exit action: writes the explanation when a run-time error ended the program.
void report_runtime_error();

// Four hexadecimal digits, most significant first.
std::string hex_word(std::uint16_t value);

// The interpretation text of an error number.
const char* runtime_error_text(int number);

// Raises run-time error `number` at the caller's code address and ends the program.
[[noreturn]] __attribute__((noinline)) void raise_runtime_error(int number);

// Raises it with an explicit code address (used by the fatal-signal handler).
[[noreturn]] void raise_runtime_error_at(int number, std::uintptr_t address);

// The run-time error number of a failed file operation's errno.
// `writing` selects 101 (write) over 100 (read) for EIO and ENOSPC.
int runtime_error_number_for_errno(int err, bool writing);

// The run-time error number of a fatal signal (SIGFPE by its kind).
int runtime_error_number_for_signal(int signal_number, int fpe_code);
