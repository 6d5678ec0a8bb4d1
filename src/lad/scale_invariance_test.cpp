// The figures of a fit do not depend on where a variable's zero lies or on the
// units of the data: random data sets, the same observations shifted or
// rescaled (as decimal texts, so that only the point moves or digits are
// added), and the figures compared. A LAD task far from its origin always has
// its fit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lad/lad.h"
#include "lad/lad_test_support.h"

namespace {

using lad_test::Engine;

// Observations as integers in units of 10^-decimals.
struct DataSet {
    int k = 0;
    int decimals = 6;
    std::vector<std::vector<long long>> x;  // [observation][variable]
    std::vector<long long> y;
};

DataSet random_data_set(std::mt19937_64& random)
{
    DataSet d;
    d.k = std::uniform_int_distribution<int>(1, 3)(random);
    const int n = std::uniform_int_distribution<int>(8, 40)(random);
    std::uniform_int_distribution<long long> x_value(-5000000, 5000000);  // -5 .. 5
    std::student_t_distribution<double> error(3);
    std::vector<double> b(static_cast<std::size_t>(d.k));
    for (double& v : b) v = std::uniform_real_distribution<double>(-2, 2)(random);
    for (int i = 0; i < n; ++i) {
        std::vector<long long> row;
        double y = 1.5e6;
        for (int j = 0; j < d.k; ++j) {
            row.push_back(x_value(random));
            y += b[static_cast<std::size_t>(j)] * static_cast<double>(row.back());
        }
        y += 1e6 * error(random);
        d.x.push_back(row);
        d.y.push_back(std::llround(y));
    }
    return d;
}

// units * 10^-decimals as a decimal text; a negative count of decimals appends zeros.
std::string decimal_text(long long units, int decimals)
{
    std::string digits = std::to_string(units < 0 ? -units : units);
    std::string text;
    if (decimals <= 0) {
        text = digits + std::string(static_cast<std::size_t>(-decimals), '0');
    } else {
        if (digits.size() <= static_cast<std::size_t>(decimals)) {
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        }
        text = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals)) + "." +
               digits.substr(digits.size() - static_cast<std::size_t>(decimals));
    }
    return units < 0 ? "-" + text : text;
}

// The data file of the set with `shift` units added to variable `shifted`
// (0: none) and every value multiplied by 10^power.
std::string data_text(const DataSet& d, int shifted, long long shift, int power)
{
    std::string text;
    for (int j = 1; j <= d.k; ++j) text += "X" + std::to_string(j) + " ";
    text += "Y\n";
    for (std::size_t i = 0; i < d.y.size(); ++i) {
        for (int j = 1; j <= d.k; ++j) {
            long long v = d.x[i][static_cast<std::size_t>(j - 1)] + (j == shifted ? shift : 0);
            text += decimal_text(v, d.decimals - power) + " ";
        }
        text += decimal_text(d.y[i], d.decimals - power) + "\n";
    }
    return text;
}

long long spread_of(const DataSet& d, int variable)
{
    long long low = d.x[0][static_cast<std::size_t>(variable - 1)];
    long long high = low;
    for (const auto& row : d.x) {
        low = std::min(low, row[static_cast<std::size_t>(variable - 1)]);
        high = std::max(high, row[static_cast<std::size_t>(variable - 1)]);
    }
    return high - low;
}

struct Figures {
    LpStatus status = LpStatus::LevelFailure;  // until a solve sets it
    Real objective = 0;
    Real intercept = 0;
    std::vector<Real> coefficients, std_errors, t_values, probabilities;
    Real intercept_std_error = 0, intercept_t = 0, intercept_prob = 0;
    bool std_errors_available = false;
    Real residual_scale = 0;
    bool determination_available = false;
    Real determination = 0;
    LpFinishOutcome outcome = LpFinishOutcome::NotRun;
};

