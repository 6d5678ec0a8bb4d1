// Whole regressions on the reference data sets against the figures R gives for
// them (tests/data/engine, written by scripts/r/engine_reference.R): the
// minimum, and where the optimum is unique the estimates, fitted values and
// residuals, the standard errors, t-values and probabilities.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lad/lad.h"
#include "lad/lad_test_support.h"

namespace {

using lad_test::Engine;
using lad_test::Expected;

constexpr Real ESTIMATE_TOLERANCE = 1e-6;     // relative, or absolute below 1
constexpr Real PROBABILITY_TOLERANCE = 1e-5;  // the continued fraction converges to 3E-7 relative

bool near(Real actual, Real expected, Real tolerance)
{
    return std::fabs(actual - expected) <= tolerance * std::max(1.0, std::fabs(expected));
}

struct Case {
    const char* name;
    // The main method alone ends at the minimum. On the full-size task its
    // cleaning of small entries stops it at a basis slightly above it, which
    // the finish corrects.
    bool main_method_exact;
};

const Case CASES[] = {{"stackloss", true}, {"stackloss_air", true}, {"missing", true},
                      {"collinear", true}, {"perfect", true},       {"full", false}};

// Data far from their origin or in small units (tests/data/scale, written by
// scripts/r/scale_reference.R): pairs of the same observations in another
// origin or other units. The main method alone cannot fit some of them.
const Case SCALE_CASES[] = {{"five", false}, {"centred", false}, {"shifted", false},
                            {"unit", false}, {"small", false},   {"big", false}};

std::string scale_data_path(const std::string& name)
{
    return std::string(KOVRAMEL_SOURCE_DIR) + "/tests/data/scale/" + name;
}

void check_case(const Case& c, bool finish,
                std::string (*data_path)(const std::string&) = lad_test::engine_data_path)
{
    SCOPED_TRACE(std::string(c.name) +
                 (finish ? " with the finish" : " with the main method alone"));
    Expected x = lad_test::read_expected(data_path(std::string(c.name) + ".expected"));
    ASSERT_TRUE(x.has("objective")) << "no expected figures";
    Engine e;
    ASSERT_TRUE(e.reserved);
    ASSERT_TRUE(lad_test::load_data_text(lad_test::read_text_file(data_path(x.words("data").at(0))),
                                         e.data));
    const std::vector<std::string>& model = x.words("model");
    ASSERT_TRUE(lad_test::set_model(e, model.at(0), {model.begin() + 1, model.end()}));
    ASSERT_EQ(e.data.observation_count, static_cast<int>(x.number("observations")));
    ASSERT_EQ(e.model().complete_count, static_cast<int>(x.number("complete")));

    ASSERT_EQ(lad_test::run_regression(e, finish), LpStatus::Ok);
    const LadResult& r = e.result();
    const int k = e.model().explaining_count;
    const int N = e.data.observation_count;

    const Real minimum = x.number("objective");
    if (!finish && !c.main_method_exact) {
        // Never below the minimum, and close to it.
        EXPECT_GE(r.sum_abs_residuals, minimum * (1 - 1e-12));
        EXPECT_LT(r.sum_abs_residuals, minimum * (1 + 1e-4));
        return;
    }
    EXPECT_TRUE(near(r.sum_abs_residuals, minimum, ESTIMATE_TOLERANCE))
        << r.sum_abs_residuals << " vs " << minimum;
    EXPECT_LT(r.lp_inaccuracy, 1e-6);

    std::vector<Real> medians = x.numbers("medians");
    for (int v = 1; v <= k + 1; ++v) EXPECT_DOUBLE_EQ(r.medians[v], medians.at(v - 1)) << v;
    EXPECT_EQ(r.determination_available, x.flag("determination_available"));
    if (r.determination_available) {
        EXPECT_TRUE(near(r.determination, x.number("determination"), ESTIMATE_TOLERANCE));
    }

    if (!x.flag("unique")) return;
    if (x.flag("coefficients_comparable")) {
        EXPECT_TRUE(near(r.intercept, x.number("intercept"), ESTIMATE_TOLERANCE))
            << r.intercept << " vs " << x.number("intercept");
        std::vector<Real> b = x.numbers("coefficients");
        for (int j = 1; j <= k; ++j) {
            EXPECT_TRUE(near(r.coefficients[j], b.at(j - 1), ESTIMATE_TOLERANCE))
                << "b" << j << " " << r.coefficients[j] << " vs " << b.at(j - 1);
        }
    }
    std::vector<Real> fitted = x.numbers("fitted");
    std::vector<Real> residuals = x.numbers("residuals");
    for (int i = 1; i <= N; ++i) {
        if (fitted.at(i - 1) == UNDEFINED_REAL) {
            EXPECT_EQ(r.predicted[i], UNDEFINED_REAL) << i;
            EXPECT_EQ(r.residuals[i], UNDEFINED_REAL) << i;
            continue;
        }
        EXPECT_TRUE(near(r.predicted[i], fitted.at(i - 1), ESTIMATE_TOLERANCE)) << i;
        EXPECT_TRUE(near(r.residuals[i], residuals.at(i - 1), ESTIMATE_TOLERANCE)) << i;
    }

    ASSERT_EQ(r.std_errors_available, x.flag("std_errors_available"));
    if (!r.std_errors_available) return;
    EXPECT_TRUE(near(r.residual_scale, x.number("residual_scale"), ESTIMATE_TOLERANCE))
        << r.residual_scale << " vs " << x.number("residual_scale");
    EXPECT_TRUE(near(r.intercept_std_error, x.number("intercept_std_error"), ESTIMATE_TOLERANCE));
    EXPECT_TRUE(near(r.intercept_t, x.number("intercept_t"), ESTIMATE_TOLERANCE));
    EXPECT_NEAR(r.intercept_prob, x.number("intercept_prob"), PROBABILITY_TOLERANCE);
    std::vector<Real> se = x.numbers("std_errors");
    std::vector<Real> t = x.numbers("t_values");
    std::vector<Real> p = x.numbers("probabilities");
    for (int j = 1; j <= k; ++j) {
        EXPECT_TRUE(near(r.std_errors[j], se.at(j - 1), ESTIMATE_TOLERANCE)) << j;
        EXPECT_TRUE(near(r.t_values[j], t.at(j - 1), ESTIMATE_TOLERANCE)) << j;
        EXPECT_NEAR(r.probabilities[j], p.at(j - 1), PROBABILITY_TOLERANCE) << j;
    }
}

TEST(EngineReference, MainMethodMatchesR)
{
    for (const Case& c : CASES) check_case(c, false);
}

TEST(EngineReference, WithTheFinishMatchesR)
{
    for (const Case& c : CASES) check_case(c, true);
}

TEST(EngineReference, FarFromTheOriginAndInSmallUnitsMatchesR)
{
    for (const Case& c : SCALE_CASES) check_case(c, true, scale_data_path);
}

// Whole regressions whose figures cannot all be had.
TEST(EngineDegenerate, AvailabilityOfTheResults)
{
    struct Degenerate {
        const char* why;
        const char* data;
        std::vector<std::string> explaining;
        bool relative;
        bool determination;
        bool std_errors;
    };
    const Degenerate cases[] = {
        {"a constant y", "X Y\n1 4\n2 4\n3 4\n5 4\n8 4\n", {"X"}, true, false, false},
        {"a y of zero", "X Y\n1 4\n2 0\n3 7\n5 6\n8 13\n9 11\n", {"X"}, false, true, true},
        {"a perfect fit", "X Y\n1 3\n2 5\n3 7\n4 9\n5 11\n6 13\n", {"X"}, true, true, false},
        {"identical explaining variables",
         "X W Y\n1 1 4\n2 2 3\n3 3 7\n5 5 6\n8 8 13\n9 9 11\n",
         {"X", "W"},
         true,
         true,
         false},
        {"too few non-zero residuals", "X Y\n1 4\n2 3\n3 7\n5 6\n", {"X"}, true, true, false},
    };
    for (const Degenerate& c : cases) {
        SCOPED_TRACE(c.why);
        Engine e;
        lad_test::load_data_text(c.data, e.data);
        lad_test::set_model(e, "Y", c.explaining);
        StdErrorsNote note = StdErrorsNote::None;
        ASSERT_EQ(lad_test::run_regression(e, true, &note), LpStatus::Ok);
        const LadResult& r = e.result();
        EXPECT_EQ(r.relative_available, c.relative);
        EXPECT_EQ(r.determination_available, c.determination);
        EXPECT_EQ(r.std_errors_available, c.std_errors);
        EXPECT_EQ(note == StdErrorsNote::NotEnoughObservations,
                  std::string(c.why) == "too few non-zero residuals");
    }
}

}  // namespace

