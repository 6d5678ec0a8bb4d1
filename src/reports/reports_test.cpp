/*
 * Compares the results report and the residual listing with the text expected in 13 columns and 4
 * decimals. A fixture owns the arrays, a fill function puts a regression or a set of residuals
 * into them, and a test may alter single figures before it writes. File output goes through one
 * helper that opens, writes, closes and reads back, in that order; another adds the page header
 * and the margin to the expected lines. Screen output and a full device are tried in a child
 * process, because a failed write ends the program.
 */
#include "reports/reports.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/report_test_support.h"
#include "support/runtime_error.h"

namespace {

using namespace report_test;

const std::string TITLE = "Vernaluxis: LAD-Regression for PC compatibles by the kovramel project "
                          "maintainers (see README)";

// A value right-aligned in the 13 columns of the reports.
std::string col(const std::string& text)
{
    // text must not be longer than 13 characters, or the count of blanks goes negative. "Y" gets
    // 12 blanks before it, "1.234567E-09" gets one.
    return blanks(13 - static_cast<int>(text.size())) + text;
}

// Small stores for one data set and one regression, 1-based as in the program.
struct Fixture {
    std::string names[MAX_VARIABLES + 1];
    Real values[(MAX_VARIABLES + 1) * DATA_COLUMN_STRIDE] = {};
    bool missing[(MAX_VARIABLES + 1) * DATA_COLUMN_STRIDE] = {};
    int used[MAX_VARIABLES + 1] = {};
    std::uint8_t incomplete[OBSERVATION_SLOTS + 1] = {};
    // The four arrays from here on run parallel to the slots of used, not to the variable numbers:
    // with used[1] = 2, coefficient 1 belongs to variable 2.
    Real coefficients[MAX_VARIABLES + 1] = {};
    Real std_errors[MAX_VARIABLES + 1] = {};
    Real t_values[MAX_VARIABLES + 1] = {};
    Real probabilities[MAX_VARIABLES + 1] = {};
    Real predicted[OBSERVATION_SLOTS + 1] = {};
    Real residuals[OBSERVATION_SLOTS + 1] = {};

    DataMatrix data;
    ModelSpec model;
    LadResult result;

