// Regressions on data far from their origin or in small units, through the
// program as a user runs it: a fit for every data set (never "unbounded"),
// the progress lines counting on without a gap, residuals of the observations
// the fit passes through shown as 0.0000, and small figures readable.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_binary.h"

namespace {

const std::string SCALE_DATA = std::string(KOVRAMEL_SOURCE_DIR) + "/tests/data/scale/";

struct Session {
    RunResult result;
    std::string report;
};

// One regression of the data file on the explaining variables, the report
// (results and residual listing) to R.LIS; with `display` the LP task too.
Session regression(const std::string& file, const std::string& dependent,
                   const std::string& explaining, bool display)
{
    TempDir dir;
    write_file(dir.file("D.DAT"), read_file(SCALE_DATA + file));
    using namespace dialogue;
    const Script script = from_file("D.DAT") + report_to("R.LIS") +
                          model(dependent, explaining, display ? "y" : "n") + residuals("y") +
                          no_character_diagram("n") + no_graphics_diagram("n") + to_the_end();
    Session run;
    run.result = run_kovramel({.dialogue = script, .cwd = dir.path});
    EXPECT_EQ(run.result.unanswered, "") << file << "\n" << run.result.out;
    run.report = read_file(dir.file("R.LIS"));
    return run;
}

std::vector<std::string> lines_with(const std::string& text, const std::string& part)
{
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) found.push_back(line);
        start = end + 1;
    }
    return found;
}

TEST(FarFromTheOrigin, FiveObservationsNear1E8HaveTheirFit)
{
    for (bool display : {false, true}) {
        SCOPED_TRACE(display ? "with the LP task displayed" : "without the display");
        Session run = regression("five.dat", "Y", "X", display);
        ASSERT_EQ(run.result.status, 0) << run.result.out;
        EXPECT_EQ(run.result.out.find("UNBOUNDED"), std::string::npos) << run.result.out;
        EXPECT_EQ(run.report.find("UNBOUNDED"), std::string::npos);
        EXPECT_NE(run.result.out.find("LP SOLUTION FOUND"), std::string::npos);

        // One progress line per tableau, counting on from the main loop into
        // the finish (the first one is replaced by the display).
        std::vector<std::string> progress =
            lines_with(run.result.out, "COMPUTED LINEAR PROGRAMMING TABLEAU ");
        ASSERT_FALSE(progress.empty());
        const int first = display ? 2 : 1;
        for (std::size_t i = 0; i < progress.size(); ++i) {
            EXPECT_EQ(progress[i],
                      "COMPUTED LINEAR PROGRAMMING TABLEAU " + std::to_string(first + i));
        }
        const int last = first + static_cast<int>(progress.size()) - 1;
        EXPECT_GT(last, 4);  // beyond the tableau where the main loop found no limiting row
        if (display) {
            EXPECT_EQ(lines_with(run.report, "SIMPLEX-TABLEAU ").back(),
                      "SIMPLEX-TABLEAU " + std::to_string(last));
        }

        // The line through observations 1 and 5; their residuals are zero.
        EXPECT_EQ(lines_with(run.report, "            X ").at(0).substr(0, 27),
                  "            X        7.4222");
        EXPECT_EQ(lines_with(run.report, "SUM OF ABSOLUTE RESIDUALS").at(0),
                  "SUM OF ABSOLUTE RESIDUALS           =        3.3442");
        EXPECT_EQ(lines_with(run.report, "     1        1.0400").at(0),
                  "     1        1.0400        1.0400        0.0000        0.0000");
        EXPECT_EQ(lines_with(run.report, "     5        4.3800").at(0),
                  "     5        4.3800        4.3800        0.0000        0.0000");
        EXPECT_EQ(run.report.find("-0.0000"), std::string::npos) << run.report;
        EXPECT_EQ(lines_with(run.report, "STANDARD ERROR OF RESIDUALS").at(0),
                  "STANDARD ERROR OF RESIDUALS         =        3.4875");
    }
}