namespace {

// A degenerate task (two observations all zero) that the finish once took for
// unbounded: the criteria of a column whose other half is basic were rounding
// of terms that are rounding themselves. R's rq gives 3/14 with the
// coefficients below.
TEST(EngineDegenerate, ATaskWithZeroObservationsHasItsFit)
{
    Engine e;
    ASSERT_TRUE(lad_test::load_data_text(
        "X1 X2 X3 Y\n6 1.5 9 0\n1 .25 -4.5 .5\n3.5 0 0 .75\n1 0 0 0\n0 0 0 0\n0 0 0 0\n", e.data));
    ASSERT_TRUE(lad_test::set_model(e, "Y", {"X1", "X2", "X3"}));
    ASSERT_EQ(lad_test::run_regression(e), LpStatus::Ok);
    const LadResult& r = e.result();
    EXPECT_NEAR(r.sum_abs_residuals, 3.0 / 14, 1e-15);
    EXPECT_NEAR(r.intercept, 0, 1e-15);
    EXPECT_NEAR(r.coefficients[1], 3.0 / 14, 1e-15);
    EXPECT_NEAR(r.coefficients[2], -5.0 / 14, 1e-15);
    EXPECT_NEAR(r.coefficients[3], -1.0 / 12, 1e-15);
}

}  // namespace
