#pragma once
// Runs the real kovramel binary with scripted keys on stdin and collects its
// plain output, for the end-to-end tests.

#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

using kv_test::Exchange;

struct RunOptions {
    std::vector<std::string> args;
    // Questions and their answers: each answer is typed only once its question
    // has been seen, so that a changed dialogue stops at the question that
    // changed (RunResult::unanswered names it). Then `input`.
    std::vector<Exchange> dialogue;
    std::string input;        // the keys, as bytes (LF is Enter)
    std::string cwd;          // empty: the test's current directory
    std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing in) the environment
    std::vector<std::string> unset_env;
    std::string prlimit_as;   // when set: run under `prlimit --as=<value>`
    int timeout_seconds = 30;
    int question_wait_seconds = 5;  // a question of the dialogue not seen after this long is not asked
    std::string stdout_path;  // when set: standard output goes to this file (opened for writing) instead
    bool close_stdout = false;         // the program starts with standard output closed
    bool close_output_early = false;   // nobody reads the output: the pipe's reader has gone
};

struct RunResult {
    std::string out;     // standard output
    std::string err;     // standard error
    int status = -1;     // exit status, or 128 + signal
    bool timed_out = false;
    std::string unanswered;  // the first question of the dialogue never seen, or empty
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

// The common stretches of a dialogue, each question by the text it shows and
// its answer ("" takes the default). Join them with `+`.
namespace dialogue {

using Script = std::vector<Exchange>;

inline Script operator+(Script a, const Script& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Input from the file `name`, the names in the file, no echo.
inline Script from_file(const std::string& name)
{
    return {{"INPUT FROM FILE (n,Y)?", ""},
            {"INPUT FILE NAME?", name},
            {"VARIABLE NAMES ALREADY IN INPUT FILE (n,Y)?", ""},
            {"ECHO INPUT ON SCREEN (N,y)?", ""}};
}

// The report to `name` ("" is the screen), no formfeed, no margin, no listing.
inline Script report_to(const std::string& name)
{
    return {{"OUTPUT FILE NAME?", name},
            {"FORMFEED TO SEPARATE PAGES (N,y)?", ""},
            {"LEFT MARGIN (DEFAULT = 0)?", ""},
            {"PRINT OBSERVATIONS (N,y)?", ""}};
}

// One regression with the answers to its questions after the model.
inline Script regression(const std::string& dependent, const std::string& explaining,
                         const std::string& residuals = "")
{
    return {{"NAME DEPENDENT VARIABLE?", dependent},
            {"VARIABLES>", explaining},
            {"DISPLAY LP-TASK (Warning: May produce extensive output) (N,y)?", ""},
            {"PRINT THE RESIDUALS (N,y)?", residuals},
            {"DRAW LOW-RESOLUTION SCATTER DIAGRAMS (N,y)?", ""},
            {"DRAW HIGH-RESOLUTION SCATTER DIAGRAMS ON THE SCREEN (N,y)?", ""}};
}

// END of the regressions and no new start.
inline Script to_the_end()
{
    return {{"NAME DEPENDENT VARIABLE?", "END"},
            {"AGAIN (from the beginning of the program) (N,y)?", ""}};
}

}  // namespace dialogue
