// The ranges of the estimates over all the best fits, against the exact
// ranges of tests/data/ranges (written in rational arithmetic by
// scripts/exact/fit_ranges.py), the uniqueness R's duals show for the
// reference data sets, collinear variables and other origins and units.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lad/results/fit_ranges.h"
#include "lad/lad.h"
#include "lad/lad_test_support.h"

namespace {

using lad_test::Engine;
using lad_test::Expected;

constexpr Real RANGE_TOLERANCE = 1e-9;  // relative, or absolute below 1
constexpr Real INF = std::numeric_limits<Real>::infinity();

bool near(Real actual, Real expected)
{
    return std::fabs(actual - expected) <= RANGE_TOLERANCE * std::max(1.0, std::fabs(expected));
}

std::string source_path(const std::string& relative)
{
    return std::string(KOVRAMEL_SOURCE_DIR) + "/" + relative;
}

// Loads a data file and regresses `dependent` on `explaining` (all other
// variables when empty).
void regress(Engine& e, const std::string& path, const std::string& dependent,
             std::vector<std::string> explaining = {})
{
    ASSERT_TRUE(e.reserved);
    ASSERT_TRUE(lad_test::load_data_text(lad_test::read_text_file(path), e.data)) << path;
    if (explaining.empty()) {
        for (int v = 1; v <= e.data.variable_count; ++v) {
            if (e.data.names[v] != dependent) explaining.push_back(e.data.names[v]);
        }
    }
    ASSERT_TRUE(lad_test::set_model(e, dependent, explaining));
    ASSERT_EQ(lad_test::run_regression(e), LpStatus::Ok);
}

Real estimate(const LadResult& r, int j) { return j == 0 ? r.intercept : r.coefficients[j]; }

struct ExactCase {
    const char* name;
    // The optimal tableau has a zero criterion or a coefficient without a
    // basic column, so that the face is searched.
    bool searched;
};

const ExactCase EXACT_CASES[] = {
    {"square", true},     // a line through four points of a square
    {"even", true},       // six observations on one variable
    {"ties", true},       // integer data with ties
    {"ties3", true},      // ... three variables, ranges with denominators 11, 19, 24 and 44
    {"degen", true},      // a unique fit through three observations on a line: degenerate
    {"perfect", true},    // five observations on a line
    {"stackair", false},  // the stack loss on the air flow: degenerate, unique
    {"decimals", true},   // unique: a zero criterion whose face is a point
    {"line", false},      // seven observations on a line as far as decimal fractions allow
    {"wild", true},       // values near 1E7 and 1E-6 in a column: other fits only nearly as good
};

TEST(FitRanges, ExactRangesOverAllTheBestFits)
{
    for (const ExactCase& c : EXACT_CASES) {
        SCOPED_TRACE(c.name);
        const std::string stem = source_path(std::string("tests/data/ranges/") + c.name);
        const Expected x = lad_test::read_expected(stem + ".expected");
        ASSERT_TRUE(x.has("unique"));
        Engine e;
        regress(e, stem + ".dat", "Y");
        const LadResult& r = e.result();
        const int k = e.model().explaining_count;
        EXPECT_TRUE(near(r.sum_abs_residuals, x.number("objective")));
        EXPECT_EQ(r.fit_unique, x.flag("unique"));
        EXPECT_EQ(e.lad().ranges->searched, c.searched);
        // Every "range NAME LOW HIGH" line, in the order of the estimates.
        std::vector<std::vector<std::string>> lines;
        std::istringstream in(lad_test::read_text_file(stem + ".expected"));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string key, name, low, high;
            if (words >> key >> name >> low >> high && key == "range") {
                lines.push_back({name, low, high});
            }
        }
        ASSERT_EQ(static_cast<int>(lines.size()), k + 1);
        for (int j = 0; j <= k; ++j) {
            SCOPED_TRACE(lines[j][0]);
            const Real low = std::strtod(lines[j][1].c_str(), nullptr);
            const Real high = std::strtod(lines[j][2].c_str(), nullptr);
            EXPECT_TRUE(near(r.range_low[j], low)) << r.range_low[j] << " vs " << low;
            EXPECT_TRUE(near(r.range_high[j], high)) << r.range_high[j] << " vs " << high;
            // The corner reached is reported, and lies in its range.
            EXPECT_LE(r.range_low[j], estimate(r, j));
            EXPECT_GE(r.range_high[j], estimate(r, j));
            if (r.fit_unique) {
                EXPECT_EQ(r.range_low[j], estimate(r, j));
                EXPECT_EQ(r.range_high[j], estimate(r, j));
            }
        }
    }
}