    Fixture()
    {
        // The structures point into this object's own arrays, so a Fixture has to be handed on by
        // reference. A copy would still read and write the arrays of the first one.
        data.names = names;
        data.values = values;
        data.missing = missing;
        model.used_variables = used;
        model.incomplete = incomplete;
        result.coefficients = coefficients;
        result.std_errors = std_errors;
        result.t_values = t_values;
        result.probabilities = probabilities;
        result.predicted = predicted;
        result.residuals = residuals;
    }
};

// Y explained by X1 and LONGNAME10.
void fill_regression(Fixture& f)
{
    f.names[1] = "Y";
    f.names[2] = "X1";
    f.names[3] = "LONGNAME10";
    f.data.variable_count = 3;
    f.data.observation_count = 8;
    f.data.header_comment = "Test data of the report";
    f.model.explaining_count = 2;
    // Slots 1 to explaining_count hold the numbers of the explaining variables, the slot after
    // them the dependent one, and -1 follows. Here variables 2 and 3 explain variable 1. A test
    // that lowers explaining_count must move the dependent variable into the slot that then comes
    // next.
    f.used[1] = 2;
    f.used[2] = 3;
    f.used[3] = 1;
    f.used[4] = -1;
    // One less than the 8 observations, so the report shows which of the two counts it prints: 7.
    f.model.complete_count = 7;

    LadResult& r = f.result;
    r.intercept = 1.5;
    r.intercept_std_error = 0.125;
    r.intercept_t = 12;
    r.intercept_prob = 0.00001;
    f.coefficients[1] = 0.25;
    f.std_errors[1] = 0.05;
    f.t_values[1] = 5;
    f.probabilities[1] = 0.0012345;
    f.coefficients[2] = -1234567.5;
    // In fixed notation both this figure and the coefficient above would take 13 columns, yet
    // -1234567.5000 is expected as it is and this one as 1.234568E+07. The width alone does not
    // decide the form.
    f.std_errors[2] = 12345678.9;
    f.t_values[2] = -0.1;
    // Expected as stars in the pattern of the column: 8 stars, the point and 4 stars.
    f.probabilities[2] = UNDEFINED_REAL;
    r.std_errors_available = true;
    r.determination = 0.75;
    r.determination_available = true;
    r.residual_scale = 2.5;
    r.lp_inaccuracy = 1.234567e-9;
}

// Five heads right-aligned in columns of 13 with a blank between them, the same grid as the table
// rows.
const std::string HEADS = "     VARIABLE         COEFF       STD.ERR       t-VALUE      Prob>|t|";

// The header is four lines holding nothing but the margin, then the title, the time and the data
// file name. A comment adds an eighth line and an empty one adds none, so the first body line has
// index 8 or 7. Tests that pick lines by index from the top depend on this.
std::vector<std::string> report_with_header(const std::vector<std::string>& body, int margin,
                                            const std::string& comment)
{
    const std::string m = blanks(margin);
    std::vector<std::string> lines = {
        m, m, m, m, m + TITLE, m + "Fri-13-October-1995 12:34:56", m + "data.dat"};
    if (!comment.empty()) lines.push_back(m + comment);
    for (const auto& line : body) lines.push_back(m + line);
    return lines;
}

// Writes a report into a scratch file and returns its lines. The stream is closed before the file
// is read, so that buffered text is in it. ASSERT macros cannot be used in a function that returns
// a value; a failed open or close therefore comes back as a single marker line, which makes the
// caller's comparison fail and names the step.
std::vector<std::string> file_report(Fixture& f, int margin, void (*write)(ReportOutput&, Fixture&))
{
    ScratchDir dir;
    ReportOutput out;
    prepare_file_report(out, dir.file("out.lis"), margin);
    if (!open_report_stream(out)) return {"<not opened>"};
    write(out, f);
    if (!close_report_stream(out)) return {"<not closed>"};
    return lines_of(slurp(dir.file("out.lis")));
}

// Gives write_results_report the plain signature that file_report calls, with the width and
// decimals that col and the expected texts rely on.
void results(ReportOutput& out, Fixture& f)
{
    write_results_report(out, f.data, f.model, f.result, 13, 4);
}

void residuals(ReportOutput& out, Fixture& f)
{
    write_residual_listing(out, f.data, f.model, f.result, 13, 4);
}

// ---- the results report --------------------------------------------------------------

TEST(ResultsReport, AFileReportWithAllValues)
{
    Fixture f;
    fill_regression(f);
    std::vector<std::string> body = {
        "LAD REGRESSION ANALYSIS ESTIMATION RESULTS",
        HEADS,
        col("INTERCEPT") + " " + col("1.5000") + " " + col("0.1250") + " " + col("12.0000") + " " +
            col("0.0000"),
        col("X1") + " " + col("0.2500") + " " + col("0.0500") + " " + col("5.0000") + " " +
            col("0.0012"),
        col("LONGNAME10") + " -1234567.5000  1.234568E+07 " + col("-0.1000") + " ********.****",
        "DEPENDENT VARIABLE",
        col("Y"),
        "NUMBER OF EXPLAINING VARIABLES      = " + col("2"),
        "NUMBER OF OBSERVATIONS              = " + col("7"),
        "LAD COEFFICIENT OF DETERMINATION    = " + col("0.7500"),
        "STANDARD ERROR OF RESIDUALS         = " + col("2.5000"),
        "INACCURACY OF THE LP SOLUTION       =  1.234567E-09",
    };
    // The same body is expected at both margins: the indent goes in front of the lines and must
    // not change their columns.
    for (int margin : {0, 20}) {
        SCOPED_TRACE("margin " + std::to_string(margin));
        EXPECT_EQ(file_report(f, margin, results),
                  report_with_header(body, margin, f.data.header_comment));
    }
    // Table rows are 69 columns, summary lines 51.
    EXPECT_EQ(body[3].size(), 69u);
    // 36 columns of label, "= " and a value of 13 make 51; five columns of 13 with four blanks
    // between them make the 69 above.
    EXPECT_EQ(body[7].size(), 51u);
}

TEST(ResultsReport, UnavailableValuesShowTwoDots)
{
    Fixture f;
    fill_regression(f);
    f.model.explaining_count = 1;
    // With one explaining variable, slot 2 is the one after the last and must now name the
    // dependent variable Y, number 1.
    f.used[2] = 1;
    // This one flag governs the error, the t-value and the probability in every table row, and
    // also the standard error of the residuals in the summary.
    f.result.std_errors_available = false;
    f.result.determination_available = false;
    f.data.header_comment.clear();
    const std::string dots = col("..");
    std::vector<std::string> body = {
        "LAD REGRESSION ANALYSIS ESTIMATION RESULTS",
        HEADS,
        col("INTERCEPT") + " " + col("1.5000") + " " + dots + " " + dots + " " + dots,
        col("X1") + " " + col("0.2500") + " " + dots + " " + dots + " " + dots,
        "DEPENDENT VARIABLE",
        col("Y"),
        "NUMBER OF EXPLAINING VARIABLES      = " + col("1"),
        "NUMBER OF OBSERVATIONS              = " + col("7"),
        "LAD COEFFICIENT OF DETERMINATION    = " + dots,
        "STANDARD ERROR OF RESIDUALS         = " + dots,
        "INACCURACY OF THE LP SOLUTION       =  1.234567E-09",
    };
    EXPECT_EQ(file_report(f, 0, results), report_with_header(body, 0, ""));

    // Without the determination only, only its line has the dots.
    f.result.std_errors_available = true;
    std::vector<std::string> lines = file_report(f, 0, results);
    ASSERT_GE(lines.size(), 4u);
    // Counted from the end, where the last line is the inaccuracy, the one before it the standard
    // error and the third the determination.
    EXPECT_EQ(lines[lines.size() - 3], "LAD COEFFICIENT OF DETERMINATION    = " + dots);
    EXPECT_EQ(lines[lines.size() - 2], "STANDARD ERROR OF RESIDUALS         = " + col("2.5000"));
}

TEST(ResultsReport, SmallFiguresOtherThanZeroAreReadable)
{
    // Data in small units: an estimate, its error and t-value, and the
    // residual scale that fixed notation would show as 0.0000 or -0.0000
    // come in exponent form; a small probability stays 0.0000.
    Fixture f;
    fill_regression(f);
    f.model.explaining_count = 1;
    f.used[2] = 1;
    LadResult& r = f.result;
    // Fixed notation with 4 decimals would give -0.0000 here. The exponent form -2.000000E-05
    // takes exactly 13 columns, so just the separating blank stands before it.
    r.intercept = -0.00002;
    r.intercept_std_error = 0.000001;
    r.intercept_t = -20;
    r.intercept_prob = 1e-7;
    f.coefficients[1] = 3.0667e-6;
    f.std_errors[1] = 9.613e-8;
    f.t_values[1] = 31.9;
    f.probabilities[1] = 0.00001;
    r.residual_scale = 4.2e-7;
    std::vector<std::string> lines = file_report(f, 0, results);
    ASSERT_GE(lines.size(), 13u);
    // With the header comment the body starts at index 8: the report title, the heads at 9, the
    // intercept at 10 and X1 at 11.
    EXPECT_EQ(lines[10], col("INTERCEPT") + " -2.000000E-05  1.000000E-06 " + col("-20.0000") +
                             " " + col("0.0000"));
    EXPECT_EQ(lines[11],
              col("X1") + "  3.066700E-06  9.613000E-08 " + col("31.9000") + " " + col("0.0000"));
    EXPECT_EQ(lines[lines.size() - 2], "STANDARD ERROR OF RESIDUALS         =  4.200000E-07");

    // A coefficient of exactly zero is 0.0000.
    f.coefficients[1] = 0;
    lines = file_report(f, 0, results);
    ASSERT_GE(lines.size(), 12u);
    // The first 27 columns are the name, a blank and the coefficient (13 + 1 + 13). The rest of
    // the row keeps the small figures from before.
    EXPECT_EQ(lines[11].substr(0, 27), col("X1") + " " + col("0.0000"));
}

TEST(ResultsReport, InaccuracyWarnsFromOneOn)
{
    // 0.9999999 is chosen because its seven digits still print in full. A value nearer to one,
    // such as 0.99999999, would be rounded to 1.000000E+00 and the line would not show on which
    // side of the limit it lies.
    const struct {
        Real inaccuracy;
        std::string expected;
    } cases[] = {
        {0.9999999, "INACCURACY OF THE LP SOLUTION       =  9.999999E-01"},
        {1.0, "INACCURACY OF THE LP SOLUTION       =  1.000000E+00  WARNING!"},
        {123.4, "INACCURACY OF THE LP SOLUTION       =  1.234000E+02  WARNING!"},
        {0, "INACCURACY OF THE LP SOLUTION       =  0.000000E+00"},
    };
    for (const auto& c : cases) {
        Fixture f;
        fill_regression(f);
        f.result.lp_inaccuracy = c.inaccuracy;
        std::vector<std::string> lines = file_report(f, 0, results);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.expected);
    }
}

