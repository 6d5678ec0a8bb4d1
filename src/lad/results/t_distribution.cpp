// The distribution function of Student's t through the regularised incomplete
// beta function, its continued fraction and the logarithm of the gamma
// function. UNDEFINED_REAL marks every value that cannot be evaluated, and an
// undefined argument gives an undefined result; nothing here fails otherwise.

#include <cmath>

#include "lad/lad.h"

namespace {

constexpr Real EPS_GUARD = 1e-5;  // smallest divisor or logarithm argument accepted
constexpr Real CF_EPS = 3e-7;     // relative convergence of the continued fraction
constexpr int CF_MAX_ITERATIONS = 100;
constexpr Real PROBABILITY_FLOOR = 5e-7;
constexpr Real EXPONENT_LIMIT = 86;  // of the prefactor of the incomplete beta function

constexpr Real LANCZOS[6] = {76.18009173,  -86.50532033,   24.01409822,
                             -1.231739516, 0.120858003e-2, -0.536382e-5};
constexpr Real LANCZOS_SCALE = 2.50662827465;

}  // namespace

Real log_gamma(Real xx)
{
    if (xx == UNDEFINED_REAL) return UNDEFINED_REAL;
    Real x = xx - 1;
    Real tmp = x + 5.5;
    if (tmp < EPS_GUARD) return UNDEFINED_REAL;
    tmp = (x + 0.5) * std::log(tmp) - tmp;
    Real series = 1;
    for (Real c : LANCZOS) {
        x = x + 1;
        // The divisors run from xx to xx + 5, so zero and the negative whole numbers, where gamma
        // has poles, end here or at the test of tmp.
        if (std::fabs(x) < EPS_GUARD) return UNDEFINED_REAL;
        series = c / x + series;
    }
    // Where gamma is negative, as at xx = -0.5, the series is negative too and has no logarithm.
    if (LANCZOS_SCALE * series < EPS_GUARD) return UNDEFINED_REAL;
    return tmp + std::log(LANCZOS_SCALE * series);
}

Real beta_continued_fraction(Real a, Real b, Real x)
{
    if (a == UNDEFINED_REAL || b == UNDEFINED_REAL || x == UNDEFINED_REAL) return UNDEFINED_REAL;
    Real am = 1;
    Real bm = 1;
    Real az = 1;
    const Real qab = a + b;
    const Real qap = a + 1;
    const Real qam = a - 1;
    if (std::fabs(qap) < EPS_GUARD) return UNDEFINED_REAL;
    Real bz = 1 - qab * x / qap;
    for (int m = 1; m <= CF_MAX_ITERATIONS; ++m) {
        const Real em = m;
        const Real tem = em + em;
        const Real even_divisor = (a + tem) * (qam + tem);
        if (std::fabs(even_divisor) < EPS_GUARD) return UNDEFINED_REAL;
        Real d = em * (b - em) * x / even_divisor;
        const Real ap = d * am + az;
        const Real bp = d * bm + bz;
        d = -(a + em) * (qab + em) * x / ((qap + tem) * (a + tem));
        const Real app = d * az + ap;
        const Real bpp = d * bz + bp;
        const Real aold = az;
        if (std::fabs(bpp) < EPS_GUARD) return UNDEFINED_REAL;
        // Dividing by bpp keeps the terms from growing out of range and makes az the value of the
        // fraction so far. With a = b = 1 and x = 0.2 the first pass gives 0.9 / 0.72 = 1.25, and
        // the second confirms it.
        am = ap / bpp;
        bm = bp / bpp;
        az = app / bpp;
        bz = 1;
        if (std::fabs(az - aold) < CF_EPS * std::fabs(az)) return az;
    }
    // A NaN also ends here, since its comparisons above are all false.
    return UNDEFINED_REAL;
}

BetaConstants beta_constants(Real a, Real b)
{
    BetaConstants c;
    // Stored before the checks, because incomplete_beta needs a and b at x = 0 and x = 1 even
    // without the gammas.
    c.a = a;
    c.b = b;
    if (a == UNDEFINED_REAL || b == UNDEFINED_REAL) return c;
    const Real g1 = log_gamma(a + b);
    if (g1 == UNDEFINED_REAL) return c;
    const Real g2 = log_gamma(a);
    if (g2 == UNDEFINED_REAL) return c;
    const Real g3 = log_gamma(b);
    if (g3 == UNDEFINED_REAL) return c;
    c.log_gammas = g1 - g2 - g3;
    c.defined = true;
    return c;
}

Real incomplete_beta(const BetaConstants& constants, Real x)
{
    const Real a = constants.a;
    const Real b = constants.b;
    if (a == UNDEFINED_REAL || b == UNDEFINED_REAL || x == UNDEFINED_REAL) return UNDEFINED_REAL;
    if (x < 0 || x > 1) return UNDEFINED_REAL;
    Real bt = 0;
    // At the ends bt stays 0, which avoids log(0) and gives exactly 0 or 1 below.
    if (x != 0 && x != 1) {
        // The gamma functions are needed only here.
        if (!constants.defined) return UNDEFINED_REAL;
        const Real s = constants.log_gammas + a * std::log(x) + b * std::log(1 - x);
        if (s > EXPONENT_LIMIT) return UNDEFINED_REAL;
        bt = s < -EXPONENT_LIMIT ? 0 : std::exp(s);
    }
    if (std::fabs(a + b + 2) < EPS_GUARD) return UNDEFINED_REAL;
    // The fraction converges quickly only below this point; above it I_x(a, b) = 1 - I_(1-x)(b, a)
    // is used, with the same bt. For df = 10 the switch is at 6 / 7.5 = 0.8: t = 2 (x = 0.714)
    // goes direct, t = 1 (x = 0.909) is mirrored.
    if (x < (a + 1) / (a + b + 2)) {
        const Real cf = beta_continued_fraction(a, b, x);
        if (cf == UNDEFINED_REAL || std::fabs(a) < EPS_GUARD) return UNDEFINED_REAL;
        return bt * cf / a;
    }
    const Real cf = beta_continued_fraction(b, a, 1 - x);
    if (cf == UNDEFINED_REAL || std::fabs(b) < EPS_GUARD) return UNDEFINED_REAL;
    return 1 - bt * cf / b;
}

Real incomplete_beta(Real a, Real b, Real x) { return incomplete_beta(beta_constants(a, b), x); }

TDistribution t_distribution(int df)
{
    TDistribution d;
    d.df = df;
    if (df > 0) d.beta = beta_constants(0.5 * df, 0.5);
    return d;
}

// The sign of t is lost in t * t, so the result is at least 0.5, and a two-sided probability is 2
// * (1 - p). For t = 1 and df = 1, x = 0.5, beta = 0.5 and p = 0.75.
Real prob_t(const TDistribution& distribution, Real t)
{
    const int df = distribution.df;
    if (t == UNDEFINED_REAL || df <= 0) return UNDEFINED_REAL;
    const Real denominator = df + t * t;
    if (std::fabs(denominator) < PROBABILITY_FLOOR) return UNDEFINED_REAL;
    const Real x = df / denominator;
    const Real beta = incomplete_beta(distribution.beta, x);
    if (beta == UNDEFINED_REAL) return UNDEFINED_REAL;
    Real p = (2 - beta) * 0.5;
    if (std::fabs(p) < PROBABILITY_FLOOR) p = 0;
    if (p >= 0 && p <= 1) return p;
    return UNDEFINED_REAL;
}

Real prob_t(Real t, int df) { return prob_t(t_distribution(df), t); }
