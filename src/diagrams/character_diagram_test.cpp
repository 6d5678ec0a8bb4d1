// The character scatter diagrams: ranges, cells, the text of a whole diagram
// and the dialogue that chooses it.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/dialogue.h"
#include "data/data_input.h"
#include "diagrams/diagrams.h"
#include "diagrams/diagrams_test_support.h"
#include "report/report_writer.h"

namespace {

using diagrams_test::ChildRun;
using diagrams_test::lines_of;
using diagrams_test::MISSING;
using diagrams_test::run_in_child;
using diagrams_test::Scenario;
using diagrams_test::ScratchDir;

// Skip flags [0..n] from a list of observation numbers to leave out.
std::vector<std::uint8_t> skips(int n, const std::vector<int>& left_out = {})
{
    // One flag more than there are observations, so that observation numbers can be used as
    // indexes; flag 0 stays clear and is not looked at by the range functions.
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(n) + 1, 0);
    for (int o : left_out) flags[static_cast<std::size_t>(o)] = 1;
    return flags;
}

// A 1-based series from values.
std::vector<Real> series(const std::vector<Real>& values)
{
    // The leading zero is padding for slot 0, which the range functions do not read.
    std::vector<Real> s(1, 0);
    s.insert(s.end(), values.begin(), values.end());
    return s;
}

TEST(WidenFlatRange, FlatRangesAreWidenedAndOthersKept)
{
    struct Case {
        Real low, high, want_low, want_high;
    };
    // The results can be compared exactly, since doubling a binary value adds no rounding error.
    // In the case 2 to 2.0499 the spread of 0.0499 falls short by 0.0001, far more than the
    // rounding room, so the positive branch gives 0 and 2 * 2 = 4.
    const Case cases[] = {
        {5, 5, 0, 10},      // positive: 0 to twice the value
        {0.3, 0.3, -2, 2},  // magnitude below 1
        {-7, -7, -14, 0},   // negative: twice the value to 0
        {-0.99, -0.96, -2, 2},
        {1, 1.01, 0, 2},  // |low| = 1 is not below 1
        {-3, -2.96, -6, 0},
        {0, 0.05, 0, 0.05},  // a spread of exactly 0.05 is kept
        {2, 2.0499, 0, 4},
        {-1, 3, -1, 3},
        {1e17, 1e17, 0,
         2e17},  // flat at any magnitude, where the rounding room is larger than 0.05
        {-3e16, -3e16, -6e16, 0},
    };
    for (const Case& c : cases) {
        Real low = c.low;
        Real high = c.high;
        widen_flat_range(low, high);
        EXPECT_EQ(low, c.want_low) << c.low << " .. " << c.high;
        EXPECT_EQ(high, c.want_high) << c.low << " .. " << c.high;
    }
}

// Spreads written in decimals, read by the data reader: exactly 0.05 keeps its
// own axis at any magnitude, however the binary values round; a spread that is
// really smaller is widened.
TEST(WidenFlatRange, DecimalSpreadOfExactlyFiveHundredthsIsKept)
{
    struct Case {
        const char* low;
        const char* high;
        bool kept;
    };
    // The rounding room grows with the values: about 4.4e-8 near 12345678, where neighbouring
    // doubles are about 1.9e-9 apart. Near 1000 it is about 3.6e-12, so the missing 0.0001 in
    // 1000.3999 is still seen as a smaller spread.
    const Case cases[] = {
        {"0.30", "0.35", true},  // 0.35 - 0.30 is 0.04999999999999999 in binary
        {"-0.35", "-0.30", true},     {"0.95", "1.00", true},
        {"1.05", "1.10", true},       {"-3.25", "-3.20", true},
        {"1000.35", "1000.40", true}, {"12345678.15", "12345678.20", true},
        {"0.30", "0.3499", false},    {"1000.35", "1000.3999", false},
        {"-0.35", "-0.3001", false},
    };
    for (const Case& c : cases) {
        Real low = 0;
        Real high = 0;
        ASSERT_TRUE(parse_real(c.low, low));
        ASSERT_TRUE(parse_real(c.high, high));
        // widen_flat_range changes its arguments in place, so the values as read are kept for the
        // comparison.
        const Real read_low = low;
        const Real read_high = high;
        widen_flat_range(low, high);
        EXPECT_EQ(low == read_low && high == read_high, c.kept) << c.low << " .. " << c.high;
    }
}

