// The criteria update of a mirrored step with the pricing found on the way,
// against the plain update and scan_criteria on the criteria it leaves: random
// criteria and pivot rows full of ties, zeros of both signs, NaNs, infinities
// and values the clean takes to 0, every width and key column.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "lad/lad.h"
#include "lad/simplex/lp_columns.h"
#include "lad/simplex/lp_scan.h"

namespace {

Real pick(std::mt19937& rng)
{
    static const Real values[] = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  2.5,
                                  -2.5,
                                  1e-12,
                                  -1e-12,
                                  1e38,
                                  -1e300,
                                  std::numeric_limits<Real>::quiet_NaN(),
                                  std::numeric_limits<Real>::infinity(),
                                  -std::numeric_limits<Real>::infinity()};
    std::uniform_int_distribution<int> kind(0, 25);
    const int k = kind(rng);
    if (k < 13) return values[k];
    return std::uniform_real_distribution<Real>(-3, 3)(rng);
}

bool same_bits(Real a, Real b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(LpCriteriaScan, FusedPricingIsTheScanOfTheUpdatedCriteria)
{
    std::mt19937 rng(4711);
    int known = 0;
    int unknown = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const int columns = 1 + static_cast<int>(rng() % MAX_LP_COLUMNS);
        const int width = lp_row_width(columns);
        const int c = 1 + static_cast<int>(rng() % static_cast<unsigned>(columns));
        alignas(64) Real criteria[LP_ROW_STRIDE] = {};
        alignas(64) Real p[LP_ROW_STRIDE] = {};
        // Mostly ordinary values, now and then a row of the odd ones; the
        // padding beyond the columns is 0, as in the tableau.
        const bool odd = trial % 4 == 0;
        for (int j = 1; j <= columns; ++j) {
            criteria[j] = odd ? pick(rng) : std::uniform_real_distribution<Real>(-2, 2)(rng);
            p[j] = odd ? pick(rng) : std::uniform_real_distribution<Real>(-2, 2)(rng);
            if (rng() % 8 == 0) criteria[j] = criteria[1 + rng() % columns];  // ties
        }
        if (p[c] == 0 || rng() % 3 == 0) p[c] = 0.5;
        // A large key criterion whose own update rounds to far more than the
        // clean takes away: only the key column's 0 keeps it out of the pricing.
        if (trial % 5 == 1) {
            criteria[c] = 1e20 * (1 + static_cast<int>(rng() % 7));
            p[c] = 0.3;
        }
        std::vector<Real> expected(criteria, criteria + LP_ROW_STRIDE);
        const Real f = expected[c] / p[c];
        const bool finite = std::isfinite(f);
        for (int j = finite ? 0 : 1; j < (finite ? width : columns + 1); ++j) {
            const Real v = expected[j] - p[j] * f;
            expected[j] = std::fabs(v) < EPS_SMALL ? 0.0 : v;
        }
        expected[c] = 0;
        Real best = 0;
        bool improving = false;
        const int key = scan_criteria(expected.data(), 1, columns, best, improving);

        LpTableau t;
        t.criteria = criteria;
        t.column_count = columns;
        LpCriteriaScan scan;
        eliminate_criteria_and_scan(t, p, c, scan);
        // (Where the multiplier is not finite the update is the plain loop,
        // and which of two NaNs a product passes on is the compiler's choice.)
        for (int j = 0; j < LP_ROW_STRIDE; ++j) {
            const bool both_nan = std::isnan(criteria[j]) && std::isnan(expected[j]);
            ASSERT_TRUE(same_bits(criteria[j], expected[j]) || (!finite && both_nan))
                << "trial " << trial << " column " << j;
        }
        if (!scan.known) {
            ++unknown;
            continue;
        }
        ++known;
        ASSERT_TRUE(finite) << "trial " << trial;
        ASSERT_EQ(scan.key, key) << "trial " << trial;
        ASSERT_TRUE(same_bits(scan.best, best)) << "trial " << trial;
        ASSERT_EQ(scan.improving, improving) << "trial " << trial;
    }
    EXPECT_GT(known, 15000);
    EXPECT_GT(unknown, 100);
}

}  // namespace
