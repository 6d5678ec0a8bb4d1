// The command line and the help screen, through the real program.

#include <gtest/gtest.h>

#include "run_binary.h"

namespace {

bool has_control_codes(const std::string& text)
{
    // unsigned char keeps bytes from 128 up positive; as negative values they would count as
    // control codes.
    for (unsigned char c : text) {
        if (c < 32 && c != '\n') return true;
    }
    return false;
}

}  // namespace

TEST(CommandLineProgram, HelpScreenIsPlainText)
{
    for (const char* param : {"/h", "/help", "/H", "?"}) {
        RunResult r = run_kovramel({.args = {param}});
        EXPECT_EQ(r.status, 0) << param;
        EXPECT_FALSE(has_control_codes(r.out)) << param;
        auto lines = output_lines(r.out);
        ASSERT_GE(lines.size(), 20u) << param;
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[3].rfind("Vernaluxis: LAD-Regression", 0), 0u);
        EXPECT_NE(lines[3].find(", (Ver. 1.6)"), std::string::npos);
        // The release date stands right-aligned in a field of 11 after the affiliation text.
        EXPECT_EQ(lines[4].substr(lines[4].size() - 11), "  10-Oct-95");
        EXPECT_NE(
            r.out.find(
                "Performs a least absolute deviation multiple regression analysis, that is\n"
                "estimates the coefficients of  Y = a + b(1)X(1) + ... + b(M)X(M)\n\n"
                "The data is given e.g. as follows:\n"
                "   X1 X2 X3\n   3.56 6.32 -1.73\n   5.12 -4.21 9.18\n   14.2 5.11 0.31\n   END\n"
                "The maximum number of variables is 20. The maximum number of observations\n"
                "is 80 (for each variable).\n\n"
                "Includes a built-in help system, which can be invoked by ? at each interactive\n"
                "question.\n"
                "Usage: KOVRAMEL [/h(elp)] [/iInputFile] [/oOutputFile] [/cColumnsPerRow]\n"),
            std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.back(), '\n');
    }
}

TEST(CommandLineProgram, RefusedColumnValues)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"/c8x"}, "Invalid switch /c8x\n"},
        {{"/C0"}, "\n/c switch value out of range [1..15]\n"},
        {{"/c16"}, "\n/c switch value out of range [1..15]\n"},
        {{"/h", "/c99"}, "\n/c switch value out of range [1..15]\n"},
    };
    for (const auto& c : cases) {
        RunResult r = run_kovramel({.args = c.args});
        EXPECT_EQ(r.status, 3) << c.args.back();
        // The refusal goes to standard error; standard output stays empty.
        EXPECT_EQ(r.out, "") << c.args.back();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(bell_count(r.err), 1) << c.args.back();
        EXPECT_EQ(r.err.find("Vernaluxis"), std::string::npos) << "no banner: " << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    }
    RunResult range = run_kovramel({.args = {"/c0"}});
    auto lines = output_lines(range.err);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "KOVRAMEL by the kovramel maintainers, (Ver. 1.6) 10-Oct-95");
}

TEST(CommandLineProgram, QuestionMarkLaterIsIgnored)
{
    // "?" as a later parameter does not ask for help: the program starts, and the
    // keys run out at once.
    RunResult r = run_kovramel(
        {.args = {"/c4", "?"}, .dialogue = dialogue::keys_end_at("INPUT FROM FILE (n,Y)?")});
    EXPECT_EQ(r.unanswered, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("INPUT FROM FILE (n,Y)? "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" DATE: "), std::string::npos);
    EXPECT_NE(r.out.find("   ELAPSED: "), std::string::npos);
}

