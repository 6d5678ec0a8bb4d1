// Report destinations through the real program: a file that cannot be created,
// and the printer through the print spooler.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "run_binary.h"

namespace {

// Five observations, so a complete listing ends at OBSERVATION 5, the heading the printer test
// looks for.
const char* DATA = "X Y\n1 3\n2 5.5\n3 7\n4 9.5\n5 10\n";

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The body follows the interpreter line unchanged, so it brings its own newlines. Mode 0755 lets
// the script be found and run by its bare name through PATH.
void write_script(const std::string& path, const std::string& body)
{
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// PATH with a directory of fake spooler commands first.
std::string path_with(const std::string& dir)
{
    // The old PATH stays behind the new directory because the fake lp itself needs the real cat.
    // getenv gives null when PATH is unset, hence the fallback.
    const char* path = std::getenv("PATH");
    return dir + ":" + (path ? path : "/usr/bin:/bin");
}

using namespace dialogue;

}  // namespace

TEST(Destination, AFileThatCannotBeCreatedIsDenied)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    // The directory NODIR does not exist; then start again and give up.
    const Script script =
        from_file("A.DAT") + output_to("NODIR/OUT.LIS") + page_layout() + start_again("n");
    RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    std::string name = dir.path + "/NODIR/OUT.LIS";
    // The answer was the relative NODIR/OUT.LIS, but the message shows the full path under the
    // working directory.
    std::size_t denied = r.out.find("ACCESS TO " + name + " DENIED BY MS-DOS\n");
    // Must stop the test here: with npos, the substr below would throw instead of reporting a
    // failure.
    ASSERT_NE(denied, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(denied - 1, 1), "\n");
    // The attention signal follows the message, then the again-question.
    EXPECT_EQ(r.out.find("\aAGAIN (from the beginning of the program) (N,y)? n\n", denied),
              denied + std::string("ACCESS TO " + name + " DENIED BY MS-DOS\n").size())
        << r.out;
    EXPECT_FALSE(contains(r.out, "PRINT OBSERVATIONS"));
}

TEST(Destination, PrinterReportGoesToTheSpooler)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    std::string bin = dir.file("bin");
    mkdir(bin.c_str(), 0755);
    // With -p the script repeats the name it was given, so asking about office yields "printer
    // office is idle."; any other option prints nothing and still exits with 0.
    write_script(bin + "/lpstat",
                 "case \"$1\" in\n"
                 "  -d) echo 'system default destination: office' ;;\n"
                 "  -p) echo \"printer $2 is idle.  enabled since Mon 01 Jan 2026\" ;;\n"
                 "esac\n");
    std::string printed = dir.file("printed.txt");
    // Stands in for the printer by saving its standard input, which is where the test later finds
    // the report.
    write_script(bin + "/lp", "cat > '" + printed + "'\n");
    // PRN, no formfeed, margin 2; the observations listed; END; no again.
    const Script script =
        from_file("A.DAT") + output_to("prn") + page_layout("", "2") + listing("y") + to_the_end();
    RunResult r =
        run_kovramel({.dialogue = script, .cwd = dir.path, .env = {{"PATH", path_with(bin)}}});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "OUTPUT DIRECTED TO PRINTER\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "FORMFEED TO SEPARATE PAGES (N,y)? \n")) << r.out;
    EXPECT_FALSE(contains(r.out, "WRITTEN TO FILE")) << "no notice for a printer";
    EXPECT_FALSE(contains(r.out, "READY, SIZE")) << "no final file report for a printer";
    std::string report = read_file(printed);
    // The newline and exactly two spaces check the margin of 2 given in the page layout.
    EXPECT_TRUE(contains(report, "\n  Vernaluxis: LAD-Regression for PC compatibles by "))
        << report;
    EXPECT_TRUE(contains(report, "\n  OBSERVATION 5\n")) << report;
    EXPECT_TRUE(contains(report, "\n  READY\n")) << report;
}

TEST(Destination, PrinterNotReadyAsksAgain)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    std::string bin = dir.file("bin");
    mkdir(bin.c_str(), 0755);
    // Being first in PATH, this failing lpstat also hides a real one on the test machine.
    write_script(bin + "/lpstat", "exit 1\n");  // no spooler answers
    // PRN is not ready: press Enter, then the screen instead.
    const Script script = from_file("A.DAT") + output_to("prn") + printer_not_ready() +
                          report_to_screen() + to_the_end();
    RunResult r =
        run_kovramel({.dialogue = script, .cwd = dir.path, .env = {{"PATH", path_with(bin)}}});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    std::size_t at = r.out.find("OUTPUT DIRECTED TO PRINTER\n\aPRINTER NOT READY\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    // Searching from the failure onwards shows that Enter leads back to the file name question,
    // where an empty answer picks the screen.
    EXPECT_TRUE(contains(r.out.substr(at),
                         "TO CONTINUE: PRESS «═╝\nOUTPUT FILE NAME? \nOUTPUT DIRECTED TO SCREEN\n"))
        << r.out;
}