// The same observations with 1E8 added to X, and in units of 1E-5: the
// inference on the slopes is the same line for line.
TEST(FarFromTheOrigin, ShiftedAndSmallUnitsReportTheSameInference)
{
    struct Pair {
        const char* a;
        const char* b;
        const char* explaining;
        std::vector<std::string> same;  // report lines that agree
    };
    const Pair pairs[] = {
        {"centred.dat",
         "shifted.dat",
         "X",
         {"            X ", "LAD COEFFICIENT OF DETERMINATION", "STANDARD ERROR OF RESIDUALS",
          "SUM OF ABSOLUTE RESIDUALS"}},
        // In other units only the t-values, probabilities and the
        // determination agree (the slopes too, as both sides are rescaled).
        {"unit.dat", "small.dat", "X1 X2", {"LAD COEFFICIENT OF DETERMINATION"}},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " against " + p.b);
        Session a = regression(p.a, "Y", p.explaining, false);
        Session b = regression(p.b, "Y", p.explaining, false);
        ASSERT_EQ(a.result.status, 0);
        ASSERT_EQ(b.result.status, 0);
        EXPECT_EQ(b.report.find(".."), std::string::npos) << b.report;
        for (const std::string& part : p.same) {
            ASSERT_FALSE(lines_with(a.report, part).empty()) << part;
            EXPECT_EQ(lines_with(a.report, part), lines_with(b.report, part)) << part;
        }
    }
    // t-values and probabilities (the last 28 columns) of every row.
    Session unit = regression("unit.dat", "Y", "X1 X2", false);
    Session small = regression("small.dat", "Y", "X1 X2", false);
    for (const char* row : {"    INTERCEPT ", "           X1 ", "           X2 "}) {
        const std::string u = lines_with(unit.report, row).at(0);
        const std::string s = lines_with(small.report, row).at(0);
        EXPECT_EQ(u.substr(u.size() - 28), s.substr(s.size() - 28)) << row;
    }
    // In units of 1E-5 the intercept and its error are small but readable.
    EXPECT_NE(lines_with(small.report, "    INTERCEPT ").at(0).find("E-0"), std::string::npos)
        << small.report;
}

// A population near 1E9 beside a rate: every standard error is there, and the
// population's tiny coefficient and error are shown in exponent form.
TEST(FarFromTheOrigin, AVariableNear1E9KeepsTheOthersStandardErrors)
{
    Session run = regression("big.dat", "Y", "POPULATION RATE", false);
    ASSERT_EQ(run.result.status, 0);
    const std::string population = lines_with(run.report, "   POPULATION ").at(0);
    EXPECT_EQ(population.substr(13, 14).find("E-09"), 10u) << population;
    EXPECT_EQ(population.substr(27, 14).find("E-10"), 10u) << population;
    EXPECT_EQ(run.report.find(".."), std::string::npos) << run.report;
}

}  // namespace

namespace {

// Rows that differ by 3.5E-6 beside values of 2500: the fit exists (the
// exact optimum of scripts/exact/lad_optimum.py passes through the median of
// the three observations that share their explaining values), with the
// progress lines counting on through every stage of the finish.
TEST(NearlyParallelColumns, TheFitIsReportedNotAnUnboundedSolution)
{
    Session run = regression("../descent/nearly_parallel.dat", "Y", "X1 X2 X3", false);
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_EQ(run.result.out.find("UNBOUNDED"), std::string::npos) << run.result.out;
    EXPECT_EQ(run.report.find("UNBOUNDED"), std::string::npos) << run.report;
    std::vector<std::string> progress =
        lines_with(run.result.out, "COMPUTED LINEAR PROGRAMMING TABLEAU ");
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i], "COMPUTED LINEAR PROGRAMMING TABLEAU " + std::to_string(1 + i));
    }
    EXPECT_EQ(lines_with(run.report, "           X2 ").at(0).substr(0, 27),
              "           X2  4.107143E+10");
    EXPECT_EQ(lines_with(run.report, "           X3 ").at(0).substr(0, 27),
              "           X3        0.0833");
    EXPECT_EQ(lines_with(run.report, "SUM OF ABSOLUTE RESIDUALS").at(0),
              "SUM OF ABSOLUTE RESIDUALS           =    77500.0000");
}

}  // namespace
