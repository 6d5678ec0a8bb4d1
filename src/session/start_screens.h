#pragma once
// The command line, the help screen, the command-line error screen, the
// title banner and the information box.

#include <string>
#include <string_view>

#include "support/identity.h"

struct CommandLine {
    bool help_requested = false;
    bool version_requested = false;  // --version as the first parameter
    int columns_per_row = 6;
    std::string input_file_name;
    std::string output_file_name;
};

// Reads every parameter in order; ends the program on a bad /c value.
CommandLine parse_command_line(int argc, char** argv);

// The pure part: the parsed line, or an error. error_kind: 0 none, 1 "Invalid switch "
// (error_text holds the parameter), 2 /c out of range.
struct CommandLineParse {
    CommandLine line;
    int error_kind = 0;
    std::string error_text;
};
CommandLineParse parse_parameters(int count, const char* const* parameters);

// Writes the refusal screen on standard error and ends with the failure status.
[[noreturn]] void command_line_error(std::string_view message);

// The help screen goes to standard output, without any control codes.
void show_info_screen();
void show_usage();
// The help screen, or the version line, then the end of the program; a screen that
// could not be written is told on standard error and ends with the failure status.
[[noreturn]] void show_help_and_end();
[[noreturn]] void show_version_and_end();

void draw_title_banner();
void show_info_box();
