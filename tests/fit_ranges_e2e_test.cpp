// The ranges of the estimates after the results, through the real program:
// on the screen and in a report file, and none where the fit is unique.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_binary.h"

namespace {

const std::string LAST_LINE_HEAD = "INACCURACY OF THE LP SOLUTION       = ";
const std::string NOT_UNIQUE =
    "LAD SOLUTION NOT UNIQUE: EACH ESTIMATE HAS ANY VALUE IN ITS RANGE IN A BEST FIT\n";

// The text from the end of the line that starts with `head` up to `until`
// (or to the end); empty when either is missing.
std::string after_line(const std::string& text, const std::string& head, const std::string& until)
{
    const std::size_t at = text.find(head);
    if (at == std::string::npos) return "";
    const std::size_t start = text.find('\n', at);
    if (start == std::string::npos) return "";
    const std::size_t end = until.empty() ? text.size() : text.find(until, start + 1);
    if (end == std::string::npos) return "";
    return text.substr(start + 1, end - start - 1);
}

using namespace dialogue;

// Data typed at the keyboard, no listing, one regression of Y on the others, the end.
Script keyboard_session(const std::string& names, const std::vector<std::string>& rows,
                        const std::string& explaining)
{
    return from_keyboard(names, rows) + listing() + regression("Y", explaining) + to_the_end();
}

// The file offered by /i, the report to out.lis with the left margin `margin`,
// no listing, one regression, the end.
Script file_session(const std::string& margin, const std::string& dependent,
                    const std::string& explaining)
{
    return from_file("") + output_to("out.lis") + page_layout("", margin) + listing() +
           regression(dependent, explaining) + to_the_end();
}

struct ScreenCase {
    const char* name;
    std::string names;
    std::vector<std::string> rows;
    std::string explaining;
    std::string section;  // what follows the last line of the results
};

const ScreenCase SCREEN_CASES[] = {
    {"four points of a square",
     "X Y",
     {"0 0", "1 0", "0 1", "1 1"},
     "X",
     NOT_UNIQUE + "    INTERCEPT        0.0000 TO        1.0000\n"
                  "            X       -1.0000 TO        1.0000\n"},
    // C = A + B; on A and B alone the fit is unique, with the intercept 0.7.
    {"collinear variables",
     "A B C Y",
     {"1 0 1 1", "2 1 3 2", "0 3 3 4", "4 1 5 3", "3 3 6 7", "1 4 5 2"},
     "A B C",
     NOT_UNIQUE + "    INTERCEPT        0.7000 TO        0.7000\n"
                  "            A     -INFINITY TO      INFINITY\n"
                  "            B     -INFINITY TO      INFINITY\n"
                  "            C     -INFINITY TO      INFINITY\n"},
    {"a unique fit", "X Y", {"1 3", "2 5", "3 7", "4 9", "5 20"}, "X", ""},
    {"a unique fit on a degenerate tableau",
     "X Y",
     {"0 1", "1 3", "2 5", "3 7", "4 9", "5 20", "6 2"},
     "X",
     ""},
};

TEST(FitRangesReport, SectionAfterTheLastLineOnTheScreen)
{
    for (const ScreenCase& c : SCREEN_CASES) {
        SCOPED_TRACE(c.name);
        RunResult r = run_kovramel({.dialogue = keyboard_session(c.names, c.rows, c.explaining)});
        EXPECT_EQ(r.unanswered, "") << r.out;
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(after_line(r.out, LAST_LINE_HEAD, "PRINT THE RESIDUALS (N,y)? "), c.section)
            << r.out;
    }
}

TEST(FitRangesReport, SectionInTheReportFileWithItsMargin)
{
    // Ties in integer data; the report goes to a file with a margin of 2.
    TempDir dir;
    write_file(dir.file("TIES.DAT"),
               "X1 X2 Y\n4 3 3\n3 3 2\n3 1 3\n2 4 3\n4 3 4\n2 4 0\n4 0 2\n3 4 3\n0 4 4\n3 4 2\n");
    RunResult r = run_kovramel(
        {.args = {"/iTIES.DAT"}, .dialogue = file_session("2", "Y", "X1 X2"), .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string report = read_file(dir.file("out.lis"));
    EXPECT_EQ(after_line(report, "  " + LAST_LINE_HEAD, "  READY\n"),
              "  " + NOT_UNIQUE +
                  "      INTERCEPT        2.0000 TO        4.6667\n"
                  "             X1       -0.5000 TO        0.0000\n"
                  "             X2       -0.1667 TO        0.2500\n")
        << report;
    // The estimates are those of the corner reached, which lies in every range.
    EXPECT_NE(report.find("    INTERCEPT        2.0000"), std::string::npos) << report;
}

TEST(FitRangesReport, NoSectionForTheSampleData)
{
    // On the air flow alone the tableau is degenerate and the fit unique.
    for (const char* explaining : {"AIRFLOW WATERTEMP ACIDCONC", "AIRFLOW"}) {
        SCOPED_TRACE(explaining);
        TempDir dir;
        write_file(dir.file("STACKLOS.DAT"),
                   read_file(std::string(KOVRAMEL_SOURCE_DIR) + "/examples/STACKLOS.DAT"));
        RunResult r = run_kovramel({.args = {"/iSTACKLOS.DAT"},
                                    .dialogue = file_session("", "STACKLOSS", explaining),
                                    .cwd = dir.path});
        EXPECT_EQ(r.unanswered, "") << r.out;
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string report = read_file(dir.file("out.lis"));
        EXPECT_EQ(after_line(report, LAST_LINE_HEAD, ""), "READY\n") << report;
    }
}

}  // namespace
