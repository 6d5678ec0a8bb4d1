// Estimates, fitted values, residuals and the measures of fit; the sort and
// the median; the accuracy check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lad/lad.h"
#include "lad/lad_test_support.h"

namespace {

using lad_test::Engine;

using lad_test::load;

// Solve and every result before the standard errors.
void fit(Engine& e)
{
    ASSERT_EQ(build_lp_task(e.data, e.model(), e.tableau()), LpStatus::Ok);
    take_lp_snapshot(e.tableau(), e.work.lad.snapshot);
    ASSERT_EQ(
        solve_lp(e.tableau(), e.work.lad.snapshot, lad_test::quiet_options(), e.lad(), e.result()),
        LpStatus::Ok);
    check_lp_accuracy(e.tableau(), e.work.lad.snapshot, e.lad(), e.result());
    extract_estimates(e.tableau(), e.model(), e.result());
    compute_means(e.data, e.model(), e.result());
    compute_medians(e.data, e.model(), e.lad(), e.result());
    compute_fit(e.data, e.model(), e.result());
}

TEST(Estimates, PointsOnALine)
{
    Engine e;
    load(e, "X Y\n1 3\n2 5\n3 7\n", "Y", {"X"});
    fit(e);
    const LadResult& r = e.result();
    EXPECT_NEAR(r.intercept, 1, 1e-12);
    EXPECT_NEAR(r.coefficients[1], 2, 1e-12);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(r.residuals[i], 0, 1e-12);
    EXPECT_NEAR(r.sum_abs_residuals, 0, 1e-12);
    EXPECT_EQ(r.medians[2], 5);
    EXPECT_EQ(r.means[1], 2);
    EXPECT_EQ(r.means[2], 5);
    ASSERT_TRUE(r.determination_available);  // D = 4
    EXPECT_NEAR(r.determination, 1, 1e-12);
    EXPECT_LT(r.lp_inaccuracy, 1e-12);
}

TEST(Estimates, FitMeasuresForGivenEstimates)
{
    struct Case {
        const char* data;
        Real intercept;
        Real slope;
        bool relative_available;
        Real mean_abs_relative;
        bool determination_available;
        Real determination;
    };
    // y = (2, 4, 9): median 4, D = 2 + 0 + 5 = 7.
    const Case cases[] = {
        // The median alone: residuals (-2, 0, 5), no better than the median.
        {"X Y\n1 2\n2 4\n3 9\n", 4, 0, true, (1.0 + 0 + 5.0 / 9) / 3, true, 0},
        // Worse than the median: residuals (-4, -8, -9), S = 21.
        {"X Y\n1 2\n2 4\n3 9\n", 0, 6, true, (2.0 + 2.0 + 1.0) / 3, true, 1 - 21.0 / 7},
        // A y of (nearly) zero beside the largest |y| (not above 5E-8 of it)
        // leaves the relative residuals undefined, in any units.
        {"X Y\n1 2\n2 0\n3 9\n", 2, 0, false, 0, true, 0},
        {"X Y\n1 2\n2 0.00000045\n3 9\n", 2, 0, false, 0, true, 0},
        {"X Y\n1 2\n2 0.00000046\n3 9\n", 2, 0, true, (0 + 1.99999954 / 0.00000046 + 7.0 / 9) / 3,
         true, 0},
        {"X Y\n1 0.000002\n2 0.00000000000045\n3 0.000009\n", 0.000002, 0, false, 0, true, 0},
        // In units of 1E-6 every y counts (an absolute floor would leave them all out).
        {"X Y\n1 0.000002\n2 0.000004\n3 0.000009\n", 0.000004, 0, true, (1.0 + 0 + 5.0 / 9) / 3,
         true, 0},
        // A constant y: no coefficient of determination.
        {"X Y\n1 5\n2 5\n3 5\n", 5, 0, true, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        Engine e;
        load(e, c.data, "Y", {"X"});
        LadResult& r = e.result();
        compute_means(e.data, e.model(), r);
        compute_medians(e.data, e.model(), e.lad(), r);
        r.intercept = c.intercept;
        r.coefficients[1] = c.slope;
        compute_fit(e.data, e.model(), r);
        EXPECT_EQ(r.relative_available, c.relative_available);
        if (c.relative_available) {
            EXPECT_NEAR(r.mean_abs_relative, c.mean_abs_relative,
                        1e-9 * c.mean_abs_relative + 1e-15);
        }
        EXPECT_EQ(r.determination_available, c.determination_available);
        if (c.determination_available) {
            EXPECT_NEAR(r.determination, c.determination, 1e-15);
        }
    }
}

TEST(Estimates, IncompleteObservationsAreMarked)
{
    Engine e;
    load(e, "X Y\n1 3\n# 4\n2 5\n3 #\n4 9.5\n", "Y", {"X"});
    fit(e);
    const LadResult& r = e.result();
    for (int i : {2, 4}) {
        EXPECT_EQ(r.predicted[i], UNDEFINED_REAL) << i;
        EXPECT_EQ(r.residuals[i], UNDEFINED_REAL) << i;
    }
    // The complete ones: (1, 3), (2, 5), (4, 9.5); the fit passes through two.
    Real sum = 0;
    for (int i : {1, 3, 5}) {
        EXPECT_NEAR(r.predicted[i] + r.residuals[i], data_value(e.data, 2, i), 1e-12) << i;
        sum += std::fabs(r.residuals[i]);
    }
    EXPECT_NEAR(r.sum_abs_residuals, sum, 1e-12);
    EXPECT_EQ(r.medians[1], 2);
    EXPECT_NEAR(r.means[1], 7.0 / 3, 1e-15);
}

TEST(Estimates, MediansOfOddAndEvenCounts)
{
    Engine e;
    load(e, "X Y\n4 1\n1 8\n3 2\n2.5 7\n", "Y", {"X"});
    compute_medians(e.data, e.model(), e.lad(), e.result());
    EXPECT_EQ(e.result().medians[1], 2.75);
    EXPECT_EQ(e.result().medians[2], 4.5);
    for (int i = 1; i <= OBSERVATION_SLOTS; ++i) EXPECT_EQ(e.work.lad.sort_work[i], 0) << i;

    Real odd[] = {0, 1, 2, 3};
    EXPECT_EQ(median_of_sorted(3, odd), 2);
}

TEST(Estimates, SortAscending)
{
    std::mt19937 rng(2385);
    std::uniform_int_distribution<int> few(-3, 3);
    std::uniform_real_distribution<Real> any(-100, 100);
    for (int trial = 0; trial < 300; ++trial) {
        const int count = trial % 82;
        std::vector<Real> values(static_cast<std::size_t>(count) + 1, 0);
        for (int i = 1; i <= count; ++i) {
            Real v = trial % 3 == 0 ? few(rng) : any(rng);  // many duplicates, or none
            if (trial % 5 == 1) v = count - i;              // descending
            values[static_cast<std::size_t>(i)] = v;
        }
        std::vector<Real> expected(values.begin() + 1, values.end());
        std::sort(expected.begin(), expected.end());
        sort_ascending(1, count, values.data());
        EXPECT_EQ(std::vector<Real>(values.begin() + 1, values.end()), expected) << trial;
    }
}

// The selections give the sort's values bit for bit: with many equal
// values, with zeros of both signs (left to the sort), NaNs and infinities.
TEST(Estimates, SelectionsEqualTheSort)
{
    std::mt19937 rng(4111);
    std::uniform_int_distribution<int> few(-3, 3);
    std::uniform_real_distribution<Real> any(-100, 100);
    const Real specials[] = {0.0, -0.0, std::numeric_limits<Real>::infinity(),
                             -std::numeric_limits<Real>::infinity(),
                             std::numeric_limits<Real>::quiet_NaN()};
    int selected = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        SCOPED_TRACE(trial);
        const int count = 1 + trial % 81;
        std::vector<Real> values(static_cast<std::size_t>(count) + 1, 0);
        for (int i = 1; i <= count; ++i) {
            Real v = trial % 3 == 0 ? few(rng) : any(rng);
            if (trial % 7 == 2 && rng() % 4 == 0) v = specials[rng() % (trial % 2 == 0 ? 2 : 5)];
            values[static_cast<std::size_t>(i)] = v;
        }
        std::vector<Real> sorted = values;
        sort_ascending(1, count, sorted.data());
        std::vector<Real> work = values;
        const Real expected = median_of_sorted(count, sorted.data());
        const Real median = median_by_selection(count, work.data());
        EXPECT_EQ(std::memcmp(&median, &expected, sizeof median), 0) << median << " " << expected;

        const int h = (count + 1) / 2;
        const int f = std::max(1, count / 6);
        if (h - f < 1) continue;
        work = values;
        Real low = 0;
        Real high = 0;
        order_statistics(work.data(), count, h - f, h + f, low, high);
        const std::size_t lo = static_cast<std::size_t>(h - f);
        const std::size_t hi = static_cast<std::size_t>(h + f);
        EXPECT_EQ(std::memcmp(&low, &sorted[lo], sizeof low), 0);
        EXPECT_EQ(std::memcmp(&high, &sorted[hi], sizeof high), 0);
        ++selected;
    }
    EXPECT_GT(selected, 1500);
}

// A value of one of the kinds the ranks must keep apart or together: many
// equal ones, zeros of one sign or of both, infinities, NaN, the smallest
// and the largest magnitudes.
Real awkward_value(std::mt19937& rng, int kind)
{
    constexpr Real inf = std::numeric_limits<Real>::infinity();
    const Real few = static_cast<Real>(static_cast<int>(rng() % 7) - 3);
    switch (kind) {
    case 0: return few;                                             // ties, and zeros of one sign
    case 1: return few == 0 ? -0.0 : few * 2.385;                   // only negative zeros
    case 2: return few == 0 ? (rng() % 2 == 0 ? 0.0 : -0.0) : few;  // both zeros: the sort's way
    case 3: {
        const Real special[] = {inf,
                                -inf,
                                std::numeric_limits<Real>::denorm_min(),
                                -std::numeric_limits<Real>::max(),
                                1e-300,
                                few};
        return special[rng() % 6];
    }
    case 4: return rng() % 9 == 0 ? std::numeric_limits<Real>::quiet_NaN() : few;
    default: return std::uniform_real_distribution<Real>(-100, 100)(rng);
    }
}

bool same_bits(Real a, Real b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The medians and every pair of order statistics of up to 80 values of
// every kind give the sort's bits: the counting of a few values, the
// selection of more, and the sort where the order is not one.
TEST(Estimates, CountedRanksEqualTheSortBitForBit)
{
    std::mt19937 rng(9337);
    for (int trial = 0; trial < 1200; ++trial) {
        const int count = 1 + trial % 80;
        const int kind = (trial / 80) % 6;
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " count " << count);
        std::vector<Real> values(static_cast<std::size_t>(count) + 1, 0);
        for (int i = 1; i <= count; ++i)
            values[static_cast<std::size_t>(i)] = awkward_value(rng, kind);
        std::vector<Real> sorted = values;
        sort_ascending(1, count, sorted.data());
        std::vector<Real> work = values;
        ASSERT_TRUE(same_bits(median_by_selection(count, work.data()),
                              median_of_sorted(count, sorted.data())));
        // Every pair up to 32 values (as many as are counted), some pairs above.
        std::vector<std::pair<int, int>> pairs;
        for (int low = 1; low < count && count <= 32; ++low) {
            for (int high = low + 1; high <= count; ++high) pairs.emplace_back(low, high);
        }
        for (int pair = 0; pair < 60 && count > 32; ++pair) {
            const int low = 1 + static_cast<int>(rng() % static_cast<unsigned>(count - 1));
            pairs.emplace_back(low, low + 1 + static_cast<int>(rng() % (count - low)));
        }
        for (const auto& [low, high] : pairs) {
            work = values;
            Real at_low = 0;
            Real at_high = 0;
            order_statistics(work.data(), count, low, high, at_low, at_high);
            ASSERT_TRUE(same_bits(at_low, sorted[static_cast<std::size_t>(low)])) << low;
            ASSERT_TRUE(same_bits(at_high, sorted[static_cast<std::size_t>(high)])) << high;
        }
    }
}

// The medians of whole columns, with incomplete observations and without
// (a column is then counted in place), give the sort's bits and leave the
// work area clear.
TEST(Estimates, MediansOfColumnsEqualTheSortBitForBit)
{
    std::mt19937 rng(5821);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 1 + trial % 80;
        const int kind = (trial / 7) % 6;
        const bool gaps = trial % 3 == 0;
        std::string text = "X1 X2 Y\n";
        for (int i = 1; i <= n; ++i) text += gaps && rng() % 4 == 0 ? "1 # 2\n" : "1 1 1\n";
        SCOPED_TRACE(text);
        Engine e;
        load(e, text, "Y", {"X1", "X2"});
        for (int v = 1; v <= 3; ++v) {
            for (int i = 1; i <= n; ++i) data_value(e.data, v, i) = awkward_value(rng, kind);
        }
        compute_medians(e.data, e.model(), e.lad(), e.result());
        for (int v = 1; v <= 3; ++v) {
            std::vector<Real> complete(1, 0);
            for (int i = 1; i <= n; ++i) {
                if (e.model().incomplete[i] == 0) complete.push_back(data_value(e.data, v, i));
            }
            const int count = static_cast<int>(complete.size()) - 1;
            sort_ascending(1, count, complete.data());
            EXPECT_TRUE(same_bits(e.result().medians[v], median_of_sorted(count, complete.data())))
                << v;
        }
        for (int i = 1; i <= OBSERVATION_SLOTS; ++i) ASSERT_EQ(e.work.lad.sort_work[i], 0) << i;
    }
}