TEST(RuzuMinmax, RangeOverPlottedObservationsOnly)
{
    struct Case {
        const char* what;
        bool widen;
        bool include_second;
        std::vector<Real> first, second;
        std::vector<int> left_out;
        Real want_low, want_high;
    };
    // The values that must be ignored are extreme on purpose. In the first case 100 and -100 stand
    // in a second series that is not included, and in the fourth -80 belongs to observation 1,
    // which is skipped, leaving 4 and 5 from the first series and 4 and 4 from the second.
    const Case cases[] = {
        {"first series", false, false, {3, -1.5, 8, 2}, {100, -100, 0, 0}, {}, -1.5, 8},
        {"skipped extremes", false, false, {-50, 3, 4, 90}, {0, 0, 0, 0}, {1, 4}, 3, 4},
        {"second series widens", false, true, {3, 4, 5, 6}, {2.5, 9, 0, 0}, {3, 4}, 2.5, 9},
        {"second series of a skipped one", false, true, {3, 4, 5}, {-80, 4, 4}, {1}, 4, 5},
        {"flat range widened", true, false, {5, 5, 5}, {0, 0, 0}, {}, 0, 10},
        {"flat range kept", false, false, {5, 5, 5}, {0, 0, 0}, {}, 5, 5},
    };
    for (const Case& c : cases) {
        std::vector<Real> first = series(c.first);
        std::vector<Real> second = series(c.second);
        std::vector<std::uint8_t> skip = skips(static_cast<int>(c.first.size()), c.left_out);
        Real low = 0;
        Real high = 0;
        // The count passed is the number of real values, one less than the size of the padded
        // vectors.
        RUZU_MINMAX(c.widen, static_cast<int>(c.first.size()), c.include_second, first.data(),
                    second.data(), skip.data(), low, high);
        EXPECT_EQ(low, c.want_low) << c.what;
        EXPECT_EQ(high, c.want_high) << c.what;
    }
}

TEST(RuzuMinmaxResid, SymmetricAndReachingHalfTheObservedSpread)
{
    struct Case {
        std::vector<Real> residuals, observed;
        Real want_reach;
    };
    // In the third case the observed values 2 to 4 give a half spread of only 1, so the residual
    // 6.5 sets both ends. In the fourth the half spread is 0.5, and the reach of 2 comes from
    // widening the flat residuals.
    const Case cases[] = {
        {{-0.5, 3, 0.25}, {0, 10, 4}, 5},  // half the spread exceeds both ends
        {{-8, 3, 0}, {0, 10, 5}, 8},       // the larger magnitude decides
        {{-1, 6.5, 0}, {2, 4, 3}, 6.5},
        {{0, 0, 0}, {1, 2, 1.5}, 2},         // flat residuals widened to -2 .. 2 first
        {{0.5, 1, 0.75}, {3, 3, 3}, 3},      // flat observed values: 0 .. 6, half 3
        {{-2.5, -1, -2}, {0, 1, 0.5}, 2.5},  // all negative: the axis still centres on 0
    };
    for (const Case& c : cases) {
        std::vector<Real> residuals = series(c.residuals);
        std::vector<Real> observed = series(c.observed);
        std::vector<std::uint8_t> skip = skips(3);
        Real low = 0;
        Real high = 0;
        RUZU_MINMAX_RESID(3, residuals.data(), observed.data(), skip.data(), low, high);
        EXPECT_EQ(low, -c.want_reach) << c.want_reach;
        EXPECT_EQ(high, c.want_reach) << c.want_reach;
    }
}

