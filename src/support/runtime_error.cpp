/*
 * Records a run-time error, ends the program with the failure status and reports the error on the
 * way out. Raising stores the number and address in shared state, then end_program runs the
 * installed report action, which reads them. A failed screen write enters by its own callback,
 * possibly while the program is already ending. The reporter must be installed before an error is
 * raised for the report to appear.
 */
#include "support/runtime_error.h"

#include "platform/console.h"
#include "platform/process.h"
#include "support/exit_actions.h"

#include <cerrno>
#include <string>

namespace {

struct RuntimeErrorState {
    bool occurred = false;   // the error address is set
    // Stays set once a report has begun, so a process writes one report at most.
    bool reporting = false;  // the report is being written or has been
    int number = 0;
    std::uintptr_t address = 0;
};
RuntimeErrorState g_error;

struct ErrorText {
    int number;
    const char* text;
};

// Looked up by comparing each entry, so the order is free; of two entries with one number the
// first would win.
constexpr ErrorText RUNTIME_ERROR_TEXTS[] = {
    {1, "Invalid DOS function code"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point opertion"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
};

// The report goes to the screen; when the screen output has failed it goes
// to standard error as well, the one place left where it can be read.
std::string g_report_text;

void line(const std::string& text)
{
    con_write(text);
    con_line_end();
    // The copy is kept because a screen failure may only be known after the whole report is
    // written.
    g_report_text += text;
    g_report_text += '\n';
}

}  // namespace

const char* runtime_error_text(int number)
{
    for (const auto& entry : RUNTIME_ERROR_TEXTS) {
        if (entry.number == number) return entry.text;
    }
    return "Error interpretation not on the KAPRO list";
}

std::string hex_word(std::uint16_t value)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text(4, '0');
    // Fills from the right, lowest four bits first: 0x1A2F places F, 2, A, 1. Small values keep
    // their leading zeros.
    for (int i = 3; i >= 0; --i) {
        text[i] = DIGITS[value & 0xF];
        value = static_cast<std::uint16_t>(value >> 4);
    }
    return text;
}

void report_runtime_error()
{
    // As an exit action this also runs at a normal end, where no error has occurred and nothing is
    // written.
    if (!g_error.occurred || g_error.reporting) return;
    // Set before the first write, so that a screen failure during the report does not start a
    // second one.
    g_error.reporting = true;
    g_report_text.clear();
    con_line_end();
    line("A runtime error number " + std::to_string(g_error.number) + " has occurred" +
         " in KOVRAMEL");
    line(std::string("Interpretation: ") + runtime_error_text(g_error.number));
    // The low 32 bits of the offset are shown as two words: 0x12345 becomes 0001:2345.
    std::uintptr_t offset = code_offset(g_error.address);
    line("The error address is " + hex_word(static_cast<std::uint16_t>(offset >> 16)) + ":" +
         hex_word(static_cast<std::uint16_t>(offset & 0xFFFF)));
    line("");
    line("Please report this unexpected error, with the data that caused the error.");
    line("Send the report to the maintainers of the kovramel project (see its README).");
    line("");
    g_error.occurred = false;
    // A run-time error means the program did not do its job.
    set_exit_status(EXIT_STATUS_FAILURE);
    // Flushing comes before the check so that a failure of output still pending can count.
    con_flush();
    if (con_output_failed()) con_write_error_text(g_report_text);
}

void screen_output_failed(int error)
{
    // Must be read in this function itself, as it yields the place that called it.
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    // A pipe whose reader has gone ends the program quietly, as a pipeline expects.
    if (error == EPIPE) {
        set_exit_status(EXIT_STATUS_FAILURE);
        if (!program_ending()) end_program(EXIT_STATUS_FAILURE);
        return;
    }
    int number = runtime_error_number_for_errno(error, true);
    // Raising does not return, so the lines below run only while the program is ending. Then
    // end_program would skip the exit actions and leave at once, without a report.
    if (!program_ending()) raise_runtime_error_at(number, address);
    // Found while the program ends: reported now, unless another run-time
    // error is reported already.
    set_exit_status(EXIT_STATUS_FAILURE);
    if (g_error.reporting) return;
    g_error.occurred = true;
    g_error.number = number;
    g_error.address = address;
    // Called directly because the exit chain removes each action before running it, and the
    // reporter may already have had its turn.
    report_runtime_error();
}

void install_error_reporter()
{
    // Exit actions run newest first, so those installed after this one run before the report is
    // written.
    install_exit_action(report_runtime_error);
    con_set_output_failure_action(screen_output_failed);
}

void raise_runtime_error_at(int number, std::uintptr_t address)
{
    // The state must be complete before end_program, which does not return and whose exit action
    // reads it.
    g_error.occurred = true;
    g_error.number = number;
    g_error.address = address;
    end_program(EXIT_STATUS_FAILURE);
}

void raise_runtime_error(int number)
{
    // The address is taken here, not in raise_runtime_error_at, so that the report points to the
    // code that raised the error.
    raise_runtime_error_at(number, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

int runtime_error_number_for_signal(int signal_number, int fpe_code)
{
    return ::runtime_error_number_for_signal_value(signal_number, fpe_code);
}

int runtime_error_number_for_errno(int err, bool writing)
{
    return runtime_error_number_for_errno_value(err, writing);
}
