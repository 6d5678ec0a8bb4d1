// An input file that is not a regular file: a FIFO that nobody writes to
// would block the open for good, /dev/zero never ends, a directory is no
// text. Each is refused with a message at once, and the session goes on.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "run_binary.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(InputOpen, WhatIsNotARegularFileIsRefusedAtOnce)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("PIPE.DAT").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("DIR.DAT").c_str(), 0700), 0);
    write_file(dir.file("A.DAT"), "X Y\n1 2\n2 4.5\n3 5\n4 8\n");
    struct Case {
        std::string name;     // as typed
        std::string shown;    // as the message names it
    };
    const Case cases[] = {
        {"PIPE.DAT", dir.path + "/PIPE.DAT"},
        {"/dev/zero", "/dev/zero"},
        {"/dev/full", "/dev/full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal, then AGAIN: a real data file is read after it.
        std::string keys = "y\n" + c.name + "\ny\ny\nA.DAT\ny\nn\nCON\ny\nY\nX\nn\nn\nn\nn\nEND\nn\n";
        RunResult r = run_kovramel({.input = keys, .cwd = dir.path, .timeout_seconds = 20});
        ASSERT_FALSE(r.timed_out) << r.out;
        EXPECT_TRUE(contains(r.out, c.shown + " IS NOT ACCEPTABLE FOR INPUT: NOT A REGULAR FILE\n")) << r.out;
        EXPECT_TRUE(contains(r.out, "INTERCEPT")) << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_FALSE(contains(r.out, "A runtime error"));
    }
    // A directory is not even offered as a file.
    RunResult r = run_kovramel({.input = "y\nDIR.DAT\nn\nn\n", .cwd = dir.path, .timeout_seconds = 20});
    ASSERT_FALSE(r.timed_out);
    EXPECT_TRUE(contains(r.out, "FILE " + dir.path + "/DIR.DAT NOT FOUND")) << r.out;
}

}  // namespace
