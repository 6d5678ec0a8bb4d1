// The scans of the pricing and the ratio test over groups of entries against
// the plain loops they replace, on random arrays full of ties, zeros of both
// signs, NaNs and infinities, of every length around the group size.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "lad/simplex/lp_scan.h"

namespace {

// Twelve of the twenty equally likely draws give a listed special value, so ties, zeros and NaNs
// turn up even in short arrays; the other eight give a number from -3 up to 3.
Real pick(std::mt19937& rng)
{
    static const Real values[] = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  2.5,
                                  -2.5,
                                  3e-7,
                                  1e38,
                                  2e38,
                                  std::numeric_limits<Real>::quiet_NaN(),
                                  std::numeric_limits<Real>::infinity(),
                                  -std::numeric_limits<Real>::infinity()};
    std::uniform_int_distribution<int> kind(0, 19);
    const int k = kind(rng);
    // The 12 is the length of the table above and has to change with it.
    if (k < 12) return values[k];
    return std::uniform_real_distribution<Real>(-3, 3)(rng);
}

// The strict comparison keeps the first of equal values: 1, 2.5, 2.5 from entry 1 gives key 2. A
// NaN in v[from] beats every comparison, so key stays at from.
int plain_largest(const std::vector<Real>& v, int from, int to, Real& best, bool& improving)
{
    best = v[from];
    int key = from;
    improving = false;
    for (int i = from; i <= to; ++i) {
        improving |= v[i] > 0;
        if (v[i] > best) {
            best = v[i];
            key = i;
        }
    }
    return key;
}

int plain_ratio(const std::vector<Real>& rhs, const std::vector<Real>& entries, int count)
{
    Real minimum = UNDEFINED_REAL;
    int row = 0;
    for (int i = 1; i <= count; ++i) {
        const Real q = rhs[i] / entries[i];
        // An entry of 0 gives an infinite or NaN quotient, but the sign test rejects it. A tie
        // keeps the earlier row, and row stays 0 when nothing qualifies.
        const bool take = entries[i] > 0 && q < minimum;
        minimum = take ? q : minimum;
        row = take ? i : row;
    }
    return row;
}

TEST(LpScan, CriteriaScanEqualsThePlainLoop)
{
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 4000; ++trial) {
        // Lengths run from 1 to 41, so whole groups of four are followed by every possible
        // remainder: length 6 is one group and two single entries.
        const int to = 1 + trial % 41;
        std::vector<Real> v(static_cast<std::size_t>(to) + 8, 0.0);
        for (int i = 1; i <= to; ++i) v[static_cast<std::size_t>(i)] = pick(rng);
        Real best = 0;
        bool improving = false;
        Real plain_best = 0;
        bool plain_improving = false;
        const int key = scan_criteria(v.data(), 1, to, best, improving);
        SCOPED_TRACE(trial);
        // This call also fills plain_best and plain_improving, so it must come before the checks
        // below.
        ASSERT_EQ(key, plain_largest(v, 1, to, plain_best, plain_improving));
        EXPECT_EQ(improving, plain_improving);
        EXPECT_EQ(any_positive(v.data(), 1, to), plain_improving);
        // The value decides only whether it is positive; a NaN stays a NaN.
        EXPECT_EQ(best > 0, plain_best > 0);
        // Compared as flags, since two NaNs are never equal.
        EXPECT_EQ(std::isnan(best), std::isnan(plain_best));
    }
}

TEST(LpScan, RatioScanEqualsThePlainLoop)
{
    std::mt19937 rng(777);
    for (int trial = 0; trial < 4000; ++trial) {
        const int count = 1 + trial % MAX_LP_ROWS;
        std::vector<Real> rhs(static_cast<std::size_t>(count) + 8, 0.0);
        std::vector<Real> entries(rhs.size(), 0.0);
        for (int i = 1; i <= count; ++i) {
            // Right-hand sides are made non-negative, as in a built task, while the entries keep
            // both signs.
            rhs[static_cast<std::size_t>(i)] = std::fabs(pick(rng));
            entries[static_cast<std::size_t>(i)] = pick(rng);
        }
        SCOPED_TRACE(trial);
        ASSERT_EQ(first_smallest_ratio(rhs.data(), entries.data(), count),
                  plain_ratio(rhs, entries, count));
    }
}

}  // namespace
