/*
 * Checks the exact lines that the observation listing puts out, in a file and on the screen, with
 * items 12 columns wide and 3 decimals. A small data set holds predictable values, variable v of
 * observation o being v + o / 1000, so that a misplaced item shows at once. The two file tests
 * open the report, list, close it and only then read the file back. The screen test runs in a
 * child process, whose screen text and exit status are examined afterwards.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/report_test_support.h"
#include "reports/reports.h"

namespace {

using namespace report_test;

const std::string TITLE = "Vernaluxis: LAD-Regression for PC compatibles by the kovramel project "
                          "maintainers (see README)";

struct Listing {
    std::string names[MAX_VARIABLES + 1];
    Real values[(MAX_VARIABLES + 1) * DATA_COLUMN_STRIDE] = {};
    bool missing[(MAX_VARIABLES + 1) * DATA_COLUMN_STRIDE] = {};
    DataMatrix data;

    // data points into this object's own arrays, so a copied Listing would still refer to the
    // arrays of the first. Indexes start at 1: observation 20 of variable 1 gets 1.020.
    Listing(int variables, int observations)
    {
        data.names = names;
        data.values = values;
        data.missing = missing;
        data.variable_count = variables;
        data.observation_count = observations;
        for (int v = 1; v <= variables; ++v) {
            names[v] = "V" + std::to_string(v);
            for (int o = 1; o <= observations; ++o) data_value(data, v, o) = v + o / 1000.0;
        }
    }
};

// One item: a blank and 12 columns.
std::string item(const std::string& text)
{
    // text may have at most 12 characters, or the count of blanks goes negative. "V1" gets 1 + 10
    // blanks before it.
    return " " + blanks(12 - static_cast<int>(text.size())) + text;
}

TEST(ObservationListing, EightVariablesTakeTwoLinesOfSixAndTwo)
{
    Listing l(8, 2);
    l.names[3] = "ABCDEFGHIJKLM";          // too long for 12 columns
    data_value(l.data, 2, 1) = 123456789;  // too wide with 3 decimals
    // Rounds to zero at 3 decimals but keeps its sign: -0.000.
    data_value(l.data, 5, 2) = -0.0004;
    // The store still holds 7.002 here; the flag alone makes the item read "missing".
    data_missing(l.data, 7, 2) = true;
    l.data.header_comment = "Listing data";

    ScratchDir dir;
    ReportOutput out;
    prepare_file_report(out, dir.file("obs.lis"));
    ASSERT_TRUE(open_report_stream(out));
    list_observations(out, l.data, 12, 3);
    ASSERT_TRUE(close_report_stream(out));

    std::vector<std::string> expected = {
        "", "", "", "", TITLE, "Fri-13-October-1995 12:34:56", "data.dat", "Listing data"};
    expected.push_back(item("V1") + item("V2") + item("************") + item("V4") + item("V5") +
                       item("V6"));
    expected.push_back(item("V7") + item("V8"));
    expected.push_back("OBSERVATION 1");
    // 123456789.000 would need 13 columns. The stars keep the place of the decimal point: 8 stars,
    // the point and 3 stars make 12.
    expected.push_back(item("1.001") + " ********.***" + item("3.001") + item("4.001") +
                       item("5.001") + item("6.001"));
    expected.push_back(item("7.001") + item("8.001"));
    expected.push_back("OBSERVATION 2");
    expected.push_back(item("1.002") + item("2.002") + item("3.002") + item("4.002") +
                       item("-0.000") + item("6.002"));
    expected.push_back(item("missing") + item("8.002"));
    EXPECT_EQ(lines_of(slurp(dir.file("obs.lis"))), expected);
}

TEST(ObservationListing, FullRowsWithAMarginAreIndentedOnce)
{
    // Six items fill a row exactly. The margin of the next line is then already out, so the
    // OBSERVATION line that follows must not get a second 20 blanks.
    Listing l(6, 2);
    ScratchDir dir;
    ReportOutput out;
    prepare_file_report(out, dir.file("obs.lis"), 20, true);
    ASSERT_TRUE(open_report_stream(out));
    list_observations(out, l.data, 12, 3);
    ASSERT_TRUE(close_report_stream(out));

    const std::string m = blanks(20);
    std::vector<std::string> expected = {m + "\f", m + TITLE, m + "Fri-13-October-1995 12:34:56",
                                         m + "data.dat"};
    expected.push_back(m + item("V1") + item("V2") + item("V3") + item("V4") + item("V5") +
                       item("V6"));
    for (int o = 1; o <= 2; ++o) {
        expected.push_back(m + "OBSERVATION " + std::to_string(o));
        std::string row = m;
        for (int v = 1; v <= 6; ++v) row += item(std::to_string(v) + ".00" + std::to_string(o));
        expected.push_back(row);
    }
    // The margin of the row after the last full one is already written.
    expected.push_back(m);
    std::string text = slurp(dir.file("obs.lis"));
    EXPECT_EQ(lines_of(text), expected);
    EXPECT_NE(text.back(), '\n');
}

TEST(ObservationListing, OnTheScreenAnEmptyCountedLineStartsItAndItPauses)
{
    // 20 observations of one variable: 1 empty line, the names, then two lines each.
    ChildResult child = run_in_child(
        [] {
            Listing l(1, 20);
            ReportOutput out;
            out.destination_name = "con";
            report_test::open_report_or_end(out);
            list_observations(out, l.data, 12, 3);
        },
        "\n\n\n");
    EXPECT_EQ(child.status, 0);
    std::vector<std::string> lines = lines_of(child.screen);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], item("V1"));
    EXPECT_EQ(lines[2], "OBSERVATION 1");
    std::vector<std::size_t> pauses;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("ENTER TO CONTINUE: ", 0) == 0) pauses.push_back(i);
    }
    // 42 counted lines: pauses after the 18th and the 36th.
    EXPECT_EQ(pauses, (std::vector<std::size_t>{18, 37}));
    // 42 counted lines and 2 pauses. The first pause stands at index 18, after indexes 0 to 17; 18
    // more lines fill 19 to 36, which puts the second at 37.
    EXPECT_EQ(lines.size(), 44u);
    EXPECT_EQ(lines.back(), item("1.020"));
}

}  // namespace