// The warning is judged against the size of the basic solution: from a
// distance of 1 on for a solution of ordinary size (norm 1 to 1E9), from
// 1E-9 of a larger one, and from the size of a smaller one.
TEST(ResultsReport, InaccuracyWarnsByTheSizeOfTheSolution)
{
    // Pairs on both sides of each limit. For a size of 2.3E20 the limit is 2.3E11, so 9.83E4
    // passes although it is far above 1; for 2E9 it is 2. For 1E-5 the limit is the size itself.
    // With a size of zero, 1E-300 already warns, but an inaccuracy of exactly zero does not. A NaN
    // in either figure must warn, so a comparison that is merely false for NaN is not enough.
    const struct {
        Real inaccuracy;
        Real size;
        bool warns;
    } cases[] = {
        {0.9999999, 45, false},
        {1.0, 45, true},
        {1.0, 1, true},
        {0.9999999, 1e9, false},
        {1.0, 1e9, true},
        {9.83e4, 2.3e20, false},
        {2.3e11, 2.3e20, true},
        {0.9999999, 2e9, false},
        {2.0, 2e9, true},
        {9e-6, 1e-5, false},
        {1e-5, 1e-5, true},
        {0.5, 1e-5, true},
        {1e-300, 0, true},
        {0, 0, false},
        {0, 1e-5, false},
        {std::nan(""), 45, true},
        {1e-12, std::nan(""), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.inaccuracy) + " of " + std::to_string(c.size));
        Fixture f;
        fill_regression(f);
        f.result.lp_inaccuracy = c.inaccuracy;
        f.result.lp_solution_size = c.size;
        std::vector<std::string> lines = file_report(f, 0, results);
        ASSERT_FALSE(lines.empty());
        const std::string& last = lines.back();
        // The ending is 10 characters, two blanks and "WARNING!". The length is tested first
        // because last.size() - 10 would wrap round for a shorter line and substr would throw.
        EXPECT_EQ(last.size() > 10 && last.substr(last.size() - 10) == "  WARNING!", c.warns)
            << last;
    }
}