// The accuracy check bit for bit as plainly written (each recomputed value
// the sum of its terms in the order of the starting basis), on random
// tableaux of every height, the rows that do not fill a group of four too.
TEST(Estimates, AccuracyCheckEqualsThePlainSumsBitForBit)
{
    std::mt19937 rng(1707);
    std::uniform_real_distribution<Real> value(-9, 9);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const int m = 1 + trial % MAX_LP_ROWS;
        const int n = std::min(MAX_LP_COLUMNS, m + 1 + static_cast<int>(rng() % 60));
        Engine e;
        LpTableau& t = e.tableau();
        lad_test::shape(t, m, n);
        for (int i = 1; i <= m; ++i) {
            for (int j = 1; j <= n; ++j) t.rows[i][j] = rng() % 4 == 0 ? 0.0 : value(rng);
            t.rhs[i] = value(rng) * 100;
            t.basis[i] = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
        }
        take_lp_snapshot(t, e.work.lad.snapshot);
        for (int i = 1; i <= m; ++i) t.rhs[i] = value(rng);
        check_lp_accuracy(t, e.work.lad.snapshot, e.lad(), e.result());
        const LpSnapshot& s = e.work.lad.snapshot;
        Real sum = 0;
        Real size = 0;
        for (int i = 1; i <= m; ++i) {
            Real w = 0;
            for (int j = 1; j <= m; ++j) w = t.rows[i][s.basis[j]] * s.rhs[j] + w;
            const Real d = w - t.rhs[i];
            sum = sum + d * d;
            size += w * w;
        }
        const Real inaccuracy = std::sqrt(sum);
        const Real solution_size = std::sqrt(size);
        EXPECT_EQ(std::memcmp(&e.result().lp_inaccuracy, &inaccuracy, sizeof inaccuracy), 0);
        EXPECT_EQ(std::memcmp(&e.result().lp_solution_size, &solution_size, sizeof size), 0);
    }
}