TEST(FitRanges, TheReportedFitStaysTheCornerReached)
{
    // The search walks the face on its own copy: the estimates, residuals and
    // every figure after it are those of the simplex's corner.
    Engine e;
    regress(e, source_path("tests/data/ranges/ties3.dat"), "Y");
    LadResult& r = e.result();
    const int k = e.model().explaining_count;
    ASSERT_FALSE(r.fit_unique);
    const Real intercept = r.intercept;
    std::vector<Real> coefficients(r.coefficients + 1, r.coefficients + k + 1);
    std::vector<Real> residuals(r.residuals + 1, r.residuals + e.data.observation_count + 1);
    const int basis_first = e.tableau().basis[1];
    const Real sum = r.sum_abs_residuals;
    const Real scale = r.residual_scale;
    compute_fit_ranges(e.data, e.lad());
    EXPECT_FALSE(r.fit_unique);
    EXPECT_GT(e.lad().ranges->pivots, 0);
    EXPECT_EQ(r.intercept, intercept);
    for (int j = 1; j <= k; ++j) EXPECT_EQ(r.coefficients[j], coefficients[j - 1]);
    for (int i = 1; i <= e.data.observation_count; ++i) EXPECT_EQ(r.residuals[i], residuals[i - 1]);
    EXPECT_EQ(e.tableau().basis[1], basis_first);
    EXPECT_EQ(r.sum_abs_residuals, sum);
    EXPECT_EQ(r.residual_scale, scale);
}

TEST(FitRanges, PairsAroundAPlaneFillAFaceOfFullDimension)
{
    // 40 pairs of observations, Y = X1 + X2 + X3 - 1 and + 1 at the same
    // explaining values: every fit between the two of each pair has the sum
    // 80, a face symmetric about the plane, so each range is too.
    Engine e;
    regress(e, source_path("tests/data/ranges/fullties.dat"), "Y");
    const LadResult& r = e.result();
    ASSERT_EQ(e.model().explaining_count, 19);
    EXPECT_DOUBLE_EQ(r.sum_abs_residuals, 80);
    ASSERT_FALSE(r.fit_unique);
    for (int j = 0; j <= 19; ++j) {
        SCOPED_TRACE(j);
        const Real plane = j >= 1 && j <= 3 ? 1 : 0;
        EXPECT_GT(r.range_high[j] - r.range_low[j], 0.5);
        EXPECT_NEAR(r.range_low[j] + r.range_high[j], 2 * plane, 1e-9);
    }
}

TEST(FitRanges, CollinearVariablesTakeAnyValue)
{
    // X3 = X1 + X2: along (X1, X2, X3) = (1, 1, -1) every fit is the same,
    // so those three are free; the intercept is not (its fit on X1 and X2 is unique).
    Engine e;
    regress(e, lad_test::engine_data_path("collinear.dat"), "Y", {"X1", "X2", "X3"});
    const LadResult& r = e.result();
    ASSERT_FALSE(r.fit_unique);
    EXPECT_EQ(r.range_low[0], r.intercept);
    EXPECT_EQ(r.range_high[0], r.intercept);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(r.range_low[j], -INF) << j;
        EXPECT_EQ(r.range_high[j], INF) << j;
    }
}

// A data set in other units and another origin has the same face: the
// coefficients' ranges scale with the units, uniqueness does not change.
struct Transform {
    const char* name;
    Real x_factor;
    Real x_shift;
    Real y_factor;
    Real y_shift;
};

const Transform TRANSFORMS[] = {
    {"as read", 1, 0, 1, 0},
    {"x far from its origin", 1, 1e6, 1, 0},
    {"small units of x", 1e-5, 0, 1, 0},
    {"large units of y", 1, 0, 1e7, 0},
    {"all at once", 1e4, -3e5, 1e-4, 250},
};

