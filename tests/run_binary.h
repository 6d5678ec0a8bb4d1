#pragma once
// Runs the real kovramel binary with scripted keys on stdin and collects its
// plain output, for the end-to-end tests.

#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

struct RunOptions {
    std::vector<std::string> args;
    std::string input;        // the keys, as bytes (LF is Enter)
    std::string cwd;          // empty: the test's current directory
    std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing in) the environment
    std::vector<std::string> unset_env;
    std::string prlimit_as;   // when set: run under `prlimit --as=<value>`
    int timeout_seconds = 30;
    std::string stdout_path;  // when set: standard output goes to this file (opened for writing) instead
    bool close_stdout = false;         // the program starts with standard output closed
    bool close_output_early = false;   // nobody reads the output: the pipe's reader has gone
};

struct RunResult {
    std::string out;     // standard output
    std::string err;     // standard error
    int status = -1;     // exit status, or 128 + signal
    bool timed_out = false;
};

RunResult run_kovramel(const RunOptions& options);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
using TempDir = kv_test::ScratchDir;

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);
bool file_exists_at(const std::string& path);

// The output split into lines (LF), with BEL bytes removed.
std::vector<std::string> output_lines(const std::string& out);
// Number of BEL bytes in the output.
int bell_count(const std::string& out);
// Path of a committed fixture under tests/fixtures.
std::string fixture_path(const std::string& name);