// The estimates are read from the basic columns of the task's layout (AP,
// AN, then BPj and BNj), whatever the tableau's names.
TEST(Estimates, ExtractByColumnPosition)
{
    Engine e;
    LpTableau& t = e.tableau();
    clear_lp_tableau(t);
    t.column_count = 10;
    for (int j = 1; j <= 10; ++j) t.column_names[j] = "V" + std::to_string(j);
    t.row_count = 4;
    const int basis[] = {7, 2, 4, 9};  // BP3, AN, BN1, P1
    const Real values[] = {2.5, 1.25, 0.5, 3};
    for (int r = 1; r <= 4; ++r) {
        t.basis[r] = basis[r - 1];
        t.rhs[r] = values[r - 1];
    }
    e.model().explaining_count = 3;
    extract_estimates(t, e.model(), e.result());
    EXPECT_EQ(e.result().intercept, -1.25);
    EXPECT_EQ(e.result().coefficients[1], -0.5);
    EXPECT_EQ(e.result().coefficients[2], 0);  // both parts non-basic
    EXPECT_EQ(e.result().coefficients[3], 2.5);
}

TEST(Estimates, AccuracyOfTheBasicSolution)
{
    Engine e;
    load(e, lad_test::read_text_file(lad_test::engine_data_path("stackloss.dat")), "STACKLOSS",
         {"AIRFLOW", "WATERTEMP", "ACIDCONC"});
    ASSERT_EQ(build_lp_task(e.data, e.model(), e.tableau()), LpStatus::Ok);
    take_lp_snapshot(e.tableau(), e.work.lad.snapshot);
    // The starting tableau is its own exact basic solution.
    check_lp_accuracy(e.tableau(), e.work.lad.snapshot, e.lad(), e.result());
    EXPECT_EQ(e.result().lp_inaccuracy, 0);

    fit(e);
    const Real solved = e.result().lp_inaccuracy;
    EXPECT_LT(solved, 1e-9);
    // A value off by 0.001 in one row shows as that distance.
    e.tableau().rhs[2] += 0.001;
    check_lp_accuracy(e.tableau(), e.work.lad.snapshot, e.lad(), e.result());
    EXPECT_NEAR(e.result().lp_inaccuracy, 0.001, 1e-8);
}

}  // namespace

