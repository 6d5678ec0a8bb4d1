#pragma once
// File names and devices, the input file choice with its directory listing,
// and the output destination.

#include <string>
#include <string_view>

#include "files/file_choice.h"
#include "report/report_writer.h"

bool check_file_name(std::string_view name);
std::string lower_case_text(std::string_view text);
bool is_console_name(std::string_view name);
bool is_device_name(std::string_view name);
bool is_printer_name(std::string_view name);
bool printer_ready(std::string_view name);
bool file_exists(std::string_view name);
long long file_size(std::string_view name);
// The name expanded to a full path in the manner of DOS (no drives, "/" and "\" as separators).
std::string expand_path(std::string_view name);
// The path the file system is given for a name (devices mapped, "\" turned into "/").
std::string system_path(std::string_view name);

// Input: asks "INPUT FROM FILE" and the file name; ok false when the file does not exist.
bool choose_input(InputChoice& input);
// Output: fills destination, to_file, margin and formfeed of `out`.
bool choose_output(bool input_from_file, const InputChoice& input, OutputChoice& output,
                   ReportOutput& out);
void report_written_notice(const ReportOutput& out, std::string_view title);
void final_file_report(std::string_view destination_name);