// The range functions end the process when every observation is skipped, so each case needs a
// child of its own, and the test reads its status and screen text afterwards.
TEST(RangeGuards, NoPlottedObservationEndsTheProgramWithAProgramError)
{
    struct Case {
        bool residual;
        const char* module;
    };
    for (const Case& c : {Case{false, "RUZU_MINMAX"}, Case{true, "RUZU_MINMAX_RESID"}}) {
        ChildRun run = run_in_child([&] {
            std::vector<Real> values = series({1, 2, 3});
            std::vector<std::uint8_t> skip = skips(3, {1, 2, 3});
            Real low = 0;
            Real high = 0;
            if (c.residual)
                RUZU_MINMAX_RESID(3, values.data(), values.data(), skip.data(), low, high);
            else
                RUZU_MINMAX(true, 3, false, values.data(), values.data(), skip.data(), low, high);
            // Must not show up: the screen is compared as a whole below, so this line would make
            // the test fail if a range function returned.
            write_line("NOT REACHED");
        });
        EXPECT_EQ(run.status, EXIT_STATUS_FAILURE) << c.module;
        // The closing \a is the attention signal, which comes after both lines of the message.
        EXPECT_EQ(run.screen, std::string("PROGRAM ERROR IN MODULE ") + c.module +
                                  "\nPlease record the details and contact the author\n\a");
    }
}

TEST(DiagramCells, ValuesMapToTheNearestCellHalvesAwayFromZero)
{
    struct Case {
        Real value, low, high;
        int want_column, want_row;
    };
    // Cases that fall on a half tell the rounding rule apart from others: 0.5 in 0..2 gives column
    // 1 + 54 / 4 = 14.5, which must become 15, while rounding halves to even would give 14.
    const Case cases[] = {
        {0, 0, 10, 1, 1},     // the low end
        {10, 0, 10, 55, 17},  // the high end
        {5, 0, 10, 28, 9},    // the middle
        {1, 0, 108, 2, 1},    // column 1.5 -> 2, row 1.148 -> 1
        {1, 0, 32, 3, 2},     // column 2.6875 -> 3, row 1.5 -> 2
        {2, 0, 32, 4, 2},     // column 4.375 -> 4, row 2
        {-3, -6, 0, 28, 9},   // a negative range
        {0.5, 0, 2, 15, 5},   // column 14.5 -> 15, row 5
    };
    for (const Case& c : cases) {
        AxisRange range{c.low, c.high};
        EXPECT_EQ(diagram_column(c.value, range), c.want_column)
            << c.value << " in " << c.low << ".." << c.high;
        EXPECT_EQ(diagram_row(c.value, range), c.want_row)
            << c.value << " in " << c.low << ".." << c.high;
    }
}

TEST(DiagramCells, OverflowingValuesStayInsideTheGrid)
{
    // The width of this range overflows to infinity. For 1e308 the numerator overflows too, and
    // infinity divided by infinity is a NaN, which has to end up in a valid cell.
    AxisRange range{-1e308, 1e308};
    for (Real value : {-1e308, 1e308, 0.0}) {
        int column = diagram_column(value, range);
        int row = diagram_row(value, range);
        // Only the bounds are checked, because the position has no meaning once the scaling has
        // overflowed.
        EXPECT_GE(column, 1);
        EXPECT_LE(column, DIAGRAM_COLUMNS);
        EXPECT_GE(row, 1);
        EXPECT_LE(row, DIAGRAM_ROWS);
    }
}

// ---- whole diagrams ----------------------------------------------------------------------

