// The input and output choice as a user meets it. An input file that is not
// a regular file (a FIFO that nobody writes to would block the open for good,
// /dev/zero never ends) is refused with a message at once and the name is
// asked again; a folder named as the input is listed; the directory listing;
// the destinations the output choice refuses.

#include <gtest/gtest.h>
#include <algorithm>
#include <sys/stat.h>

#include "run_binary.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

using namespace dialogue;

// After the data file is read: the report on the screen (CON) with the
// observations listed, Y on X, the end.
Script on_the_screen()
{
    return output_to("CON") + listing("y") + regression("Y", "X") + to_the_end();
}

TEST(InputOpen, WhatIsNotARegularFileIsRefusedAtOnce)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("PIPE.DAT").c_str(), 0600), 0);
    write_file(dir.file("A.DAT"), "X Y\n1 2\n2 4.5\n3 5\n4 8\n");
    struct Case {
        std::string name;   // as typed
        std::string shown;  // as the message names it
    };
    const Case cases[] = {
        {"PIPE.DAT", dir.path + "/PIPE.DAT"},
        {"/dev/zero", "/dev/zero"},
        {"/dev/full", "/dev/full"},
        {"/dev/null", "/dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal, then the name is asked again at once: a real data file is read after it.
        const Script script = input_file(c.name) + Script{{"INPUT FILE NAME?", "A.DAT"}} +
                              names_in_file() + on_the_screen();
        RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path, .timeout_seconds = 20});
        ASSERT_FALSE(r.timed_out) << r.out;
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_TRUE(contains(
            r.out,
            "INPUT FILE NAME? " + c.name + "\n\a" + c.shown +
                " IS NOT ACCEPTABLE FOR INPUT: NOT A REGULAR FILE\nINPUT FILE NAME? A.DAT\n"))
            << r.out;
        EXPECT_TRUE(contains(r.out, "INTERCEPT")) << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_FALSE(contains(r.out, "A runtime error"));
        EXPECT_FALSE(contains(r.out, "AGAIN (from beginning)")) << r.out;
    }
}

// A folder named as the input is listed whole, and the name is asked again at once.
TEST(InputOpen, AFolderNamedAsTheInputIsListed)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("DIR.DAT").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.file("DIR.DAT/SUB").c_str(), 0700), 0);
    write_file(dir.file("DIR.DAT/IN.DAT"), "X Y\n1 2\n2 4.5\n3 5\n4 8\n");
    write_file(dir.file("DIR.DAT/NOTE.TXT"), "x");
    const Script script = input_file("DIR.DAT") + Script{{"INPUT FILE NAME?", "DIR.DAT/IN.DAT"}} +
                          names_in_file() + on_the_screen();
    RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path, .timeout_seconds = 20});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string folder = dir.path + "/DIR.DAT";
    EXPECT_TRUE(contains(r.out, "INPUT FILE NAME? DIR.DAT\n\a" + folder +
                                    " IS A DIRECTORY\nDirectory using mask " + folder + "/*.*\n"))
        << r.out;
    std::vector<std::string> lines = output_lines(r.out);
    auto counts = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("   2 files, 1 directories", 0) == 0;
    });
    ASSERT_NE(counts, lines.end()) << r.out;
    for (const char* shown : {"IN.DAT ", "NOTE.TXT ", "SUBd "})
        EXPECT_TRUE(contains(*(counts - 1), shown)) << r.out;
    EXPECT_EQ(*(counts + 1), "INPUT FILE NAME? DIR.DAT/IN.DAT") << r.out;
    EXPECT_TRUE(contains(r.out, "INTERCEPT")) << r.out;
    EXPECT_FALSE(contains(r.out, "NOT FOUND")) << r.out;
}

}  // namespace

namespace {

// A file that is not there offers the directory: the entries that match the
// mask, directories marked "d", the counts, a pause after every 80 entries,
// and "0" to leave.
TEST(InputOpen, DirectoryListingOfAMissingFile)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), "X Y\n1 2\n");
    write_file(dir.file("B.DAT"), "x");
    write_file(dir.file("NOTE.TXT"), "x");
    ASSERT_EQ(::mkdir(dir.file("SUB.DAT").c_str(), 0700), 0);
    const Script to_the_directory = input_file("Z.DAT") + directory("y");
    const Script leave_it = directory_mask("0") + again_from_beginning("n");
    RunResult r = run_kovramel(
        {.dialogue = to_the_directory + directory_mask("*.DAT") + leave_it, .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "FILE " + dir.path + "/Z.DAT NOT FOUND\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Directory using mask " + dir.path + "/*.DAT\n")) << r.out;
    std::vector<std::string> lines = output_lines(r.out);
    auto counts = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("   2 files, 1 directories", 0) == 0;
    });
    ASSERT_NE(counts, lines.end()) << r.out;
    std::string entries = *(counts - 1);
    for (const char* shown : {"A.DAT ", "B.DAT ", "SUB.DATd "})
        EXPECT_TRUE(contains(entries, shown)) << entries;
    EXPECT_FALSE(contains(r.out, "NOTE.TXT"));

    TempDir many;
    for (int i = 0; i < 85; ++i) write_file(many.file("F" + std::to_string(i) + ".DAT"), "x");
    RunResult paged = run_kovramel({.dialogue = to_the_directory + directory_mask("*.*") +
                                                Script{{"Return to continue ", ""}} + leave_it,
                                    .cwd = many.path});
    EXPECT_EQ(paged.unanswered, "") << paged.out;
    EXPECT_EQ(paged.status, 0) << paged.out;
    std::size_t pause = paged.out.find("Return to continue ");
    ASSERT_NE(pause, std::string::npos) << paged.out;
    EXPECT_EQ(paged.out.find("Return to continue ", pause + 1), std::string::npos)
        << "one pause for 85 entries";
    EXPECT_TRUE(contains(paged.out, "  85 files, 0 directories")) << paged.out;
}

}  // namespace

namespace {

// The report never goes over its own data, by its name or through a link, and
// never to a serial port: each is refused before anything is created.
TEST(OutputChoice, RefusedDestinations)
{
    TempDir dir;
    const std::string data = "X Y\n1 2\n2 4.5\n3 5\n4 8\n";
    write_file(dir.file("A.DAT"), data);
    ASSERT_EQ(::symlink("A.DAT", dir.file("LINK.LIS").c_str()), 0);
    struct Case {
        const char* output;
        std::string message;
    };
    const Case cases[] = {
        {"A.DAT", "DUPLICATE NAME " + dir.path + "/A.DAT\n"},
        {"LINK.LIS", "DUPLICATE NAME " + dir.path + "/LINK.LIS\n"},
        {"COM1", "COM1 IS NOT ACCEPTABLE\n"},
        {"com3", "com3 IS NOT ACCEPTABLE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const Script script =
            from_file("A.DAT") + output_to(c.output) + again_from_output_choice("n");
        RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path});
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, c.message)) << r.out;
        EXPECT_TRUE(contains(r.out, "AGAIN (from output choice)")) << r.out;
        EXPECT_EQ(read_file(dir.file("A.DAT")), data);
    }
}

}  // namespace