namespace {

// The observations the fit passes through are those whose rows have no basic
// deviation column of a value other than 0 in the final tableau; their
// residuals, where they are rounding of their terms, are exactly zero, and
// no other residual is.
TEST(Estimates, ResidualsOfTheObservationsOnTheFitAreZero)
{
    Engine e;
    // Near 1E8 the residuals of observations 1 and 5 computed from the fit
    // are rounding of about 1E-7; observation 3 is incomplete.
    load(e,
         "X Y\n99999999.61 1.04\n100000000.05 4.86\n# 2\n99999999.83 4.39\n99999999.83 1.6\n"
         "100000000.06 4.38\n",
         "Y", {"X"});
    fit(e);
    const LadResult& r = e.result();
    const int on_fit[] = {0, 1, 0, 0, 0, 0, 1};
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.on_fit[i], on_fit[i]) << i;
    EXPECT_EQ(r.residuals[1], 0.0);
    EXPECT_FALSE(std::signbit(r.residuals[1]));
    EXPECT_EQ(r.residuals[6], 0.0);
    // Their fitted values are the observed ones.
    EXPECT_EQ(r.predicted[1], 1.04);
    EXPECT_EQ(r.predicted[6], 4.38);
    EXPECT_EQ(r.residuals[3], UNDEFINED_REAL);
    // The slope through observations 1 and 5, in the arithmetic of the data.
    const Real slope = (4.38 - 1.04) / (100000000.06 - 99999999.61);
    EXPECT_NEAR(r.coefficients[1], slope, 1e-15 * slope);
    EXPECT_NEAR(r.sum_abs_residuals,
                std::fabs(r.residuals[2]) + std::fabs(r.residuals[4]) + std::fabs(r.residuals[5]),
                1e-15);

