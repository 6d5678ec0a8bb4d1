// Every figure of a regression against its exact value (tests/data/digits,
// written by scripts/exact/digits_reference.py in rational arithmetic): data
// near 1E9, values near 1E25 and 1E-20, and the stack loss data in units of
// 1E-6. The residuals are 0 exactly for the observations the fit passes
// through and for no other; the sum is never below the optimum; the accuracy
// warning and the relative residuals do not depend on the units.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lad/lad.h"
#include "lad/lad_test_support.h"

namespace {

using lad_test::Engine;
using lad_test::Expected;

constexpr Real DOUBLE_ROUNDING = 2.220446049250313e-16;

std::string digits_path(const std::string& name)
{
    return std::string(KOVRAMEL_SOURCE_DIR) + "/tests/data/digits/" + name;
}

bool near(Real actual, Real expected, Real tolerance)
{
    return std::fabs(actual - expected) <= tolerance * std::max(1.0, std::fabs(expected));
}

// Loads and fits the data set of `name`.expected; false when it cannot.
bool fit_case(const std::string& name, Engine& e, Expected& x)
{
    x = lad_test::read_expected(digits_path(name + ".expected"));
    if (!x.has("objective") || !e.reserved) return false;
    if (!lad_test::load_data_text(lad_test::read_text_file(digits_path(x.words("data").at(0))),
                                  e.data)) {
        return false;
    }
    const std::vector<std::string>& model = x.words("model");
    if (!lad_test::set_model(e, model.at(0), {model.begin() + 1, model.end()})) return false;
    return lad_test::run_regression(e) == LpStatus::Ok;
}

// |y| + |a| + sum |b x| of observation i: what its residual is computed from.
Real terms_of(Engine& e, int i)
{
    const ModelSpec& m = e.model();
    const LadResult& r = e.result();
    const int k = m.explaining_count;
    Real terms = std::fabs(data_value(e.data, m.used_variables[k + 1], i)) + std::fabs(r.intercept);
    for (int j = 1; j <= k; ++j) {
        terms += std::fabs(data_value(e.data, m.used_variables[j], i) * r.coefficients[j]);
    }
    return terms;
}

TEST(DigitsReference, EveryFigureIsTheExactOne)
{
    // Near 1E9 each residual carries the rounding of terms near 2E10, about
    // 5E-6: the figures made from the residuals agree to about that.
    const struct {
        const char* name;
        Real tolerance;
    } cases[] = {{"s366", 1e-5}, {"tiny", 1e-9}, {"micro", 1e-9}};
    for (const auto& c : cases) {
        const char* name = c.name;
        const Real tolerance = c.tolerance;
        SCOPED_TRACE(name);
        Engine e;
        Expected x;
        ASSERT_TRUE(fit_case(name, e, x));
        const LadResult& r = e.result();
        const int k = e.model().explaining_count;
        const int n = e.data.observation_count;

        // The estimates of the unique optimum.
        EXPECT_TRUE(near(r.intercept, x.number("intercept"), 1e-12)) << r.intercept;
        const std::vector<Real> b = x.numbers("coefficients");
        for (int j = 1; j <= k; ++j) {
            EXPECT_NEAR(r.coefficients[j], b.at(j - 1), 1e-12 * std::fabs(b.at(j - 1))) << j;
        }

        // Zero exactly where the fit passes, the rounding of the terms elsewhere.
        const std::vector<Real> residuals = x.numbers("residuals");
        const std::vector<Real> fitted = x.numbers("fitted");
        const std::vector<Real> on_fit = x.numbers("on_fit");
        Real exact_sum = 0;
        for (int i = 1; i <= n; ++i) {
            SCOPED_TRACE("observation " + std::to_string(i));
            const Real exact = residuals.at(i - 1);
            exact_sum += std::fabs(exact);
            EXPECT_EQ(r.on_fit[i], on_fit.at(i - 1));
            if (on_fit.at(i - 1) != 0) {
                EXPECT_EQ(r.residuals[i], 0.0);
                EXPECT_EQ(r.predicted[i], data_value(e.data, e.model().used_variables[k + 1], i));
                continue;
            }
            EXPECT_NE(r.residuals[i], 0.0);
            const Real rounding = 64 * DOUBLE_ROUNDING * terms_of(e, i);
            EXPECT_NEAR(r.residuals[i], exact, rounding);
            EXPECT_NEAR(r.predicted[i], fitted.at(i - 1), rounding);
        }
        const Real optimum = x.number("objective");
        EXPECT_NEAR(r.sum_abs_residuals, optimum, 1e-12 * exact_sum + 1e-5 * optimum);

        EXPECT_TRUE(near(r.determination, x.number("determination"), tolerance));
        ASSERT_TRUE(r.relative_available);
        EXPECT_TRUE(near(r.mean_abs_relative, x.number("mean_abs_relative"), tolerance));
        // Accurate solutions, whatever their size: no warning.
        EXPECT_FALSE(lp_solution_inaccurate(r.lp_inaccuracy, r.lp_solution_size))
            << r.lp_inaccuracy << " of " << r.lp_solution_size;

        ASSERT_EQ(r.std_errors_available, x.flag("std_errors_available"));
        if (!r.std_errors_available) continue;
        const Real scale = x.number("residual_scale");
        EXPECT_NEAR(r.residual_scale, scale, tolerance * scale) << r.residual_scale;
        const Real intercept_se = x.number("intercept_std_error");
        EXPECT_NEAR(r.intercept_std_error, intercept_se, tolerance * intercept_se);
        EXPECT_TRUE(near(r.intercept_t, x.number("intercept_t"), tolerance));
        EXPECT_NEAR(r.intercept_prob, x.number("intercept_prob"), 1e-5);
        const std::vector<Real> se = x.numbers("std_errors");
        const std::vector<Real> t = x.numbers("t_values");
        const std::vector<Real> p = x.numbers("probabilities");
        for (int j = 1; j <= k; ++j) {
            EXPECT_NEAR(r.std_errors[j], se.at(j - 1), tolerance * se.at(j - 1)) << j;
            EXPECT_TRUE(near(r.t_values[j], t.at(j - 1), tolerance)) << j;
            EXPECT_NEAR(r.probabilities[j], p.at(j - 1), 1e-5) << j;
        }
    }
}

// Near 1E9 observation 23 lies 0.000157 off the fit: its residual is kept,
// and the sum of the absolute residuals is not below the optimum.
TEST(DigitsReference, AnObservationCloseToTheFitKeepsItsResidual)
{
    Engine e;
    Expected x;
    ASSERT_TRUE(fit_case("s366", e, x));
    const LadResult& r = e.result();
    EXPECT_EQ(r.on_fit[23], 0);
    EXPECT_NEAR(r.residuals[23], x.numbers("residuals").at(22), 1e-5);
    EXPECT_GT(r.residuals[23], 0.00015);
    int zeros = 0;
    for (int i = 1; i <= e.data.observation_count; ++i) zeros += r.residuals[i] == 0 ? 1 : 0;
    EXPECT_EQ(zeros, e.model().explaining_count + 1);
    // Printed with four decimals, the sum is the optimum's 70.0765.
    EXPECT_GE(r.sum_abs_residuals, 70.07645);
    EXPECT_LT(r.sum_abs_residuals, 70.07655);
}

// The warning goes by the distance relative to the size of the basic
// solution: near 1E25 an accurate solution at a distance far above 1 has
// none; in units of 1E-6 a solution wrong in every digit, at a distance far
// below 1, has it.
TEST(DigitsReference, TheAccuracyWarningMeansTheSameAtEveryScale)
{
    Engine tiny;
    Expected x;
    ASSERT_TRUE(fit_case("tiny", tiny, x));
    EXPECT_GT(tiny.result().lp_inaccuracy, 1.0);
    EXPECT_LT(tiny.result().lp_inaccuracy, 1e-12 * tiny.result().lp_solution_size);
    EXPECT_FALSE(
        lp_solution_inaccurate(tiny.result().lp_inaccuracy, tiny.result().lp_solution_size));

    // The stack loss in units of 1E-6 (the slopes too, so that the whole
    // basic solution is small): every basic value tripled, a distance far
    // below 1, is wrong in every digit.
    Engine micro;
    std::string text;
    for (const std::string& line :
         kv_test::lines_of(lad_test::read_text_file(lad_test::engine_data_path("stackloss.dat")))) {
        const std::size_t blank = line.rfind(' ');
        if (line.empty() || line[0] == '!' || blank == std::string::npos ||
            line.rfind("AIRFLOW", 0) == 0) {
            text += line + "\n";
            continue;
        }
        const std::string y = line.substr(blank + 1);
        text += line.substr(0, blank + 1) + "0." + std::string(6 - y.size(), '0') + y + "\n";
    }
    ASSERT_TRUE(lad_test::load_data_text(text, micro.data));
    ASSERT_TRUE(lad_test::set_model(micro, "STACKLOSS", {"AIRFLOW", "WATERTEMP", "ACIDCONC"}));
    ASSERT_EQ(lad_test::run_regression(micro), LpStatus::Ok);
    LadResult& r = micro.result();
    EXPECT_NEAR(r.intercept, -39.689855072463757e-6, 1e-15);
    EXPECT_LT(r.lp_solution_size, 1e-3);
    EXPECT_FALSE(lp_solution_inaccurate(r.lp_inaccuracy, r.lp_solution_size));
    LpTableau& t = micro.tableau();
    for (int i = 1; i <= t.row_count; ++i) t.rhs[i] *= 3;
    check_lp_accuracy(t, micro.work.lad.snapshot, micro.lad(), r);
    EXPECT_LT(r.lp_inaccuracy, 1e-3);
    EXPECT_TRUE(lp_solution_inaccurate(r.lp_inaccuracy, r.lp_solution_size))
        << r.lp_inaccuracy << " of " << r.lp_solution_size;

    // Data of ordinary size: the warning from a distance of 1 on, as always.
    Engine stack;
    ASSERT_TRUE(lad_test::load_data_text(
        lad_test::read_text_file(lad_test::engine_data_path("stackloss.dat")), stack.data));
    ASSERT_TRUE(lad_test::set_model(stack, "STACKLOSS", {"AIRFLOW", "WATERTEMP", "ACIDCONC"}));
    ASSERT_EQ(lad_test::run_regression(stack), LpStatus::Ok);
    const Real size = stack.result().lp_solution_size;
    EXPECT_GT(size, 1.0);
    EXPECT_LT(size, ORDINARY_SOLUTION_SIZE);
    EXPECT_FALSE(lp_solution_inaccurate(0.9999999, size));
    EXPECT_TRUE(lp_solution_inaccurate(1.0, size));
}

// The stack loss data in units of 1 and of 1E-6 give the same relative
// residuals and the same inference.
TEST(DigitsReference, RelativeFiguresDoNotDependOnTheUnits)
{
    Engine micro;
    Expected x;
    ASSERT_TRUE(fit_case("micro", micro, x));
    Engine stack;
    ASSERT_TRUE(lad_test::load_data_text(
        lad_test::read_text_file(lad_test::engine_data_path("stackloss.dat")), stack.data));
    ASSERT_TRUE(lad_test::set_model(stack, "STACKLOSS", {"AIRFLOW", "WATERTEMP", "ACIDCONC"}));
    ASSERT_EQ(lad_test::run_regression(stack), LpStatus::Ok);
    const LadResult& a = stack.result();
    const LadResult& b = micro.result();
    ASSERT_TRUE(a.relative_available);
    ASSERT_TRUE(b.relative_available);
    EXPECT_NEAR(b.mean_abs_relative, a.mean_abs_relative, 1e-12);
    EXPECT_NEAR(b.relative_floor, a.relative_floor * 1e-6, 1e-20);
    EXPECT_NEAR(b.determination, a.determination, 1e-12);
    for (int i = 1; i <= stack.data.observation_count; ++i) {
        EXPECT_EQ(b.on_fit[i], a.on_fit[i]) << i;
        EXPECT_NEAR(b.residuals[i], a.residuals[i] * 1e-6, 1e-17) << i;
    }
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(b.t_values[j], a.t_values[j], 1e-9) << j;
}

}  // namespace
