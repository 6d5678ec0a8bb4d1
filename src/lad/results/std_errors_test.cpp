// Standard errors: the zero residuals left out, the order statistics, the
// residual scale with the number of complete observations, the sweep
// inversion, every case without standard errors, and the probabilities.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lad/lad.h"
#include "lad/lad_test_support.h"

namespace {

using lad_test::Engine;

Real& cross(Real* s, int row, int column) { return s[row * CROSS_PRODUCT_STRIDE + column]; }

TEST(CrossProducts, SweepInverts)
{
    Engine e;
    Real* s = e.work.lad.cross_products;
    // 1 x 1.
    cross(s, 0, 0) = 4;
    ASSERT_TRUE(invert_cross_products(0, s));
    EXPECT_EQ(cross(s, 0, 0), 0.25);

    // [[4, 2], [2, 3]]^-1 = [[3, -2], [-2, 4]] / 8.
    cross(s, 0, 0) = 4;
    cross(s, 0, 1) = cross(s, 1, 0) = 2;
    cross(s, 1, 1) = 3;
    ASSERT_TRUE(invert_cross_products(1, s));
    EXPECT_NEAR(cross(s, 0, 0), 3.0 / 8, 1e-15);
    EXPECT_NEAR(cross(s, 0, 1), -2.0 / 8, 1e-15);
    EXPECT_NEAR(cross(s, 1, 0), -2.0 / 8, 1e-15);
    EXPECT_NEAR(cross(s, 1, 1), 4.0 / 8, 1e-15);

    // A 5 x 5 cross-product matrix times its inverse is the identity.
    const Real x[6][4] = {{1.2, -3, 0.5, 2}, {2.385, 1, -1, 0},    {0.1, 4, 2, -1},
                          {-2, 0.5, 3, 1},   {3, -1.5, 0.25, 2.5}, {0.7, 2, -2, -3}};
    Real original[5][5] = {};
    for (int a = 0; a < 5; ++a) {
        for (int b = 0; b < 5; ++b) {
            Real sum = 0;
            for (const auto& row : x) {
                Real xa = a == 0 ? 1 : row[a - 1];
                Real xb = b == 0 ? 1 : row[b - 1];
                sum += xa * xb;
            }
            original[a][b] = sum;
            cross(s, a, b) = sum;
        }
    }
    ASSERT_TRUE(invert_cross_products(4, s));
    for (int a = 0; a < 5; ++a) {
        for (int b = 0; b < 5; ++b) {
            Real product = 0;
            for (int c = 0; c < 5; ++c) product += original[a][c] * cross(s, c, b);
            EXPECT_NEAR(product, a == b ? 1 : 0, 1e-12) << a << "," << b;
            EXPECT_EQ(cross(s, a, b), cross(s, b, a));
        }
    }
}

TEST(CrossProducts, SingularPivotsAreRefused)
{
    struct Case {
        Real a, b, d;  // [[a, b], [b, d]]
    };
    const Case cases[] = {
        {2, 2, 2},          // identical columns
        {0, 0, 1},          // a zero first pivot
        {-1, 0, 1},         // a negative one
        {1, 1, 1 + 1e-13},  // a second pivot below 1E-12 of its diagonal entry
        {0, 0, 0},          // a zero column
    };
    for (const Case& c : cases) {
        Engine e;
        Real* s = e.work.lad.cross_products;
        cross(s, 0, 0) = c.a;
        cross(s, 0, 1) = cross(s, 1, 0) = c.b;
        cross(s, 1, 1) = c.d;
        EXPECT_FALSE(invert_cross_products(1, s)) << c.a << " " << c.b << " " << c.d;
    }
}

TEST(CrossProducts, SmallValuesAreInvertedInTheirOwnUnits)
{
    // The pivots are judged against their diagonal entries, not against a
    // fixed size: [[4, 2], [2, 3]] in units of 1E-6 and of 1E6, and a second
    // pivot that is 1E-9 of its diagonal entry.
    for (Real unit : {1e-6, 1e-3, 1.0, 1e3, 1e6}) {
        Engine e;
        Real* s = e.work.lad.cross_products;
        const Real u2 = unit * unit;
        cross(s, 0, 0) = 4 * u2;
        cross(s, 0, 1) = cross(s, 1, 0) = 2 * u2;
        cross(s, 1, 1) = 3 * u2;
        ASSERT_TRUE(invert_cross_products(1, s)) << unit;
        EXPECT_NEAR(cross(s, 0, 0) * u2, 3.0 / 8, 1e-14) << unit;
        EXPECT_NEAR(cross(s, 0, 1) * u2, -2.0 / 8, 1e-14) << unit;
        EXPECT_NEAR(cross(s, 1, 1) * u2, 4.0 / 8, 1e-14) << unit;
    }
    Engine e;
    Real* s = e.work.lad.cross_products;
    cross(s, 0, 0) = 1;
    cross(s, 0, 1) = cross(s, 1, 0) = 1;
    cross(s, 1, 1) = 1 + 1.0 / 1024 / 1024 / 1024;  // exact: the pivot is 2^-30
    ASSERT_TRUE(invert_cross_products(1, s));
    EXPECT_NEAR(cross(s, 1, 1), 1024.0 * 1024 * 1024, 1e-3);
}

// Data, estimates and residuals set by hand: the standard errors depend only
// on them.
struct Prepared {
    const char* data;
    std::vector<Real> coefficients;  // intercept first
    std::vector<Real> residuals;     // per observation; ignored for incomplete ones
};

void prepare(Engine& e, const Prepared& p)
{
    ASSERT_TRUE(lad_test::load_data_text(p.data, e.data));
    std::vector<std::string> explaining;
    for (int v = 1; v < e.data.variable_count; ++v) explaining.push_back(e.data.names[v]);
    ASSERT_TRUE(lad_test::set_model(e, e.data.names[e.data.variable_count], explaining));
    LadResult& r = e.result();
    compute_means(e.data, e.model(), r);
    r.intercept = p.coefficients[0];
    for (std::size_t j = 1; j < p.coefficients.size(); ++j) r.coefficients[j] = p.coefficients[j];
    for (std::size_t i = 0; i < p.residuals.size(); ++i) r.residuals[i + 1] = p.residuals[i];
}

TEST(StandardErrors, ResidualScaleFromTheOrderStatistics)
{
    struct Case {
        Prepared p;
        Real residual_scale;
    };
    const Case cases[] = {
        // k = 1, n = 5 (a sixth observation is incomplete): the first two zero
        // residuals are left out, m = 3, h = 2, f = 1: tau = n (w3 - w1) / 4.
        {{"X Y\n-2 1\n-1 1\n0 1\n1 1\n2 1\n7 #\n", {1, 0.5}, {0, 1.5, 0, -2, 0.25, 0}},
         5 * (1.5 + 2) / 4},
        // A third zero residual is kept: w = (-1, 0, 1, 2), h = 2, f = 1.
        {{"X Y\n1 1\n2 1\n3 1\n4 1\n5 1\n6 1\n", {1, 0.5}, {0, 0, 0, 1, -1, 2}},
         6 * (1 - -1) / 4.0},
        // m = 12: h = 6, f = 2, the spread is w8 - w4 = 2 - -3.
        {{"X Y\n1 1\n2 1\n3 1\n4 1\n5 1\n6 1\n7 1\n8 1\n9 1\n10 1\n11 1\n12 1\n13 1\n14 1\n",
          {1, 0.5},
          {4, 0, -6, 1, 5, -2, 0, 3, -5, 6, -1, 2, -4, -3}},
         14 * (2 - -3) / 8.0},
    };
    for (const Case& c : cases) {
        Engine e;
        prepare(e, c.p);
        compute_standard_errors(e.data, e.model(), e.lad(), e.result());
        const LadResult& r = e.result();
        ASSERT_TRUE(r.std_errors_available) << c.p.data;
        EXPECT_NEAR(r.residual_scale, c.residual_scale, 1e-12) << c.p.data;
        for (int i = 1; i <= OBSERVATION_SLOTS; ++i) EXPECT_EQ(e.work.lad.sort_work[i], 0) << i;
    }
}

TEST(StandardErrors, ErrorsTValuesAndProbabilities)
{
    // x = (-2, -1, 0, 1, 2): X'X = diag(5, 10), so the errors are tau sqrt(1/5)
    // and tau sqrt(1/10); tau = 5 * 3.5 / 4.
    Engine e;
    prepare(e, {"X Y\n-2 1\n-1 1\n0 1\n1 1\n2 1\n", {1.75, -0.5}, {0, 1.5, 0, -2, 0.25}});
    compute_standard_errors(e.data, e.model(), e.lad(), e.result());
    compute_probabilities(e.model(), e.result());
    const LadResult& r = e.result();
    ASSERT_TRUE(r.std_errors_available);
    const Real tau = 5 * 3.5 / 4;
    EXPECT_NEAR(r.intercept_std_error, tau * std::sqrt(0.2), 1e-12);
    EXPECT_NEAR(r.std_errors[1], tau * std::sqrt(0.1), 1e-12);
    EXPECT_NEAR(r.intercept_t, 1.75 / (tau * std::sqrt(0.2)), 1e-12);
    EXPECT_NEAR(r.t_values[1], -0.5 / (tau * std::sqrt(0.1)), 1e-12);
    // df = 3; 2 * (1 - pt(|t|, 3)) from R.
    EXPECT_NEAR(r.intercept_prob, 2 * (1 - 0.7815011896), 1e-6);
    EXPECT_NEAR(r.probabilities[1], 2 * (1 - 0.6291242152), 1e-6);
}

TEST(StandardErrors, CasesWithoutStandardErrors)
{
    struct Case {
        const char* why;
        Prepared p;
        StdErrorsNote note;  // the reason the engine tells
    };
    const Case cases[] = {
        {"m = 2: h - f = 0",
         {"X Y\n1 1\n2 1\n3 1\n4 1\n", {1, 0.5}, {0, 0, 1, 2}},
         StdErrorsNote::NotEnoughObservations},
        {"a perfect fit: no spread",
         {"X Y\n1 1\n2 1\n3 1\n4 1\n5 1\n", {1, 0.5}, {0, 0, 0, 0, 0}},
         StdErrorsNote::None},
        {"the middle residuals are equal",
         {"X Y\n1 1\n2 1\n3 1\n4 1\n5 1\n6 1\n", {1, 0.5}, {0, 0, 1, 1, 1, 1}},
         StdErrorsNote::None},
        {"identical explaining variables",
         {"X W Y\n1 1 1\n2 2 1\n3 3 1\n4 4 1\n5 5 1\n6 6 1\n", {1, 0.5, 0.25}, {0, 0, 0, 1, -1, 2}},
         StdErrorsNote::None},
        {"a constant explaining variable and the intercept",
         {"X Y\n3 1\n3 1\n3 1\n3 1\n3 1\n", {1, 0.5}, {0, 1.5, 0, -2, 0.25}},
         StdErrorsNote::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Engine e;
        prepare(e, c.p);
        LadResult& r = e.result();
        r.std_errors_available = true;
        // The engine tells the reason; the session writes it.
        EXPECT_EQ(compute_standard_errors(e.data, e.model(), e.lad(), r), c.note);
        EXPECT_FALSE(r.std_errors_available);
    }
}

TEST(Probabilities, WithoutDegreesOfFreedomOrStandardErrors)
{
    Engine e;
    ModelSpec& m = e.model();
    LadResult& r = e.result();
    m.explaining_count = 2;
    r.intercept_t = 1.5;
    r.t_values[1] = 2;
    r.t_values[2] = -0.5;

    // No standard errors: the fields are left alone.
    r.std_errors_available = false;
    r.intercept_prob = 0.25;
    m.complete_count = 10;
    compute_probabilities(m, r);
    EXPECT_EQ(r.intercept_prob, 0.25);

    // df = n - k - 1 = 0.
    r.std_errors_available = true;
    m.complete_count = 3;
    compute_probabilities(m, r);
    EXPECT_EQ(r.intercept_prob, UNDEFINED_REAL);
    EXPECT_EQ(r.probabilities[1], UNDEFINED_REAL);
    EXPECT_EQ(r.probabilities[2], UNDEFINED_REAL);

    // A t-value the distribution cannot take is undefined, not left as it was.
    m.complete_count = 10;
    r.probabilities[1] = 0.5;
    r.t_values[1] = std::numeric_limits<Real>::quiet_NaN();
    compute_probabilities(m, r);
    EXPECT_EQ(r.probabilities[1], UNDEFINED_REAL);
    EXPECT_NEAR(r.probabilities[2], 2 * (1 - prob_t(0.5, 7)), 1e-15);
    EXPECT_NEAR(r.intercept_prob, 2 * (1 - prob_t(1.5, 7)), 1e-15);
}

}  // namespace

namespace {

// The cross products as plainly written: the matrix cleared, each sum kept
// in it and added to observation by observation.
void reference_cross_products(const Engine& e, Real* s)
{
    const ModelSpec& m = e.work.lad.model;
    const LadResult& r = e.work.lad.result;
    const int k = m.explaining_count;
    const int n = m.complete_count;
    for (int i = 0; i < CROSS_PRODUCT_STRIDE * CROSS_PRODUCT_STRIDE; ++i) s[i] = 0;
    Real shift[MAX_VARIABLES + 1] = {};
    Real d[MAX_VARIABLES + 1];
    for (int i = 1; i <= e.data.observation_count; ++i) {
        if (m.incomplete[i] != 0) continue;
        for (int j = 1; j <= k; ++j) {
            d[j] = data_value(e.data, m.used_variables[j], i) - r.means[j];
            shift[j] += d[j];
        }
        for (int j = 1; j <= k; ++j) {
            for (int l = j; l <= k; ++l)
                cross(s, j - 1, l - 1) = cross(s, j - 1, l - 1) + d[l] * d[j];
        }
    }
    for (int j = 1; j <= k; ++j) shift[j] /= n;
    for (int j = 1; j <= k; ++j) {
        for (int l = j; l <= k; ++l) {
            cross(s, j - 1, l - 1) -= n * shift[j] * shift[l];
            cross(s, l - 1, j - 1) = cross(s, j - 1, l - 1);
        }
    }
}

bool same_bits(Real a, Real b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The same with incomplete observations, the explaining variables in any
// order of the columns, columns of one value and far from their origin:
// the cross products see only the complete observations, in their order.
TEST(StandardErrors, WithIncompleteObservationsEqualThoseOfThePlainCrossProducts)
{
    std::mt19937 rng(2385);
    std::uniform_real_distribution<Real> value(-20, 20);
    int compared = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const int k = 1 + trial % 19;
        const int n = std::min(80, k + 6 + static_cast<int>(rng() % 70));
        std::string text;
        for (int j = k; j >= 1; --j) text += "X" + std::to_string(j) + " ";
        text += "Y\n";
        char number[40];
        for (int i = 1; i <= n; ++i) {
            Real y = value(rng);
            for (int j = k; j >= 1; --j) {
                Real x = value(rng) + (j % 4 == 0 ? 1e5 : 0);
                if (j == 2 && trial % 5 == 0) x = 7;  // one value, but for a few
                if (j == 2 && trial % 5 == 0 && i % 9 == 0) x = 8;
                y += x * (j % 3 - 1);
                if (rng() % 11 == 0) {
                    text += "# ";
                } else {
                    std::snprintf(number, sizeof number, "%.6f ", x);
                    text += number;
                }
            }
            std::snprintf(number, sizeof number, "%.6f\n", y);
            text += number;
        }
        std::vector<std::string> explaining;
        for (int j = 1; j <= k; ++j) explaining.push_back("X" + std::to_string(j));
        SCOPED_TRACE(text);
        Engine e;
        lad_test::load(e, text, "Y", explaining);
        if (e.model().complete_count < k + 3) continue;
        ASSERT_EQ(lad_test::run_regression(e), LpStatus::Ok);
        const LadResult& r = e.result();
        Real s[CROSS_PRODUCT_STRIDE * CROSS_PRODUCT_STRIDE];
        reference_cross_products(e, s);
        if (!r.std_errors_available || !invert_cross_products(k - 1, s)) continue;
        ++compared;
        for (int j = 1; j <= k; ++j) {
            EXPECT_TRUE(
                same_bits(r.std_errors[j], std::sqrt(cross(s, j - 1, j - 1)) * r.residual_scale))
                << j;
        }
    }
    EXPECT_GT(compared, 30);
}

// The test of the spread against the terms of the residuals, at its
// boundary and around it, is the plain one: the terms added in the order of
// the observations, at every scale (down to the subnormal numbers, up to
// an infinite sum), with incomplete observations.
TEST(StandardErrors, SpreadAgainstTheTermsAsThePlainSumAtItsBoundary)
{
    std::mt19937 rng(6011);
    const Real scales[] = {1, 1e-3, 2.385e7, 1e-160, 1e-300, 1e-320, 1e150, 1e306};
    for (int trial = 0; trial < 400; ++trial) {
        const int k = 1 + trial % 19;
        const int n = 1 + static_cast<int>(rng() % 80);
        const Real scale = scales[trial % 8];
        std::string text;
        for (int j = 1; j <= k + 1; ++j) text += "V" + std::to_string(j) + " ";
        text += "\n";
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= k + 1; ++j) text += rng() % 13 == 0 ? "# " : "1 ";
            text += "\n";
        }
        std::vector<std::string> explaining;
        for (int j = 1; j <= k; ++j) explaining.push_back("V" + std::to_string(j + 1));
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " k " << k << " n " << n);
        Engine e;
        lad_test::load(e, text, "V1", explaining);
        std::uniform_real_distribution<Real> value(-9, 9);
        for (int v = 1; v <= k + 1; ++v) {
            for (int i = 1; i <= n; ++i) data_value(e.data, v, i) = value(rng) * scale;
        }
        LadResult& r = e.result();
        r.intercept = value(rng) * scale;
        for (int j = 1; j <= k; ++j) r.coefficients[j] = trial % 5 == 0 ? 0 : value(rng);
        // The plain sum, as the standard errors always judged the spread.
        const ModelSpec& m = e.model();
        Real terms = 0;
        for (int i = 1; i <= n; ++i) {
            if (m.incomplete[i] != 0) continue;
            terms +=
                std::fabs(data_value(e.data, m.used_variables[k + 1], i)) + std::fabs(r.intercept);
            for (int j = 1; j <= k; ++j)
                terms += std::fabs(data_value(e.data, m.used_variables[j], i) * r.coefficients[j]);
        }
        const Real boundary = ZERO_SPREAD_SHARE * terms;
        std::vector<Real> spreads = {boundary,
                                     0.0,
                                     -0.0,
                                     boundary * (1 + 1e-12),
                                     boundary * (1 - 1e-12),
                                     boundary * 1.5,
                                     boundary * 1e6,
                                     std::numeric_limits<Real>::infinity(),
                                     std::numeric_limits<Real>::quiet_NaN(),
                                     std::numeric_limits<Real>::denorm_min()};
        Real up = boundary;
        Real down = boundary;
        for (int step = 0; step < 4; ++step) {
            up = std::nextafter(up, std::numeric_limits<Real>::infinity());
            down = std::nextafter(down, -std::numeric_limits<Real>::infinity());
            spreads.push_back(up);
            spreads.push_back(down);
        }
        for (Real spread : spreads) {
            ASSERT_EQ(spread_above_terms(spread, e.data, m, r), spread > boundary)
                << spread << " " << boundary;
        }
    }
}

}  // namespace