// Names on the command line are UTF-8, as the shell passes them: /i finds the
// file of that name and /o creates the file of that name.
TEST(CommandLineProgram, NamesAreUtf8)
{
    TempDir dir;
    write_file(dir.file("\u00c4\u00d6.DAT"), "X Y\n1 2\n2 3\n3 5\n4 4\n");
    // The offered names, names in the file, no echo, the offered output name,
    // no formfeed, no margin, no listing, one regression, END, no new start.
    using namespace dialogue;
    const Script script = from_file("") + report_to("") + regression("Y", "X") + to_the_end();
    RunResult r = run_kovramel(
        {.args = {"/i\u00c4\u00d6.DAT", "/o\u00c5.LIS"}, .dialogue = script, .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("INPUT FILE NAME? \u00c4\u00d6.DAT\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("NOT FOUND"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OUTPUT FILE NAME? \u00c5.LIS\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FILE " + dir.path + "/\u00c5.LIS READY"), std::string::npos) << r.out;
    std::string report = read_file(dir.file("\u00c5.LIS"));
    EXPECT_NE(report.find("\n" + dir.path + "/\u00c4\u00d6.DAT\n"), std::string::npos) << report;
    EXPECT_NE(report.find("READY"), std::string::npos) << report;
}

TEST(CommandLineProgram, LinuxStyleHelpAndVersion)
{
    const RunResult slash = run_kovramel({.args = {"/h"}});
    ASSERT_EQ(slash.status, 0);
    for (const char* param : {"--help", "-h"}) {
        RunResult r = run_kovramel({.args = {param}});
        EXPECT_EQ(r.status, 0) << param;
        EXPECT_EQ(r.out, slash.out) << param;
        EXPECT_EQ(r.err, "") << param;
    }
    RunResult version = run_kovramel({.args = {"--version"}});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kovramel 1.6\n");
    // Later on the line they are ordinary ignored parameters: the dialogue starts.
    for (const char* param : {"--help", "-h", "--version"}) {
        RunResult r = run_kovramel(
            {.args = {"/c4", param}, .dialogue = dialogue::keys_end_at("INPUT FROM FILE (n,Y)?")});
        EXPECT_EQ(r.unanswered, "") << param;
        EXPECT_EQ(r.status, 2) << param;
        EXPECT_NE(r.out.find("INPUT FROM FILE (n,Y)? "), std::string::npos) << param;
    }
    // The command line is still read whole first: a bad /c value wins.
    RunResult refused = run_kovramel({.args = {"--version", "/c99"}});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("/c switch value out of range [1..15]"), std::string::npos);
    EXPECT_EQ(refused.out, "");
}

namespace {

// Runs the program with its standard output on /dev/full, or closed.
kv_test::ChildOutput run_with_broken_output(const std::vector<std::string>& args, bool closed)
{
    kv_test::ChildOptions options;
    // Standard output is unusable in these runs, so the program's message can be read only from
    // standard error.
    options.capture_stderr = true;
    options.timeout_seconds = 30;
    // The steps in this lambda end in execv, which replaces the process that runs them; they
    // prepare its standard output first.
    return kv_test::run_child(options, [&] {
        if (closed) {
            ::close(STDOUT_FILENO);
        } else {
            // On Linux a write to /dev/full fails with ENOSPC, while a write to the closed
            // descriptor fails with EBADF. These are the two reasons the test below expects.
            int full = ::open("/dev/full", O_WRONLY);
            // 126 marks a failed set-up and 127 a failed exec. Neither equals the expected status
            // 3, so such a run cannot pass as a correct refusal.
            if (full < 0 || ::dup2(full, STDOUT_FILENO) < 0) _exit(126);
            ::close(full);
        }
        std::vector<std::string> text = {KOVRAMEL_BINARY};
        text.insert(text.end(), args.begin(), args.end());
        // argv holds pointers into the strings of text, so text must be complete before this loop
        // and stay unchanged until execv. The closing null pointer marks the end of the list for
        // execv.
        std::vector<char*> argv;
        for (auto& a : text) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    });
}

}  // namespace

TEST(CommandLineProgram, TextThatCannotBeWrittenIsAFailure)
{
    struct Case {
        std::vector<std::string> args;
        bool closed;
    };
    const Case cases[] = {
        {{"/h"}, false},        {{"--help"}, false},   {{"?"}, true},
        {{"--version"}, false}, {{"--version"}, true},
    };
    for (const Case& c : cases) {
        kv_test::ChildOutput r = run_with_broken_output(c.args, c.closed);
        const std::string what = c.args[0] + (c.closed ? " (closed)" : " (/dev/full)");
        EXPECT_FALSE(r.timed_out) << what;
        EXPECT_EQ(r.status, 3) << what;
        const char* reason = c.closed ? "Bad file descriptor" : "No space left on device";
        EXPECT_EQ(r.err, std::string("kovramel: cannot write to standard output: ") + reason + "\n")
            << what;
    }
    // A refused command line never needed standard output: its message arrives whole.
    const Case refusals[] = {{{"/c8x"}, false}, {{"/c0"}, true}};
    for (const Case& c : refusals) {
        kv_test::ChildOutput r = run_with_broken_output(c.args, c.closed);
        EXPECT_EQ(r.status, 3) << c.args[0];
        EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
        EXPECT_NE(
            r.err.find(c.args[0] == "/c8x" ? "Invalid switch /c8x\n" : "out of range [1..15]\n"),
            std::string::npos)
            << r.err;
    }
}
