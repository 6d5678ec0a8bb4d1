// A report to a full disk: an unguarded write ends with the run-time error report,
// a guarded one with the I/O error message; both with the failure status.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "run_binary.h"

namespace {

const char* DATA = "!! small data set\nX Y\n1 3\n2 5.5\n3 7\n4 9.5\n5 10\n";

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The address of "The error address is SSSS:OOOO" as one number; -1 when absent.
long long error_address(const std::string& text)
{
    const std::string lead = "The error address is ";
    std::size_t at = text.find(lead);
    if (at == std::string::npos || at + lead.size() + 9 > text.size()) return -1;
    std::string hex = text.substr(at + lead.size(), 4) + text.substr(at + lead.size() + 5, 4);
    return std::strtoll(hex.c_str(), nullptr, 16);
}

using namespace dialogue;

// From A.DAT to /dev/full (it exists, so the program asks about it), the
// observations listed when `listed` is "y".
Script to_a_full_disk(const std::string& listed)
{
    return from_file("A.DAT") + output_to("/dev/full") + overwrite("/dev/full", "y") +
           page_layout() + listing(listed);
}

}  // namespace

TEST(FullDisk, UnguardedFlushGivesTheRunTimeErrorReport)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    // Output to /dev/full (it exists, so OVERWRITE is asked), the observations listed,
    // then one regression: the flush after solving fails.
    RunResult r =
        run_kovramel({.dialogue = to_a_full_disk("y") + model("Y", "X"), .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_TRUE(contains(r.out, "FILE /dev/full ALREADY EXISTS\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "OBSERVATIONS WRITTEN TO FILE /dev/full\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "LP SOLUTION FOUND\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\nA runtime error number 101 has occurred in KOVRAMEL\n"
                                "Interpretation: Disk write error\n"
                                "The error address is "))
        << r.out;
    EXPECT_TRUE(contains(
        r.out, "Please report this unexpected error, with the data that caused the error.\n"));
    // The address is an offset into the program's image, however it was linked.
    long long address = error_address(r.out);
    EXPECT_GT(address, 0) << r.out;
    EXPECT_LT(address, static_cast<long long>(std::filesystem::file_size(KOVRAMEL_BINARY)))
        << r.out;
    EXPECT_FALSE(contains(r.out, "LAD REGRESSION ESTIMATES WRITTEN"));
    EXPECT_FALSE(contains(r.out, " DATE: ")) << "no closing line after a run-time error";
}

TEST(FullDisk, GuardedWriteGivesTheIoErrorMessage)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    // The displayed LP task fills the 2048-byte buffer; its guarded writes fail.
    RunResult r =
        run_kovramel({.dialogue = to_a_full_disk("") + model("Y", "X", "y"), .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_TRUE(contains(r.out, "I/O error: Device not ready or is full\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "A runtime error number"));
    EXPECT_FALSE(contains(r.out, "LP SOLUTION FOUND"));
}

// The report on the screen, and the screen output cannot be written: the
// results are lost, so the end is a run-time error on standard error with the
// failure status; a pipe whose reader has gone ends quietly, also not with 0.
TEST(FullDisk, FailedScreenOutputIsARunTimeError)
{
    struct Case {
        const char* name;
        RunOptions options;
        const char* message;  // on standard error; empty: nothing there
    };
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    // The report on the screen (CON), one regression, then END and no new
    // pass. Where the output cannot be read, no question can be seen: the
    // keys are typed ahead.
    const Script session = from_file("A.DAT") + output_to("CON") + listing("y") +
                           model("Y", "X", "n") + residuals("n") + no_character_diagram("n") +
                           no_graphics_diagram("n") + end_regressions() + start_again("n");
    const std::string keys = typed_ahead(session);
    Case cases[] = {
        {"a full disk",
         {.input = keys, .cwd = dir.path, .stdout_path = "/dev/full"},
         "A runtime error number 101 has occurred in KOVRAMEL\nInterpretation: Disk write error\n"},
        {"a closed output",
         {.input = keys, .cwd = dir.path, .close_stdout = true},
         "A runtime error number 6 has occurred in KOVRAMEL\nInterpretation: Invalid file "
         "handle\n"},
        {"a reader that has gone",
         {.input = keys, .cwd = dir.path, .close_output_early = true},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run_kovramel(c.options);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 3) << r.err;
        if (*c.message) {
            EXPECT_TRUE(contains(r.err, c.message)) << r.err;
            EXPECT_TRUE(contains(r.err, "Please report this unexpected error")) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
    // The same keys with a working output, each typed at its question, end normally.
    RunResult fine = run_kovramel({.dialogue = session, .cwd = dir.path});
    EXPECT_EQ(fine.unanswered, "") << fine.out;
    EXPECT_EQ(fine.status, 0) << fine.out;
    EXPECT_TRUE(contains(fine.out, "LAD-REGRESSION ESTIMATES") || contains(fine.out, "INTERCEPT"))
        << fine.out;
    EXPECT_EQ(fine.err, "");
}
