// The t distribution and its layers against independent values (R's pt, the
// C library's lgamma), and the undefined-value guards.

#include <gtest/gtest.h>

#include <cmath>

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
        {0.5, 1, 0.647583617650433},   {2, 10, 0.96330598261463},   {-2, 10, 0.96330598261463},
        {1.96, 1000, 0.974863407522126}, {3.5, 3, 0.980259481190359}, {0.1, 5, 0.53788492942267},
        {10, 2, 0.995073771488337},    {-0.7, 30, 0.755339778250164}, {2.5, 19, 0.989129794415801},
        {6, 60, 0.999999938565769},    {1, 1, 0.75},                {4.2, 7, 0.99798222003739},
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

}  // namespace