Figures fit(const std::string& text, int k)
{
    Figures f;
    Engine e;
    if (!e.reserved || !lad_test::load_data_text(text, e.data)) return f;
    std::vector<std::string> explaining;
    for (int j = 1; j <= k; ++j) explaining.push_back("X" + std::to_string(j));
    if (!lad_test::set_model(e, "Y", explaining)) return f;
    f.status = lad_test::run_regression(e);
    f.outcome = e.work.lad.finish->work.report.outcome;
    if (f.status != LpStatus::Ok) return f;
    const LadResult& r = e.result();
    f.objective = r.sum_abs_residuals;
    f.intercept = r.intercept;
    for (int j = 1; j <= k; ++j) {
        f.coefficients.push_back(r.coefficients[j]);
        f.std_errors.push_back(r.std_errors[j]);
        f.t_values.push_back(r.t_values[j]);
        f.probabilities.push_back(r.probabilities[j]);
    }
    f.intercept_std_error = r.intercept_std_error;
    f.intercept_t = r.intercept_t;
    f.intercept_prob = r.intercept_prob;
    f.std_errors_available = r.std_errors_available;
    f.residual_scale = r.residual_scale;
    f.determination_available = r.determination_available;
    f.determination = r.determination;
    return f;
}

// Far below what the reports show (four decimals), far above the rounding of
// data that lie 1E7 spreads from their origin.
constexpr Real SAME = 1e-6;

void expect_same(Real actual, Real expected, const char* what)
{
    EXPECT_NEAR(actual, expected, SAME * std::max(std::fabs(expected), 1e-3)) << what;
}

// The slopes with their errors, t-values and probabilities, and the determination.
void expect_same_slopes_and_fit(const Figures& f, const Figures& base, int k)
{
    for (int j = 0; j < k; ++j) {
        expect_same(f.coefficients[j], base.coefficients[j], "coefficient");
        expect_same(f.std_errors[j], base.std_errors[j], "standard error");
        expect_same(f.t_values[j], base.t_values[j], "t-value");
        expect_same(f.probabilities[j], base.probabilities[j], "probability");
    }
    ASSERT_EQ(f.determination_available, base.determination_available);
    expect_same(f.determination, base.determination, "determination");
}

TEST(ScaleInvariance, ShiftingAnExplainingVariableLeavesTheInferenceAlone)
{
    std::mt19937_64 random(20261223);
    for (int set = 0; set < 24; ++set) {
        const DataSet d = random_data_set(random);
        const Figures base = fit(data_text(d, 0, 0, 0), d.k);
        ASSERT_EQ(base.status, LpStatus::Ok) << "set " << set;
        ASSERT_TRUE(base.std_errors_available) << "set " << set;
        const int shifted = 1 + set % d.k;
        for (long long spreads : {1000LL, 100000LL, 10000000LL}) {
            SCOPED_TRACE("set " + std::to_string(set) + ", X" + std::to_string(shifted) +
                         " shifted by " + std::to_string(spreads) + " spreads");
            const Figures f = fit(data_text(d, shifted, spreads * spread_of(d, shifted), 0), d.k);
            ASSERT_EQ(f.status, LpStatus::Ok);
            expect_same(f.objective, base.objective, "sum of absolute residuals");
            ASSERT_TRUE(f.std_errors_available);
            expect_same(f.residual_scale, base.residual_scale, "residual scale");
            expect_same_slopes_and_fit(f, base, d.k);
        }
    }
}

TEST(ScaleInvariance, TheUnitsLeaveTheTValuesAndTheDeterminationAlone)
{
    std::mt19937_64 random(19951010);
    for (int set = 0; set < 24; ++set) {
        const DataSet d = random_data_set(random);
        const Figures base = fit(data_text(d, 0, 0, 0), d.k);
        ASSERT_EQ(base.status, LpStatus::Ok) << "set " << set;
        ASSERT_TRUE(base.std_errors_available) << "set " << set;
        for (int power : {-6, -3, 3, 6}) {
            SCOPED_TRACE("set " + std::to_string(set) + ", units 1E" + std::to_string(power));
            const Real unit = std::pow(10.0, power);
            const Figures f = fit(data_text(d, 0, 0, power), d.k);
            ASSERT_EQ(f.status, LpStatus::Ok);
            expect_same(f.objective / unit, base.objective, "sum of absolute residuals");
            ASSERT_TRUE(f.std_errors_available);
            expect_same(f.intercept_t, base.intercept_t, "t-value of the intercept");
            expect_same(f.intercept_prob, base.intercept_prob, "probability of the intercept");
            expect_same(f.intercept_std_error / unit, base.intercept_std_error,
                        "standard error of the intercept");
            expect_same(f.residual_scale / unit, base.residual_scale, "residual scale");
            expect_same_slopes_and_fit(f, base, d.k);
        }
    }
}