// The expected grid rows 17..1: the label, "!", and 55 cells with the given symbols.
std::vector<std::string> expected_grid(const std::map<int, std::string>& labels,
                                       const std::map<int, std::map<int, char>>& cells,
                                       char fill_row_9 = ' ')
{
    std::vector<std::string> rows;
    // Built from the top row down, in the order in which the diagram is written, so the result can
    // be compared line by line.
    for (int r = 17; r >= 1; --r) {
        // Only the middle row takes the fill character, which is a dash for residual diagrams.
        // Symbols are placed afterwards and replace it, as they do in the grid.
        std::string cells_text(55, r == 9 ? fill_row_9 : ' ');
        auto found = cells.find(r);
        if (found != cells.end()) {
            for (auto [column, symbol] : found->second) {
                cells_text[static_cast<std::size_t>(column - 1)] = symbol;
            }
        }
        auto label = labels.find(r);
        rows.push_back((label != labels.end() ? label->second : std::string(14, ' ')) + "!" +
                       cells_text);
    }
    return rows;
}

// The report lines stay empty when the diagram went to the screen; the text is then in
// child.screen.
struct DiagramRun {
    ChildRun child;
    std::vector<std::string> report;
};

// Writes one diagram of the scenario to a report file (or the screen) in a child.
DiagramRun write_diagram(Scenario& s, const DiagramChoice& choice, bool to_file, int margin = 0)
{
    // Owned by the parent, so that the directory is still there when the report is read after the
    // child has ended.
    ScratchDir dir;
    std::string path = dir.file("diagram.lis");
    DiagramRun run;
    run.child = run_in_child([&] {
        ReportOutput out;
        out.destination_name = to_file ? path : "con";
        out.to_file = to_file;
        out.left_margin = margin;
        // A fixed text instead of the clock, so that the page header can be compared exactly.
        out.date_time_text = "Fri-13-October-1995 12:34:56";
        out.input_file_name = "data.dat";
        report_test::open_report_or_end(out, 99);
        std::uint8_t skip[OBSERVATION_SLOTS + 1];
        // Goes through the same two steps as the dialogue but without check_plotted_observations.
        // A scenario used here must therefore leave at least one observation to plot, or the range
        // functions end the child.
        DiagramSeries series = prepare_diagram_series(choice, s.data, s.work.lad.model,
                                                      s.work.lad.result, s.work.diagrams, skip);
        write_character_diagram(out, s.work.diagrams.grid, s.data.header_comment, choice,
                                s.data.names, series);
        // A failed close gives the child a status other than 0, which the tests notice before they
        // look at the lines.
        if (!close_report_stream(out)) end_program(98);
    });
    if (to_file) run.report = lines_of(dir.read("diagram.lis"));
    return run;
}

