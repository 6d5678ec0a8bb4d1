// The report to its last printed digit, through the program as a user runs
// it, against the exact figures of tests/data/digits (made by
// scripts/exact/digits_reference.py): a residual shows as 0 only where the fit
// passes, every listing line reads observed - predicted = residual, the sum
// is the optimum's, the accuracy warning and the relative residuals mean the
// same in any units.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "run_binary.h"

namespace {

const std::string DATA = std::string(KOVRAMEL_SOURCE_DIR) + "/tests/data/";

std::vector<std::string> lines_of_text(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The report (results and residual listing) of one regression on R.LIS.
std::string report_of(const std::string& file, const std::string& dependent,
                      const std::string& explaining)
{
    TempDir dir;
    write_file(dir.file("D.DAT"), read_file(DATA + file));
    // The residuals printed; no diagrams; the end.
    using namespace dialogue;
    const Script script = from_file("D.DAT") + report_to("R.LIS") +
                          regression(dependent, explaining, "y") + to_the_end();
    RunResult run = run_kovramel({.dialogue = script, .cwd = dir.path});
    EXPECT_EQ(run.unanswered, "") << run.out;
    EXPECT_EQ(run.status, 0) << run.out;
    return read_file(dir.file("R.LIS"));
}

// The listing's observation lines (after the heads, before the sums).
std::vector<std::string> listing_lines(const std::string& report)
{
    std::vector<std::string> found;
    bool in_listing = false;
    for (const std::string& line : lines_of_text(report)) {
        if (line.rfind("OBS NR", 0) == 0) {
            in_listing = true;
        } else if (line.rfind("SUM OF ABSOLUTE RESIDUALS", 0) == 0) {
            in_listing = false;
        } else if (in_listing) {
            found.push_back(line);
        }
    }
    return found;
}

std::string line_starting(const std::string& report, const std::string& start)
{
    for (const std::string& line : lines_of_text(report)) {
        if (line.rfind(start, 0) == 0) return line;
    }
    return "";
}

// The lines of `key` in the expected figures, without the key.
std::vector<std::string> expected_lines(const std::string& name, const std::string& key)
{
    std::vector<std::string> found;
    for (const std::string& line :
         lines_of_text(read_file(DATA + "digits/" + name + ".expected"))) {
        if (line.rfind(key + " ", 0) == 0) found.push_back(line.substr(key.size() + 1));
    }
    return found;
}

// The four 13-column figures of a listing line.
std::vector<double> figures_of(const std::string& line)
{
    std::vector<double> values;
    for (std::size_t at = 7; at + 13 <= line.size(); at += 14) {
        values.push_back(std::strtod(line.substr(at, 13).c_str(), nullptr));
    }
    return values;
}

TEST(LastDigit, NearTheBillionTheListingIsTheExactOne)
{
    const std::string report = report_of("digits/s366.dat", "Y", "X1 X2 X3 X4 X5");
    const std::vector<std::string> listing = listing_lines(report);
    const std::vector<std::string> expected = expected_lines("s366", "listing");
    ASSERT_EQ(listing.size(), 74u) << report;
    ASSERT_EQ(expected.size(), 74u);
    for (std::size_t i = 0; i < listing.size(); ++i) {
        // Observed, predicted and residual as the exact ones print. The data
        // as read fix each residual to about 1E-6 only (terms near 2E10), which
        // a percentage of a small observed value magnifies.
        EXPECT_EQ(listing[i].substr(0, 48), expected[i].substr(0, 48));
        const double y = figures_of(expected[i]).at(0);
        EXPECT_NEAR(figures_of(listing[i]).at(3), figures_of(expected[i]).at(3),
                    1.000001e-4 + 100 * 2e-6 / std::fabs(y))
            << listing[i];
    }
    // Observation 23 lies 0.000157 off the fit.
    EXPECT_EQ(listing.at(22), "    23       19.0440       19.0438        0.0002        0.0008");
    EXPECT_EQ(line_starting(report, "SUM OF ABSOLUTE RESIDUALS"),
              "SUM OF ABSOLUTE RESIDUALS           =       70.0765");
    EXPECT_EQ(expected_lines("s366", "listing_sum").at(0), "70.0765");
    // Six observations on the fit (the intercept and five slopes), no other 0.
    int zeros = 0;
    for (const std::string& line : listing) {
        const std::vector<double> v = figures_of(line);
        ASSERT_EQ(v.size(), 4u) << line;
        // observed - predicted = residual, to the unit of the last decimal.
        EXPECT_LE(std::fabs(v[0] - v[1] - v[2]), 1.000001e-4) << line;
        zeros += line.substr(35, 13) == "       0.0000" ? 1 : 0;
    }
    EXPECT_EQ(zeros, 6);
    EXPECT_EQ(report.find("WARNING"), std::string::npos);
}

// Near 1E25 the distance of an accurate basic solution far exceeds 1: it is
// shown, and there is no warning.
TEST(LastDigit, NearTheLimitOfTheDataAnAccurateSolutionHasNoWarning)
{
    const std::string report = report_of("digits/tiny.dat", "Y", "X Z");
    EXPECT_EQ(listing_lines(report), expected_lines("tiny", "listing"));
    const std::string inaccuracy = line_starting(report, "INACCURACY OF THE LP SOLUTION");
    ASSERT_EQ(inaccuracy.size(), 51u) << report;
    EXPECT_GE(std::strtod(inaccuracy.substr(38).c_str(), nullptr), 1.0) << inaccuracy;
    EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
    EXPECT_EQ(line_starting(report, "            X "),
              "            X  2.333333E+20            ..            ..            ..");
}

// The stack loss in units of 1 and of 1E-6: the same percentages and mean of
// the relative residuals, and every value other than 0 readable.
TEST(LastDigit, InUnitsOfAMillionthTheListingReads)
{
    const std::string unit =
        report_of("engine/stackloss.dat", "STACKLOSS", "AIRFLOW WATERTEMP ACIDCONC");
    const std::string micro =
        report_of("digits/micro.dat", "STACKLOSS", "AIRFLOW WATERTEMP ACIDCONC");
    const std::vector<std::string> a = listing_lines(unit);
    const std::vector<std::string> b = listing_lines(micro);
    ASSERT_EQ(a.size(), 21u);
    ASSERT_EQ(b.size(), 21u);
    int zeros = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(b[i]);
        EXPECT_EQ(b[i].substr(48), a[i].substr(48));  // RESID PROS
        const std::vector<double> u = figures_of(a[i]);
        const std::vector<double> m = figures_of(b[i]);
        ASSERT_EQ(m.size(), 4u);
        for (int c = 0; c < 3; ++c) {
            // The same figure in exponent form, to its 7 digits; 0 only where it is 0.
            EXPECT_NEAR(m[c], u[c] * 1e-6, 5e-7 * std::fabs(m[c]) + 0.5e-4 * 1e-6);
            EXPECT_EQ(m[c] == 0, b[i].substr(7 + 14 * c, 13) == "       0.0000");
        }
        zeros += m[2] == 0 ? 1 : 0;
    }
    EXPECT_EQ(zeros, 4);
    EXPECT_EQ(micro.find("overflow"), std::string::npos);
    EXPECT_EQ(line_starting(micro, "MEAN OF RELATIVE ABSOLUTE RESIDUALS"),
              line_starting(unit, "MEAN OF RELATIVE ABSOLUTE RESIDUALS"));
    EXPECT_EQ(line_starting(micro, "SUM OF ABSOLUTE RESIDUALS"),
              "SUM OF ABSOLUTE RESIDUALS           =  4.208116E-05");
    EXPECT_EQ(micro.find("WARNING"), std::string::npos);
}

}  // namespace