// X about 1E7 plus or minus 0.1: the original task is so ill-conditioned that
// the simplex loop alone ends "unbounded" or short of the minimum on most
// samples. Every sample gets the fit of its copy with 1E7 subtracted from X.
TEST(ScaleInvariance, FarFromTheOriginEveryTaskHasItsFit)
{
    std::mt19937_64 random(7);
    int wrong_without_finish = 0;
    for (int set = 0; set < 30; ++set) {
        DataSet d;
        d.k = 1;
        d.decimals = 4;
        const int n = std::uniform_int_distribution<int>(5, 30)(random);
        for (int i = 0; i < n; ++i) {
            d.x.push_back({std::uniform_int_distribution<long long>(-1000, 1000)(random)});
            d.y.push_back(std::uniform_int_distribution<long long>(0, 100000)(random));
        }
        SCOPED_TRACE("set " + std::to_string(set));
        const Figures centred = fit(data_text(d, 0, 0, 0), 1);
        ASSERT_EQ(centred.status, LpStatus::Ok);
        const std::string far = data_text(d, 1, 10000000LL * 10000, 0);
        {
            Engine e;
            ASSERT_TRUE(lad_test::load_data_text(far, e.data));
            ASSERT_TRUE(lad_test::set_model(e, "Y", {"X1"}));
            if (lad_test::run_regression(e, false) != LpStatus::Ok ||
                e.result().sum_abs_residuals > centred.objective * (1 + 1e-7)) {
                ++wrong_without_finish;
            }
        }
        const Figures f = fit(far, 1);
        ASSERT_EQ(f.status, LpStatus::Ok);
        EXPECT_NEAR(f.objective, centred.objective, 1e-7 * centred.objective);
        EXPECT_NE(f.outcome, LpFinishOutcome::GaveUp);
    }
    // The samples do reach the fault: the simplex loop alone ends
    // "unbounded" or short of the minimum on most of them.
    EXPECT_GE(wrong_without_finish, 15);
}

// X1 = X2 + 1E8 exactly in the data: X1 is the intercept and X2 together, and
// the fit is that of X2 alone. Stored in binary the two differ by rounding;
// a fit that used that rounding would pass through every observation with
// coefficients of 1E8 and more.
TEST(ScaleInvariance, AVariableThatIsAnotherOneMovedAddsNothing)
{
    std::mt19937_64 random(1995);
    for (int set = 0; set < 8; ++set) {
        SCOPED_TRACE("set " + std::to_string(set));
        DataSet d = random_data_set(random);
        DataSet alone = d;
        alone.k = 1;
        for (auto& row : alone.x) row.resize(1);
        d.k = 2;
        for (auto& row : d.x) row = {row[0] + 100000000LL * 1000000, row[0]};
        const Figures one = fit(data_text(alone, 0, 0, 0), 1);
        const Figures both = fit(data_text(d, 0, 0, 0), 2);
        ASSERT_EQ(one.status, LpStatus::Ok);
        ASSERT_EQ(both.status, LpStatus::Ok);
        EXPECT_NEAR(both.objective, one.objective, 1e-7 * one.objective);
        EXPECT_LT(std::fabs(both.coefficients[1]), 100);
        EXPECT_FALSE(both.std_errors_available);  // the cross products are singular
    }
}

}  // namespace

