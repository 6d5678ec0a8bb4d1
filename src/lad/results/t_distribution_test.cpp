// The t distribution and its layers against independent values (R's pt, the
// C library's lgamma), and the undefined-value guards.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "lad/lad.h"

namespace {

TEST(TDistribution, ProbTMatchesRsPt)
{
    // pt(|t|, df) from R 4.2.
    struct Case {
        Real t;
        int df;
        Real expected;
    };
    const Case cases[] = {
        {0.5, 1, 0.647583617650433},
        {2, 10, 0.96330598261463},
        {-2, 10, 0.96330598261463},
        {1.96, 1000, 0.974863407522126},
        {3.5, 3, 0.980259481190359},
        {0.1, 5, 0.53788492942267},
        {10, 2, 0.995073771488337},
        {-0.7, 30, 0.755339778250164},
        {2.5, 19, 0.989129794415801},
        {6, 60, 0.999999938565769},
        {1, 1, 0.75},
        {4.2, 7, 0.99798222003739},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(prob_t(c.t, c.df), c.expected, 1e-6) << c.t << " " << c.df;
    }
}

TEST(TDistribution, ProbTEdges)
{
    for (int df : {1, 2, 7, 79}) {
        EXPECT_EQ(prob_t(0, df), 0.5) << df;
        EXPECT_EQ(prob_t(-2.385, df), prob_t(2.385, df)) << df;
        // Far out the prefactor's exponent falls below -86: I = 0 and P = 1.
        EXPECT_EQ(prob_t(1e30, df), 1) << df;
    }
    EXPECT_EQ(prob_t(2, 0), UNDEFINED_REAL);
    EXPECT_EQ(prob_t(2, -3), UNDEFINED_REAL);
    EXPECT_EQ(prob_t(UNDEFINED_REAL, 10), UNDEFINED_REAL);
    EXPECT_EQ(prob_t(std::nan(""), 10), UNDEFINED_REAL);
}

TEST(TDistribution, IncompleteBeta)
{
    EXPECT_EQ(incomplete_beta(2, 3, 1.5), UNDEFINED_REAL);
    EXPECT_EQ(incomplete_beta(2, 3, -0.1), UNDEFINED_REAL);
    EXPECT_EQ(incomplete_beta(2, 3, 0), 0);
    EXPECT_EQ(incomplete_beta(2, 3, 1), 1);
    EXPECT_EQ(incomplete_beta(UNDEFINED_REAL, 3, 0.5), UNDEFINED_REAL);
    EXPECT_EQ(incomplete_beta(2, UNDEFINED_REAL, 0.5), UNDEFINED_REAL);
    EXPECT_EQ(incomplete_beta(2, 3, UNDEFINED_REAL), UNDEFINED_REAL);
    // I_x(1, 1) = x and I_x(2, 1) = x^2, on both sides of the switch point.
    for (Real x : {0.1, 0.3, 0.7, 0.95}) {
        EXPECT_NEAR(incomplete_beta(1, 1, x), x, 1e-7) << x;
        EXPECT_NEAR(incomplete_beta(2, 1, x), x * x, 1e-7) << x;
    }
    // A gamma argument with no logarithm gives an undefined value.
    EXPECT_EQ(incomplete_beta(-4.6, 3, 0.5), UNDEFINED_REAL);
}

TEST(TDistribution, LogGamma)
{
    EXPECT_NEAR(log_gamma(1), 0, 1e-9);
    EXPECT_NEAR(log_gamma(2), 0, 1e-9);
    for (Real x : {0.5, 1.5, 3.7, 10.0, 40.5, 171.0}) {
        EXPECT_NEAR(log_gamma(x), std::lgamma(x), 1e-8 * std::max(1.0, std::fabs(std::lgamma(x))))
            << x;
    }
    EXPECT_EQ(log_gamma(-4.6), UNDEFINED_REAL);
    EXPECT_EQ(log_gamma(UNDEFINED_REAL), UNDEFINED_REAL);
}

TEST(TDistribution, ContinuedFractionGuards)
{
    EXPECT_EQ(beta_continued_fraction(UNDEFINED_REAL, 1, 0.5), UNDEFINED_REAL);
    EXPECT_EQ(beta_continued_fraction(-1, 1, 0.5), UNDEFINED_REAL);  // a + 1 = 0
    // NaN never converges: the iteration limit ends it.
    EXPECT_EQ(beta_continued_fraction(2, 3, std::nan("")), UNDEFINED_REAL);
    // I_x(1, 1) = x = x (1 - x) cf, so the fraction is 1 / (1 - x).
    EXPECT_NEAR(beta_continued_fraction(1, 1, 0.2), 1.25, 1e-7);
}

// The reference incomplete beta function and distribution function, each call
// finding its gamma functions itself: the constants found once per pair
// give the same values bit for bit.
Real reference_incomplete_beta(Real a, Real b, Real x)
{
    if (a == UNDEFINED_REAL || b == UNDEFINED_REAL || x == UNDEFINED_REAL) return UNDEFINED_REAL;
    if (x < 0 || x > 1) return UNDEFINED_REAL;
    Real bt = 0;
    if (x != 0 && x != 1) {
        const Real g1 = log_gamma(a + b);
        if (g1 == UNDEFINED_REAL) return UNDEFINED_REAL;
        const Real g2 = log_gamma(a);
        if (g2 == UNDEFINED_REAL) return UNDEFINED_REAL;
        const Real g3 = log_gamma(b);
        if (g3 == UNDEFINED_REAL) return UNDEFINED_REAL;
        const Real s = g1 - g2 - g3 + a * std::log(x) + b * std::log(1 - x);
        if (s > 86) return UNDEFINED_REAL;
        bt = s < -86 ? 0 : std::exp(s);
    }
    if (std::fabs(a + b + 2) < 1e-5) return UNDEFINED_REAL;
    if (x < (a + 1) / (a + b + 2)) {
        const Real cf = beta_continued_fraction(a, b, x);
        if (cf == UNDEFINED_REAL || std::fabs(a) < 1e-5) return UNDEFINED_REAL;
        return bt * cf / a;
    }
    const Real cf = beta_continued_fraction(b, a, 1 - x);
    if (cf == UNDEFINED_REAL || std::fabs(b) < 1e-5) return UNDEFINED_REAL;
    return 1 - bt * cf / b;
}

Real reference_prob_t(Real t, int df)
{
    if (t == UNDEFINED_REAL || df <= 0) return UNDEFINED_REAL;
    const Real denominator = df + t * t;
    if (std::fabs(denominator) < 5e-7) return UNDEFINED_REAL;
    const Real beta = reference_incomplete_beta(0.5 * df, 0.5, df / denominator);
    if (beta == UNDEFINED_REAL) return UNDEFINED_REAL;
    Real p = (2 - beta) * 0.5;
    if (std::fabs(p) < 5e-7) p = 0;
    return p >= 0 && p <= 1 ? p : UNDEFINED_REAL;
}

bool same_bits(Real a, Real b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(TDistribution, ConstantsFoundOnceGiveTheStatedValuesBitForBit)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<Real> spread(-8, 8);
    const Real special[] = {0.0, -0.0, 1e-9,  -1e-9,          0.5,         1, 2.385,
                            40,  1e30, -1e30, UNDEFINED_REAL, std::nan("")};
    for (int df = -2; df <= 200; ++df) {
        const TDistribution distribution = t_distribution(df);
        for (Real t : special) {
            EXPECT_TRUE(same_bits(prob_t(distribution, t), reference_prob_t(t, df)))
                << t << " " << df;
        }
        for (int i = 0; i < 20; ++i) {
            const Real t = spread(rng);
            ASSERT_TRUE(same_bits(prob_t(distribution, t), reference_prob_t(t, df)))
                << t << " " << df;
            ASSERT_TRUE(same_bits(prob_t(t, df), reference_prob_t(t, df))) << t << " " << df;
        }
    }
    // Pairs whose gamma functions are undefined, or whose fraction is, and x
    // on both sides of the switch point, at its ends and outside them.
    const Real parameters[] = {-4.6, -1, 1e-6, 0.5, 1, 2, 3.5, 30, 500, UNDEFINED_REAL};
    const Real xs[] = {-0.1, 0,   1e-12,          0.2,         0.5, 0.8, 1 - 1e-12,
                       1,    1.5, UNDEFINED_REAL, std::nan("")};
    for (Real a : parameters) {
        for (Real b : parameters) {
            const BetaConstants constants = beta_constants(a, b);
            for (Real x : xs) {
                EXPECT_TRUE(
                    same_bits(incomplete_beta(constants, x), reference_incomplete_beta(a, b, x)))
                    << a << " " << b << " " << x;
                EXPECT_TRUE(same_bits(incomplete_beta(a, b, x), reference_incomplete_beta(a, b, x)))
                    << a << " " << b << " " << x;
            }
        }
    }
}

}  // namespace