    // Given estimates: beside terms of about 10 a residual of 1E-15 of an
    // observation on the fit is rounding, one of 1E-10 is not (the basis'
    // values were not accurate); off the fit even 1E-15 is kept, and so is a
    // residual in units of 1E-9.
    Engine g;
    load(g, "X Y\n1 3.000000000000001\n2 5.0000000001\n3 0.000000007\n4 9.000000000000001\n", "Y",
         {"X"});
    LadResult& given = g.result();
    compute_medians(g.data, g.model(), g.lad(), given);
    given.intercept = 1;
    given.coefficients[1] = 2;
    for (int i : {1, 2, 3}) given.on_fit[i] = 1;
    given.on_fit[4] = 0;
    compute_fit(g.data, g.model(), given);
    EXPECT_EQ(given.residuals[1], 0.0);
    EXPECT_EQ(given.predicted[1], data_value(g.data, 2, 1));
    EXPECT_NEAR(given.residuals[2], 1e-10, 1e-15);
    EXPECT_NEAR(given.residuals[3], 0.000000007 - 7, 1e-12);
    EXPECT_NEAR(given.residuals[4], 1.7763568394002505e-15, 1e-30);
    EXPECT_EQ(given.predicted[4], 9.0);
    given.intercept = 0;
    given.coefficients[1] = 0;
    compute_fit(g.data, g.model(), given);
    EXPECT_EQ(given.residuals[3], data_value(g.data, 2, 3));
}