TEST(CharacterDiagram, NormalDiagramWithPredictedValuesInAReportFile)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    s.set_data({"X1", "Y"}, {{0, 1, 2, 3, 4}, {1, 2, 2, 5, 9}});
    // A header comment adds a line to the page header: eight lines here, against seven in the
    // tests that set none.
    s.data.header_comment = "Five points";
    s.set_model(2, {1}, 1, {1});  // predicted 1, 2, 3, 4, 5

    DiagramChoice choice;
    choice.x_variable = 1;
    choice.y_variable = 2;
    choice.include_predicted = true;
    // The margin of 2 puts two spaces before every report line, so the comparisons below add them
    // to the expected text.
    DiagramRun run = write_diagram(s, choice, true, 2);
    ASSERT_EQ(run.child.status, 0) << run.child.screen;

    // Columns 1, 15 (14.5), 28, 42 (41.5), 55 for x = 0..4; the vertical range
    // 1..9 gives rows 1 + 2 (y - 1). The predicted values of the first two
    // observations share the observations' cells and are hidden by them.
    std::vector<std::string> want = {"SCATTER DIAGRAM (X) WITH VALUES (O) PREDICTED BY THE MODEL"};
    // The observed 1, 2, 2, 5, 9 fall in rows 1, 3, 3, 9, 17 and the predicted 1 to 5 in rows 1,
    // 3, 5, 7, 9. For x = 3 that puts an X in row 9 and an O in row 7, both in column 42.
    for (const std::string& row :
         expected_grid({{17, "         9.000"}, {9, "             Y"}, {1, "         1.000"}},
                       {{17, {{55, 'X'}}},
                        {9, {{42, 'X'}, {55, 'O'}}},
                        {7, {{42, 'O'}}},
                        {5, {{28, 'O'}}},
                        {3, {{15, 'X'}, {28, 'X'}}},
                        {1, {{1, 'X'}}}})) {
        want.push_back(row);
    }
    want.push_back("              +" + std::string(55, '-'));
    want.push_back("             0.000" + std::string(14, ' ') + "        X1" +
                   std::string(14, ' ') + "         4.000");

    // The page header: four margin lines, title, date and time, input name, comment.
    ASSERT_EQ(run.report.size(), 8 + want.size());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(run.report[i], "  ");
    // Searching backwards from position 0 can only match at the start, so this tests how the line
    // begins and leaves the rest of it open.
    EXPECT_EQ(run.report[4].rfind("  Vernaluxis: LAD-Regression", 0), 0u);
    EXPECT_EQ(run.report[5], "  Fri-13-October-1995 12:34:56");
    EXPECT_EQ(run.report[6], "  data.dat");
    EXPECT_EQ(run.report[7], "  Five points");
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(run.report[8 + i], "  " + want[i]) << "line " << i;
    // The labels line ends under the last cell.
    EXPECT_EQ(want.back().size(), want[1].size());
    // The search stops short of the path that follows, because the scratch directory gives it.
    EXPECT_NE(run.child.screen.find("NORMAL SCATTER DIAGRAM WRITTEN TO FILE "), std::string::npos);
}

// The axis labels round as the values were written: read from "1.0005" the
// value lies just below it, and still shows as 1.001.
TEST(CharacterDiagram, AxisLabelsOfValuesEndingInFiveRoundAsWritten)
{
    // The values go through the data reader rather than being written as literals, since the
    // rounding of values as the reader delivers them is what is tested.
    auto read = [](const char* text) {
        Real value = 0;
        EXPECT_TRUE(parse_real(text, value)) << text;
        return value;
    };
    Scenario s;
    ASSERT_TRUE(s.reserved);
    s.set_data({"X1", "Y"},
               {{read("1.0005"), 2, 3, read("5.2345")}, {read("0.6785"), 1, 2, read("2.3455")}});
    s.set_model(2, {1}, 1, {1});
    DiagramChoice choice;
    choice.x_variable = 1;
    choice.y_variable = 2;
    DiagramRun run = write_diagram(s, choice, true, 0);
    ASSERT_EQ(run.child.status, 0) << run.child.screen;
    std::string report;
    // Joining the lines with newlines lets the searches below tie a label to the start or the end
    // of a line.
    for (const std::string& line : run.report) report += line + "\n";
    EXPECT_NE(report.find("\n         2.346!"), std::string::npos) << report;
    EXPECT_NE(report.find("\n         0.679!"), std::string::npos) << report;
    EXPECT_NE(report.find("\n             1.001"), std::string::npos) << report;
    EXPECT_NE(report.find("         5.235\n"), std::string::npos) << report;
}