namespace {

// The least sum of absolute residuals of y on an intercept and the columns of
// x. An optimum passes through as many observations as its model has
// independent columns: every subset of the columns (with the intercept as
// column 0) and every exact fit of that many observations is tried, in long
// double, so that a design short of full rank has its optimum too.
long double least_sum_of_residuals(const std::vector<std::vector<long double>>& rows)
{
    const int n = static_cast<int>(rows.size());
    const int p = static_cast<int>(rows[0].size());  // k columns, y last: intercept + k parameters
    auto value = [&](int i, int c) -> long double {
        return c == 0 ? 1.0L : rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(c - 1)];
    };
    auto y = [&](int i) {
        return rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(p - 1)];
    };
    long double best = 0;
    for (int i = 0; i < n; ++i) best += std::fabs(y(i));  // no column at all
    for (int mask = 1; mask < (1 << p); ++mask) {
        std::vector<int> cols;
        for (int c = 0; c < p; ++c) {
            if (mask & (1 << c)) cols.push_back(c);
        }
        const int q = static_cast<int>(cols.size());
        if (q > n) continue;
        std::vector<int> pick(static_cast<std::size_t>(q));
        for (int i = 0; i < q; ++i) pick[static_cast<std::size_t>(i)] = i;
        for (;;) {
            std::vector<std::vector<long double>> a(
                static_cast<std::size_t>(q),
                std::vector<long double>(static_cast<std::size_t>(q + 1)));
            for (int r = 0; r < q; ++r) {
                const int i = pick[static_cast<std::size_t>(r)];
                for (int c = 0; c < q; ++c) a[r][c] = value(i, cols[static_cast<std::size_t>(c)]);
                a[r][q] = y(i);
            }
            bool singular = false;
            for (int c = 0; c < q; ++c) {
                int piv = c;
                for (int r = c + 1; r < q; ++r) {
                    if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
                }
                if (a[piv][c] == 0) {
                    singular = true;
                    break;
                }
                std::swap(a[c], a[piv]);
                for (int r = 0; r < q; ++r) {
                    if (r == c) continue;
                    const long double f = a[r][c] / a[c][c];
                    for (int j = c; j <= q; ++j) a[r][j] -= f * a[c][j];
                }
            }
            if (!singular) {
                long double sum = 0;
                for (int i = 0; i < n; ++i) {
                    long double fitted = 0;
                    for (int c = 0; c < q; ++c) {
                        fitted += a[c][q] / a[c][c] * value(i, cols[static_cast<std::size_t>(c)]);
                    }
                    sum += std::fabs(y(i) - fitted);
                }
                if (sum < best) best = sum;
            }
            int i = q - 1;
            while (i >= 0 && pick[static_cast<std::size_t>(i)] == n - q + i) --i;
            if (i < 0) break;
            ++pick[static_cast<std::size_t>(i)];
            for (int j = i + 1; j < q; ++j) {
                pick[static_cast<std::size_t>(j)] = pick[static_cast<std::size_t>(j - 1)] + 1;
            }
        }
    }
    return best;
}

}  // namespace

// Columns that mix values of 5750 or 1E7 with values of about 1E-6, y about
// 1E-6: two columns differ only in a small value, a direction that lies
// below the finish's pivot tolerance even in the conditioned form. The task
// has its fit all the same, with the least sum of absolute residuals.
TEST(ScaleInvariance, SmallDirectionsBesideLargeValuesStillHaveTheirFit)
{
    struct Case {
        const char* name;
        std::vector<std::vector<long double>> rows;  // x1 x2 x3 y
    };
    const std::vector<Case> cases = {
        {"5750 and 1E-6",
         {{0, 0, 0.0000035L, 0.00000075L},
          {0.000015L, 5750, 5750, 0},
          {0, 0, 0, 0},
          {0, 0, 0, 0},
          {0, 0, 0, 0},
          {0, 0, 0, 0}}},
        {"1E7 and 1E-6",
         {{0, 0, 0.0000021L, 0.0000013L},
          {0.000011L, 10000000, 10000000, 0.000002L},
          {0, 0, 0, 0},
          {0, 0, 0, 0.000001L},
          {0, 0, 0, 0},
          {0, 0, 0, 0},
          {0, 0, 0, 0}}},
        {"5750, a residual left",
         {{0, 0, 0.0000035L, 0.0000075L},
          {0.000015L, 5750, 5750, 0.000001L},
          {0, 0, 0, 0},
          {0.000002L, 0, 0, 0.000003L},
          {0, 0, 0, 0},
          {0, 0, 0, 0}}},
    };
    const char* texts[] = {
        "X1 X2 X3 Y\n0 0 0.0000035 0.00000075\n0.000015 5750 5750 0\n0 0 0 0\n0 0 0 0\n"
        "0 0 0 0\n0 0 0 0\n",
        "X1 X2 X3 Y\n0 0 0.0000021 0.0000013\n0.000011 10000000 10000000 0.000002\n0 0 0 0\n"
        "0 0 0 0.000001\n0 0 0 0\n0 0 0 0\n0 0 0 0\n",
        "X1 X2 X3 Y\n0 0 0.0000035 0.0000075\n0.000015 5750 5750 0.000001\n0 0 0 0\n"
        "0.000002 0 0 0.000003\n0 0 0 0\n0 0 0 0\n",
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].name);
        const long double least = least_sum_of_residuals(cases[c].rows);
        const Figures f = fit(texts[c], 3);
        ASSERT_EQ(f.status, LpStatus::Ok);
        EXPECT_NEAR(static_cast<double>(f.objective), static_cast<double>(least), 1e-9);
    }
}