// The final basis puts an observation on the fit only when its deviation is 0
// in the basic solution: a basic deviation of value 0 (a degenerate basis)
// counts, one of a value other than 0 does not, however small.
TEST(Estimates, TheFinalBasisTellsWhichObservationsAreOnTheFit)
{
    Engine e;
    load(e, "X Y\n1 3\n2 5\n3 7.5\n4 9\n", "Y", {"X"});
    LpTableau& t = e.tableau();
    clear_lp_tableau(t);
    // Columns AP AN BP1 BN1, then P1..P4 (5..8) and N1..N4 (9..12).
    t.column_count = 12;
    t.row_count = 4;
    const int basis[] = {1, 3, 7, 12};  // AP, BP1, P3 at 0.5, N4 at 0
    const Real values[] = {1, 2, 0.5, 0};
    for (int row = 1; row <= 4; ++row) {
        t.basis[row] = basis[row - 1];
        t.rhs[row] = values[row - 1];
    }
    extract_estimates(t, e.model(), e.result());
    const int on_fit[] = {0, 1, 1, 0, 1};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(e.result().on_fit[i], on_fit[i]) << i;
    t.rhs[3] = 1e-300;
    t.rhs[4] = 1e-300;
    extract_estimates(t, e.model(), e.result());
    EXPECT_EQ(e.result().on_fit[3], 0);
    EXPECT_EQ(e.result().on_fit[4], 0);
}

TEST(Estimates, ADeterminationInAnyUnits)
{
    // y = (2, 4, 9) x 1E-8: median 4E-8, D = 7E-8; only a constant y has none.
    Engine e;
    load(e, "X Y\n1 0.00000002\n2 0.00000004\n3 0.00000009\n", "Y", {"X"});
    LadResult& r = e.result();
    compute_means(e.data, e.model(), r);
    compute_medians(e.data, e.model(), e.lad(), r);
    r.intercept = 0.00000004;
    r.coefficients[1] = 0;
    compute_fit(e.data, e.model(), r);
    ASSERT_TRUE(r.determination_available);
    EXPECT_NEAR(r.determination, 0, 1e-12);
}

}  // namespace