TEST(CharacterDiagram, ResidualDiagramIsSymmetricAboutTheZeroLine)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    // Fit 2.5 x: residuals 0, -0.5, 3, 0, 0 while the observed values span 0..10,
    // so the vertical range is -5..5.
    s.set_data({"X", "Y"}, {{0, 1, 2, 3, 4}, {0, 2, 8, 7.5, 10}});
    s.set_model(2, {1}, 0, {2.5});

    DiagramChoice choice;
    choice.residual = true;
    choice.x_variable = 1;
    DiagramRun run = write_diagram(s, choice, true);
    ASSERT_EQ(run.child.status, 0) << run.child.screen;

    std::vector<std::string> want = {"SCATTER DIAGRAM (R) "};
    // In the range -5..5 the residual 3 gives row 1 + 16 * 8 / 10 = 13.8, so 14, and -0.5 gives
    // 8.2, so 8. The three zero residuals replace dashes in row 9.
    for (const std::string& row : expected_grid(
             {{17, "         5.000"}, {9, "      RESIDUAL"}, {1, "        -5.000"}},
             {{14, {{28, 'R'}}}, {9, {{1, 'R'}, {42, 'R'}, {55, 'R'}}}, {8, {{15, 'R'}}}}, '-')) {
        want.push_back(row);
    }
    want.push_back("              +" + std::string(55, '-'));
    want.push_back("             0.000" + std::string(14, ' ') + "         X" +
                   std::string(14, ' ') + "         4.000");
    ASSERT_EQ(run.report.size(), 7 + want.size());  // no header comment
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(run.report[7 + i], want[i]) << "line " << i;
    EXPECT_NE(run.child.screen.find("SCATTER DIAGRAM FOR RESIDUALS WRITTEN TO FILE "),
              std::string::npos);
}

TEST(CharacterDiagram, FlatHorizontalValuesLandInTheMiddleColumn)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    // All x values are 5, so the axis is widened to 0..10 and each point falls in column 1 + 54 *
    // 5 / 10 = 28.
    s.set_data({"X", "Y"}, {{5, 5, 5, 5}, {1, 2, 3, 4}});
    s.set_model(2, {1}, 0, {0.5});
    DiagramChoice choice;
    choice.x_variable = 1;
    choice.y_variable = 2;
    DiagramRun run = write_diagram(s, choice, true);
    ASSERT_EQ(run.child.status, 0);
    // Seven header lines, the title, 17 grid rows, the axis line and the labels line make 27.
    ASSERT_GE(run.report.size(), 27u);
    // The grid rows follow the header (7 lines) and the title.
    for (int line = 8; line < 8 + 17; ++line) {
        const std::string& row = run.report[static_cast<std::size_t>(line)];
        ASSERT_EQ(row.size(), 70u);
        for (int column = 1; column <= 55; ++column) {
            // The label takes indexes 0 to 13 and the "!" index 14, so column 1 of the grid is at
            // index 15.
            char cell = row[static_cast<std::size_t>(14 + column)];
            if (column != 28) {
                EXPECT_EQ(cell, ' ') << "line " << line << " column " << column;
            }
        }
    }
    std::string labels = run.report[26];
    EXPECT_EQ(labels.substr(4, 14), "         0.000");
    // The right label starts after the indent of 4, the left label of 14, the gap of 14, the name
    // of 10 and the second gap of 14, which is index 56.
    EXPECT_EQ(labels.substr(56, 14), "        10.000");
}

TEST(CharacterDiagram, OnTheScreenThereIsNoPageHeaderNorFileNotice)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    s.set_data({"X", "Y"}, {{1, 2, 3}, {1, 4, 9}});
    s.set_model(2, {1}, -3, {4});
    DiagramChoice choice;
    choice.x_variable = 1;
    choice.y_variable = 2;
    DiagramRun run = write_diagram(s, choice, false);
    ASSERT_EQ(run.child.status, 0);
    std::vector<std::string> lines = lines_of(run.child.screen);
    // Title, 17 grid rows, axis line and labels line make exactly 20, so a page header or a notice
    // about a file would be noticed as an extra line.
    ASSERT_EQ(lines.size(), 20u) << run.child.screen;
    EXPECT_EQ(lines[0], "SCATTER DIAGRAM (X) ");
    EXPECT_EQ(lines[18], "              +" + std::string(55, '-'));
}