TEST(ResultsReport, OnTheScreenItStartsWithTheTitleAndTheWarningIsPlainText)
{
    ChildResult child = run_in_child([] {
        Fixture f;
        fill_regression(f);
        f.result.lp_inaccuracy = 2;
        ReportOutput out;
        out.destination_name = "con";
        report_test::open_report_or_end(out);
        write_results_report(out, f.data, f.model, f.result, 13, 4);
    });
    EXPECT_EQ(child.status, 0);
    std::vector<std::string> lines = lines_of(child.screen);
    // The twelve body lines alone: on the screen there is no page header, and this report is too
    // short to show a pause.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "LAD REGRESSION ANALYSIS ESTIMATION RESULTS");
    EXPECT_EQ(lines[11], "INACCURACY OF THE LP SOLUTION       =  2.000000E+00  WARNING!");
}

TEST(ResultsReport, OnAFullDeviceTheMarginIsGuardedAndTheLineIsNot)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // The margin decides which write meets the full device. With 2 the blanks of the margin come
    // first and fail in the guarded write, which gives the message. With 0 there is nothing to
    // write for the margin, so the text itself fails under the run-time's checking and ends in
    // error 101.
    const struct {
        int margin;
        std::string first_line;
    } cases[] = {
        {2, "\aI/O error: Device not ready or is full"},
        {0, ""},  // the run-time error report begins with an empty line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("margin " + std::to_string(c.margin));
        ChildResult child = run_in_child([&] {
            install_error_reporter();
            ReportOutput out;
            // /dev/full can be opened like a file but refuses the data written to it, so the
            // failure comes when the buffer is emptied and not at the open.
            prepare_file_report(out, "/dev/full", c.margin);
            report_test::open_report_or_end(out);
            // A full buffer: the next byte makes it go to the device.
            report_put(out, std::string(REPORT_FILE_BUFFER_SIZE, 'x'));
            // Must pass: the buffer is exactly full and nothing has gone to the device yet. The
            // failure is then left to the line under test.
            check_report_io(out);
            write_inaccuracy_line(out, 0.5, 1, 13);
            con_write("not reached");
        });
        // Both ways must end the child with the failure status. Had it gone on to the last
        // statement, it would have ended normally.
        EXPECT_EQ(child.status, EXIT_STATUS_FAILURE);
        std::vector<std::string> lines = lines_of(child.screen);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.first_line);
        bool runtime_error =
            child.screen.find("A runtime error number 101 has occurred") != std::string::npos;
        EXPECT_EQ(runtime_error, c.margin == 0);
    }
}