TEST(FitRanges, RangesFollowTheUnitsAndOriginOfTheData)
{
    const char* sets[] = {"square", "even", "ties", "stackair", "degen"};
    for (const char* set : sets) {
        const std::string path = source_path(std::string("tests/data/ranges/") + set + ".dat");
        Engine plain;
        regress(plain, path, "Y");
        const LadResult& p = plain.result();
        const int k = plain.model().explaining_count;
        for (const Transform& t : TRANSFORMS) {
            SCOPED_TRACE(std::string(set) + ", " + t.name);
            Engine e;
            regress(e, path, "Y");
            DataMatrix& d = e.data;
            const int y = e.model().used_variables[k + 1];
            for (int i = 1; i <= d.observation_count; ++i) {
                for (int j = 1; j <= k; ++j) {
                    Real& v = data_value(d, e.model().used_variables[j], i);
                    v = v * t.x_factor + t.x_shift;
                }
                data_value(d, y, i) = data_value(d, y, i) * t.y_factor + t.y_shift;
            }
            ASSERT_EQ(lad_test::run_regression(e), LpStatus::Ok);
            const LadResult& r = e.result();
            ASSERT_EQ(r.fit_unique, p.fit_unique);
            const Real unit = t.y_factor / t.x_factor;
            for (int j = 1; j <= k; ++j) {
                const Real tolerance = 1e-7 * std::fabs(unit) * (1 + std::fabs(p.range_high[j]));
                EXPECT_NEAR(r.range_low[j], p.range_low[j] * unit, tolerance) << j;
                EXPECT_NEAR(r.range_high[j], p.range_high[j] * unit, tolerance) << j;
            }
        }
    }
}