TEST(CharacterDiagram, AnAxisVariableMissingInACompleteObservationLeavesItOut)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    // Z is not in the model; observation 2 is complete for the model but has no Z,
    // and observation 4 has no X (incomplete for the model).
    s.set_data({"X", "Y", "Z"},
               {{1, 2, 3, MISSING, 5}, {2, 4, 6, 8, 10}, {10, MISSING, 30, 500, 50}});
    // Only X and Y belong to the model, so the missing Z does not make observation 2 incomplete
    // for it; the axis variable has to be checked separately.
    s.set_model(2, {1}, 0, {2});
    DiagramChoice choice;
    choice.x_variable = 3;
    choice.y_variable = 2;
    DiagramRun run = write_diagram(s, choice, true);
    ASSERT_EQ(run.child.status, 0) << run.child.screen;
    ASSERT_GE(run.report.size(), 27u);
    // Plotted: Z = 10, 30, 50 against Y = 2, 6, 10.
    EXPECT_EQ(run.report[8].substr(0, 14), "        10.000");
    EXPECT_EQ(run.report[24].substr(0, 14), "         2.000");
    EXPECT_EQ(run.report[26].substr(4, 14), "        10.000");
    // The Z value 500 belongs to observation 4, which is left out. If it still counted for the
    // range, this label would be 500.000 instead of 50.000.
    EXPECT_EQ(run.report[26].substr(56, 14), "        50.000");
    int symbols = 0;
    for (int line = 8; line < 25; ++line) {
        // Starts at index 15 to leave out the label and the "!". The three plotted points lie in
        // different cells, so each one gives a symbol of its own.
        for (char c : run.report[static_cast<std::size_t>(line)].substr(15)) {
            if (c == 'X') ++symbols;
        }
    }
    EXPECT_EQ(symbols, 3);
}

// ---- the dialogue ---------------------------------------------------------------------------

TEST(CharacterDiagramDialogue, RefusesNEndAndDuplicatesAndShowsTheHelpTexts)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    s.set_data({"X1", "Y"}, {{1, 2, 3}, {2, 4, 7}});
    s.set_model(2, {1}, 0, {2});
    // The answers are used up in the order of the questions, and each refused answer or request
    // for help brings the same question again. A question added to the dialogue needs its key here
    // in the right place.
    const std::string keys = "n\n"              // a normal diagram
                             "n\nend\n?\nx1\n"  // X-AXIS?
                             "?\nX1\ny\n"       // Y-AXIS?
                             "?\ny\n";          // INCLUDE PREDICTED VALUES
    ChildRun run = run_in_child(
        [&] {
            ReportOutput out;
            out.destination_name = "con";
            report_test::open_report_or_end(out, 99);
            character_diagram_dialogue(out, s.data, s.work.lad.model, s.work.lad.result,
                                       s.work.diagrams);
            write_line("DIALOGUE DONE");
        },
        keys);
    ASSERT_EQ(run.status, 0) << run.screen;
    // Just the texts that matter are listed, and other output may stand between them. In the
    // labels line the 22 spaces are the gap of 14 and the 8 that pad X1 to a width of 10.
    const std::vector<std::string> in_order = {
        "SELECT: DRAW RESIDUALS (N = NORMAL DIAGRAM)",
        "           X1            Y",
        "X-AXIS? n",
        "\aVARIABLE N NOT FOUND",
        "X-AXIS? end",
        "\aVARIABLE END NOT FOUND",
        "X-AXIS? ?",
        "Give the name of the variable for the horizontal axis. (Usually an explaining",
        "X-AXIS? x1",
        "Y-AXIS? ?",
        "Give the name of the variable for the vertical axis. (Usually the dependent",
        "Y-AXIS? X1",
        "\aDUPLICATE NAME X1",
        "Y-AXIS? y",
        "INCLUDE PREDICTED VALUES",
        "The observations are denoted by x in the scatter diagram. If predicted values",
        "values are included, they will be denoted by o in the scatter diagram.",
        "SCATTER DIAGRAM (X) WITH VALUES (O) PREDICTED BY THE MODEL",
        "1.000" + std::string(22, ' ') + "X1",
        "DIALOGUE DONE",
    };
    std::size_t at = 0;
    for (const std::string& text : in_order) {
        std::size_t found = run.screen.find(text, at);
        ASSERT_NE(found, std::string::npos)
            << "missing after position " << at << ": " << text << "\n"
            << run.screen;
        // The next search begins after this match, so the texts must come in the listed order and
        // a repeated one such as the axis question cannot be matched twice in the same place.
        at = found + text.size();
    }
}