// The standard errors of whole regressions on random data sets of every
// size, bit for bit as the plainly written cross products give them.
TEST(StandardErrors, EqualThoseOfThePlainCrossProductsBitForBit)
{
    std::mt19937 rng(4711);
    int compared = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const int k = 1 + trial % 19;
        const int n = std::min(80, k + 3 + static_cast<int>(rng() % 60));
        std::uniform_real_distribution<Real> value(-50, 50);
        const Real offset = trial % 3 == 0 ? 1e4 : 0;
        std::string text;
        for (int j = 1; j <= k; ++j) text += "X" + std::to_string(j) + " ";
        text += "Y\n";
        char number[40];
        for (int i = 1; i <= n; ++i) {
            Real y = 0;
            for (int j = 1; j <= k; ++j) {
                const Real x = trial % 4 == 1 ? std::floor(value(rng) / 10) : value(rng) + offset;
                y += x * (j % 3 - 1);
                std::snprintf(number, sizeof number, "%.9g ", x);
                text += number;
            }
            std::snprintf(number, sizeof number, "%.9g\n", y + value(rng));
            text += number;
        }
        std::vector<std::string> explaining;
        for (int j = 1; j <= k; ++j) explaining.push_back("X" + std::to_string(j));
        SCOPED_TRACE(text);
        Engine e;
        lad_test::load(e, text, "Y", explaining);
        ASSERT_EQ(lad_test::run_regression(e), LpStatus::Ok);
        const LadResult& r = e.result();
        Real s[CROSS_PRODUCT_STRIDE * CROSS_PRODUCT_STRIDE];
        reference_cross_products(e, s);
        if (!r.std_errors_available || !invert_cross_products(k - 1, s)) continue;
        ++compared;
        Real quadratic = 0;
        for (int j = 1; j <= k; ++j) {
            EXPECT_TRUE(
                same_bits(r.std_errors[j], std::sqrt(cross(s, j - 1, j - 1)) * r.residual_scale))
                << j;
            for (int l = 1; l <= k; ++l)
                quadratic += r.means[j] * cross(s, j - 1, l - 1) * r.means[l];
        }
        const Real intercept = std::sqrt(1.0 / n + quadratic) * r.residual_scale;
        EXPECT_TRUE(same_bits(r.intercept_std_error, intercept));
    }
    EXPECT_GT(compared, 40);
}