TEST(FitRanges, ReferenceFitsWithUniqueDualsAreUnique)
{
    // R's duals of these fits lie strictly inside (-1, 1) on exactly k + 1
    // observations (scripts/r/engine_reference.R): the fit is unique.
    const char* references[] = {
        "engine/stackloss",
        "engine/missing",
        "engine/perfect",
        "engine/full",
        "finish/air_ozone",
        "finish/full_size",
        "finish/longley_employed",
        "finish/longley_gnp",
        "finish/savings_dpi",
        "finish/savings_sr",
        "finish/stack_loss",
        "finish/state_area",
        "finish/state_income",
        "finish/state_population",
        "finish/unit_five",
        "finish/unit_size",
        "scale/big",
        "scale/centred",
        "scale/five",
        "scale/shifted",
        "scale/small",
        "scale/unit",
    };
    for (const char* reference : references) {
        SCOPED_TRACE(reference);
        const std::string stem = source_path(std::string("tests/data/") + reference);
        const Expected x = lad_test::read_expected(stem + ".expected");
        ASSERT_TRUE(x.flag("unique"));
        const std::string folder = stem.substr(0, stem.rfind('/') + 1);
        // The reader keeps names in upper case.
        std::vector<std::string> model = x.words("model");
        for (std::string& name : model) {
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        Engine e;
        regress(e, folder + x.words("data").at(0), model.at(0), {model.begin() + 1, model.end()});
        EXPECT_TRUE(e.result().fit_unique);
    }
}

// The fit through the observations `rows` of a design of p columns (x[i][0]
// = 1), by elimination in long double; false when the rows are dependent.
bool fit_through(const std::vector<std::vector<long double>>& x, const std::vector<long double>& y,
                 const std::vector<int>& rows, std::vector<long double>& b)
{
    const int p = static_cast<int>(rows.size());
    std::vector<std::vector<long double>> a(p, std::vector<long double>(p + 1));
    for (int i = 0; i < p; ++i) {
        for (int j = 0; j < p; ++j) a[i][j] = x[rows[i]][j];
        a[i][p] = y[rows[i]];
    }
    for (int c = 0; c < p; ++c) {
        int pivot = c;
        for (int i = c + 1; i < p; ++i) {
            if (std::fabs(a[i][c]) > std::fabs(a[pivot][c])) pivot = i;
        }
        if (std::fabs(a[pivot][c]) < 1e-9L) return false;
        std::swap(a[c], a[pivot]);
        for (int i = 0; i < p; ++i) {
            if (i == c) continue;
            const long double f = a[i][c] / a[c][c];
            for (int j = c; j <= p; ++j) a[i][j] -= f * a[c][j];
        }
    }
    b.assign(p, 0);
    for (int j = 0; j < p; ++j) b[j] = a[j][p] / a[j][j];
    return true;
}

TEST(FitRanges, RandomIntegerTasksAgainstEveryFitThroughObservations)
{
    // Small integers tie often. The corners of the face are the optimal fits
    // through p observations: their smallest and largest coefficients are the
    // ranges. Each task again in other units and another origin.
    std::mt19937 random(20270101);
    int not_unique = 0;
    for (int task = 0; task < 600; ++task) {
        const int k = 1 + task % 3;
        const int n = k + 3 + static_cast<int>(random() % 6);
        const int top = 2 + static_cast<int>(random() % 5);
        std::string text = "";
        for (int j = 1; j <= k; ++j) text += "X" + std::to_string(j) + " ";
        text += "Y\n";
        std::vector<std::vector<long double>> x(n, std::vector<long double>(k + 1, 1));
        std::vector<long double> y(n);
        for (int i = 0; i < n; ++i) {
            for (int j = 1; j <= k + 1; ++j) {
                const int v = static_cast<int>(random() % (top + 1));
                text += std::to_string(v) + (j <= k ? " " : "\n");
                (j <= k ? x[i][j] : y[i]) = v;
            }
        }
        SCOPED_TRACE(text);
        Engine e;
        ASSERT_TRUE(lad_test::load_data_text(text, e.data));
        std::vector<std::string> explaining;
        for (int j = 1; j <= k; ++j) explaining.push_back("X" + std::to_string(j));
        ASSERT_TRUE(lad_test::set_model(e, "Y", explaining));
        ASSERT_EQ(lad_test::run_regression(e), LpStatus::Ok);
        const LadResult& r = e.result();

        // Every fit through k + 1 observations; the rank of the design first.
        long double best = INF;
        std::vector<long double> low(k + 1, INF), high(k + 1, -INF);
        std::vector<int> rows(k + 1);
        std::vector<long double> b;
        std::vector<std::vector<long double>> optimal;
        std::function<void(int, int)> choose = [&](int from, int depth) {
            if (depth == k + 1) {
                if (!fit_through(x, y, rows, b)) return;
                long double sum = 0;
                for (int i = 0; i < n; ++i) {
                    long double fitted = 0;
                    for (int j = 0; j <= k; ++j) fitted += x[i][j] * b[j];
                    sum += std::fabs(y[i] - fitted);
                }
                if (sum < best - 1e-12L) {
                    best = sum;
                    optimal.clear();
                }
                if (sum <= best + 1e-12L) optimal.push_back(b);
                return;
            }
            for (int i = from; i < n; ++i) {
                rows[depth] = i;
                choose(i + 1, depth + 1);
            }
        };
        choose(0, 0);
        if (optimal.empty()) {
            // Collinear columns (a constant one, or equal ones): not unique.
            EXPECT_FALSE(r.fit_unique);
            continue;
        }
        bool unique = true;
        for (int j = 0; j <= k; ++j) {
            for (const std::vector<long double>& fit : optimal) {
                low[j] = std::min(low[j], fit[j]);
                high[j] = std::max(high[j], fit[j]);
            }
            unique = unique && high[j] - low[j] < 1e-9L;
        }
        EXPECT_NEAR(r.sum_abs_residuals, static_cast<Real>(best), 1e-9);
        ASSERT_EQ(r.fit_unique, unique);
        if (!unique) {
            ++not_unique;
            for (int j = 0; j <= k; ++j) {
                EXPECT_NEAR(r.range_low[j], static_cast<Real>(low[j]), 1e-9) << j;
                EXPECT_NEAR(r.range_high[j], static_cast<Real>(high[j]), 1e-9) << j;
            }
        }

        // The same task in other units and another origin: the same face.
        const Real x_factor = std::pow(10.0, static_cast<int>(random() % 13) - 6);
        const Real x_shift = static_cast<Real>(random() % 3) * 1e5 * x_factor;
        const Real y_factor = std::pow(10.0, static_cast<int>(random() % 13) - 6);
        SCOPED_TRACE("x * " + std::to_string(x_factor) + " + " + std::to_string(x_shift) +
                     ", y * " + std::to_string(y_factor));
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= k; ++j) {
                Real& v = data_value(e.data, e.model().used_variables[j], i);
                v = v * x_factor + x_shift;
            }
            Real& v = data_value(e.data, e.model().used_variables[k + 1], i);
            v = v * y_factor;
        }
        ASSERT_EQ(lad_test::run_regression(e), LpStatus::Ok);
        ASSERT_EQ(r.fit_unique, unique);
        if (unique) continue;
        const Real unit = y_factor / x_factor;
        for (int j = 1; j <= k; ++j) {
            const Real tolerance = 1e-7 * unit * (1 + std::fabs(static_cast<Real>(high[j])));
            EXPECT_NEAR(r.range_low[j], static_cast<Real>(low[j]) * unit, tolerance) << j;
            EXPECT_NEAR(r.range_high[j], static_cast<Real>(high[j]) * unit, tolerance) << j;
        }
    }
    // Ties leave about a quarter of these fits not unique.
    EXPECT_GT(not_unique, 100);
}

}  // namespace