// ---- the residual listing ------------------------------------------------------------

void fill_residuals(Fixture& f)
{
    // X explains Y, with the dependent variable in slot 2 of used. Observation 3 is incomplete,
    // which leaves 4 complete ones among 5.
    f.names[1] = "Y";
    f.names[2] = "X";
    f.data.variable_count = 2;
    f.data.observation_count = 5;
    f.model.explaining_count = 1;
    f.used[1] = 2;
    f.used[2] = 1;
    f.used[3] = -1;
    f.model.complete_count = 4;
    // One case per row: an ordinary percentage, an observed zero, an incomplete observation, a
    // tiny observed value with a huge percentage, and a negative observed value. The third has an
    // observed 3, but its line must read "missing" throughout.
    const struct {
        Real y, predicted, residual;
        bool incomplete;
    } rows[] = {
        {10, 9.5, 0.5, false},
        {0, 0.25, -0.25, false},
        {3, UNDEFINED_REAL, UNDEFINED_REAL, true},
        {1e-6, 0.5, -0.499999, false},
        {-2, -2.0001, 0.0001, false},
    };
    // The rows count from 0, the stores from 1.
    for (int i = 1; i <= 5; ++i) {
        data_value(f.data, 1, i) = rows[i - 1].y;
        f.predicted[i] = rows[i - 1].predicted;
        f.residuals[i] = rows[i - 1].residual;
        f.incomplete[i] = rows[i - 1].incomplete ? 1 : 0;
    }
    // Set by hand, as the fit would leave it. It shows as 1.2500, and its mean over 4
    // observations, 0.31249975, as 0.3125; over 5 it would be 0.2500.
    f.result.sum_abs_residuals = 1.249999;
    f.result.mean_abs_relative = 12.5;
    f.result.relative_available = true;
}

TEST(ResidualListing, AFileListingWithMissingOverflowAndLargePercentages)
{
    Fixture f;
    fill_residuals(f);
    // The last column is 100 times the residual divided by the observed value: 0.5 / 10 gives
    // 5.0000, and 0.0001 / -2 gives -0.0050, so the sign of the observed value counts. An observed
    // zero has no percentage and reads "overflow".
    std::vector<std::string> body = {
        "OBS NR      OBSERVED     PREDICTED      RESIDUAL    RESID PROS",
        "     1 " + col("10.0000") + " " + col("9.5000") + " " + col("0.5000") + " " +
            col("5.0000"),
        "     2 " + col("0.0000") + " " + col("0.2500") + " " + col("-0.2500") + " " +
            col("overflow"),
        "     3 " + col("missing") + " " + col("missing") + " " + col("missing") + " " +
            col("missing"),
        // A value other than zero that would show as 0.0000 is in exponent form.
        "     4 " + col("1.000000E-06") + " " + col("0.5000") + " " + col("-0.5000") +
            " -4.999990E+07",
        "     5 " + col("-2.0000") + " " + col("-2.0001") + " " + col("0.0001") + " " +
            col("-0.0050"),
        "SUM OF ABSOLUTE RESIDUALS           = " + col("1.2500"),
        // Divided by the 4 complete observations, not by the 5 lines.
        "MEAN OF ABSOLUTE RESIDUALS          = " + col("0.3125"),
        "MEAN OF RELATIVE ABSOLUTE RESIDUALS = " + col("12.5000"),
    };
    f.data.header_comment = "Residual data";
    for (int margin : {0, 3}) {
        SCOPED_TRACE("margin " + std::to_string(margin));
        EXPECT_EQ(file_report(f, margin, residuals),
                  report_with_header(body, margin, "Residual data"));
    }
    // 6 columns of number and four times a blank with 13 columns: 6 + 4 * 14 = 62.
    EXPECT_EQ(body[1].size(), 62u);

    f.result.relative_available = false;
    std::vector<std::string> lines = file_report(f, 0, residuals);
    ASSERT_FALSE(lines.empty());
    // Without a value this line has two blanks before the equals sign, where the line with a value
    // has one.
    EXPECT_EQ(lines.back(), "MEAN OF RELATIVE ABSOLUTE RESIDUALS  = " + col(".."));
}