TEST(CharacterDiagramDialogue, ResidualDiagramAsksOnlyTheHorizontalAxis)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    s.set_data({"X", "Y"}, {{1, 2, 3}, {2, 4, 7}});
    // The observed values 2, 4, 7 have a half spread of 2.5, so the axis runs from -2.5 to 2.5.
    // The residual 1 gives row 1 + 16 * 3.5 / 5 = 12.2, so 12, clear of the zero line.
    s.set_model(2, {1}, 0, {2});
    ChildRun run = run_in_child(
        [&] {
            ReportOutput out;
            out.destination_name = "con";
            report_test::open_report_or_end(out, 99);
            character_diagram_dialogue(out, s.data, s.work.lad.model, s.work.lad.result,
                                       s.work.diagrams);
        },
        "y\nX\n");
    ASSERT_EQ(run.status, 0) << run.screen;
    // Two keys are enough for this dialogue, one for the kind of diagram and one for the
    // horizontal axis, since ask_diagram_choice returns before the other questions.
    EXPECT_EQ(run.screen.find("Y-AXIS?"), std::string::npos);
    EXPECT_EQ(run.screen.find("INCLUDE PREDICTED"), std::string::npos);
    EXPECT_NE(run.screen.find("SCATTER DIAGRAM (R) \n"), std::string::npos);
    // Fit 2 x: residuals 0, 0, 1 in columns 1, 28, 55; the first two on the zero line.
    EXPECT_NE(run.screen.find("      RESIDUAL!R" + std::string(26, '-') + "R" +
                              std::string(27, '-') + "\n"),
              std::string::npos)
        << run.screen;
}

TEST(CharacterDiagramDialogue, NoObservationWithBothValuesIsToldAndNothingIsDrawn)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    // Z has no value at all while the model on X and Y is complete, so it is the choice of axis
    // alone that leaves nothing to plot.
    s.set_data({"X", "Y", "Z"}, {{1, 2, 3}, {2, 4, 7}, {MISSING, MISSING, MISSING}});
    s.set_model(2, {1}, 0, {2});
    ChildRun run = run_in_child(
        [&] {
            ReportOutput out;
            out.destination_name = "con";
            report_test::open_report_or_end(out, 99);
            character_diagram_dialogue(out, s.data, s.work.lad.model, s.work.lad.result,
                                       s.work.diagrams);
            // Appears only if the dialogue returns normally; a program error from the range
            // functions would end the child before it.
            write_line("BACK IN THE SESSION");
        },
        "n\nZ\nY\nn\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.screen.find(
                  "\aNO OBSERVATION WITH VALUES OF THE CHOSEN VARIABLES\nBACK IN THE SESSION"),
              std::string::npos)
        << run.screen;
    // The title is the first diagram text on the screen, so its absence shows that the dialogue
    // returned before any writing began.
    EXPECT_EQ(run.screen.find("SCATTER DIAGRAM"), std::string::npos);
}

TEST(CharacterDiagramHelp, LowResolutionHelpText)
{
    ChildRun run = run_in_child([] { show_low_resolution_help(); });
    std::vector<std::string> lines = lines_of(run.screen);
    // The number of lines is checked along with the first and the last, so a line dropped from the
    // middle is noticed while its wording is left open.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0],
              "Draws low-resolution scatter diagrams on the output device (screen or file).");
    EXPECT_EQ(lines[7], "normal scatter diagrams.");
}

}  // namespace
