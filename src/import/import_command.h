#pragma once
// The command line of kovramel-import and the run it asks for: read the CSV
// file, make the data file, write it whole (or to standard output), and print
// which column became which name.

#include <cstdio>
#include <string>

#include "import/importer.h"

// Exit statuses.
constexpr int IMPORT_DONE = 0;
constexpr int IMPORT_REFUSED = 1;  // the input, the output or the data refused
constexpr int IMPORT_BAD_COMMAND_LINE = 2;

struct ImportCommand {
    ImportOptions options;
    std::string input;   // "-": standard input
    std::string output;  // empty or "-": standard output
    bool force = false;  // an existing output file may be replaced
    bool help = false;
    bool version = false;
    std::string error;  // a refused command line
};

ImportCommand parse_import_command(int argc, char** argv);
void show_import_usage(std::FILE* to);
// Runs the import; the refusals go to standard error. Returns the exit status.
int run_import(const ImportCommand& command);