// In units of 1E-6 every figure reads: tiny values in exponent form, and a
// percentage wherever the observed value is above the floor the fit set
// (5E-8 of the largest |y|), however small it is itself.
TEST(ResidualListing, TinyValuesAndTheirPercentagesAreShown)
{
    Fixture f;
    fill_residuals(f);
    // Observation 4 lies just below the floor of 5E-13 and reads "overflow" like the observed zero
    // in 2. Observation 3 has no residual at all and shows 0.0000, not an exponent form.
    const struct {
        Real y, predicted, residual;
    } rows[] = {
        {0.00001, 0.0000095, 0.0000005},
        {0, 0.00000025, -0.00000025},
        {3e-6, 3e-6, 0},
        {4e-13, 5e-7, -4.999996e-7},
        {-0.000002, -0.0000020001, 0.0000000001},
    };
    for (int i = 1; i <= 5; ++i) {
        data_value(f.data, 1, i) = rows[i - 1].y;
        f.predicted[i] = rows[i - 1].predicted;
        f.residuals[i] = rows[i - 1].residual;
        // Clears the mark that fill_residuals set on observation 3. complete_count has to follow,
        // since the mean is divided by it: 1.2500996E-06 / 5 gives 2.500199E-07.
        f.incomplete[i] = 0;
    }
    f.model.complete_count = 5;
    f.result.relative_floor = 5e-13;  // 5E-8 of 0.00001
    f.result.sum_abs_residuals = 0.0000012500996;
    f.result.relative_available = false;
    std::vector<std::string> lines = file_report(f, 0, residuals);
    ASSERT_GE(lines.size(), 9u);
    // The heads, 5 observations and 3 summary lines. The page header before them is left out of
    // the comparison.
    const std::vector<std::string> body(lines.end() - 9, lines.end());
    const std::vector<std::string> expected = {
        "OBS NR      OBSERVED     PREDICTED      RESIDUAL    RESID PROS",
        "     1  1.000000E-05  9.500000E-06  5.000000E-07        5.0000",
        "     2        0.0000  2.500000E-07 -2.500000E-07      overflow",
        "     3  3.000000E-06  3.000000E-06        0.0000        0.0000",
        "     4  4.000000E-13  5.000000E-07 -4.999996E-07      overflow",
        "     5 -2.000000E-06 -2.000100E-06  1.000000E-10       -0.0050",
        "SUM OF ABSOLUTE RESIDUALS           =  1.250100E-06",
        "MEAN OF ABSOLUTE RESIDUALS          =  2.500199E-07",
        "MEAN OF RELATIVE ABSOLUTE RESIDUALS  = " + col(".."),
    };
    EXPECT_EQ(body, expected);
}

TEST(ResidualListing, TheScreenPausesOnceForTwentyObservations)
{
    ChildResult child = run_in_child(
        [] {
            Fixture f;
            fill_residuals(f);
            f.data.observation_count = 20;
            f.model.complete_count = 20;
            // Overwrites the five filled rows too, including the incomplete mark of observation 3.
            // Predicted equals observed, because here the number of lines matters and not the
            // figures.
            for (int i = 1; i <= 20; ++i) {
                data_value(f.data, 1, i) = i;
                f.predicted[i] = i;
                f.residuals[i] = 0;
                f.incomplete[i] = 0;
            }
            ReportOutput out;
            out.destination_name = "con";
            report_test::open_report_or_end(out);
            write_residual_listing(out, f.data, f.model, f.result, 13, 4);
        },
        "\n");
    EXPECT_EQ(child.status, 0);
    std::vector<std::string> lines = lines_of(child.screen);
    // The heads, 18 lines, the pause, 2 lines and the 3 summary lines.
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0].substr(0, 6), "OBS NR");
    // The heads have index 0, so observation i stands at index i up to the pause and at i + 1
    // after it. The pause comes after 18 observations; the heads are not counted.
    EXPECT_EQ(lines[18].substr(0, 6), "    18");
    EXPECT_EQ(lines[19].rfind("ENTER TO CONTINUE: ", 0), 0u);
    EXPECT_EQ(lines[20].substr(0, 6), "    19");
    EXPECT_EQ(lines[21].substr(0, 6), "    20");
    EXPECT_EQ(lines[22].substr(0, 3), "SUM");
}

}  // namespace
