// The regression results read from the optimal tableau: the accuracy of its
// basic solution, the estimates, means, medians, fitted values, residuals and
// the measures of fit.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "lad/lad.h"

void check_lp_accuracy(const LpTableau& t, const LpSnapshot& s, LadWork& work, LadResult& result)
{
    // The starting basic columns were unit columns, so their final columns
    // hold the inverse of the final basis: w is the basic solution recomputed
    // from the starting right-hand side.
    // Each w[i] adds its terms in the order of j, in a register; four rows
    // advance side by side, so that their sums do not wait for each other.
    const int m = t.row_count;
    Real* w = work.accuracy_work;
    int i = 1;
    for (; i + 3 <= m; i += 4) {
        const Real* r0 = t.rows[i];
        const Real* r1 = t.rows[i + 1];
        const Real* r2 = t.rows[i + 2];
        const Real* r3 = t.rows[i + 3];
        Real w0 = 0;
        Real w1 = 0;
        Real w2 = 0;
        Real w3 = 0;
        for (int j = 1; j <= m; ++j) {
            const int column = s.basis[j];
            const Real b = s.rhs[j];
            w0 = r0[column] * b + w0;
            w1 = r1[column] * b + w1;
            w2 = r2[column] * b + w2;
            w3 = r3[column] * b + w3;
        }
        w[i] = w0;
        w[i + 1] = w1;
        w[i + 2] = w2;
        w[i + 3] = w3;
    }
    for (; i <= m; ++i) {
        const Real* row = t.rows[i];
        Real value = 0;
        for (int j = 1; j <= m; ++j) value = row[s.basis[j]] * s.rhs[j] + value;
        w[i] = value;
    }
    Real sum = 0;
    Real size = 0;
    for (int r = 1; r <= m; ++r) {
        Real d = w[r] - t.rhs[r];
        sum = sum + d * d;
        size += w[r] * w[r];
    }
    result.lp_inaccuracy = sum > 0 ? std::sqrt(sum) : 0;
    result.lp_solution_size = size > 0 ? std::sqrt(size) : 0;
}

bool lp_solution_inaccurate(Real inaccuracy, Real solution_size)
{
    const Real unit = std::clamp(solution_size, Real{1}, ORDINARY_SOLUTION_SIZE);
    // Written as "not below", so that a distance or a size that is not a
    // number warns too; an exact solution (distance 0) never does.
    return !(inaccuracy < INACCURACY_WARNING_LEVEL * (solution_size / unit)) && inaccuracy != 0;
}

void extract_estimates(const LpTableau& t, const ModelSpec& model, LadResult& result)
{
    // The task's columns: AP, AN, then BPj and BNj at 2j + 1 and 2j + 2.
    const int k = std::clamp(model.explaining_count, 0, MAX_VARIABLES - 1);
    Real ap = 0;
    Real an = 0;
    // Only the places 1..k are used, and only they are cleared.
    Real bp[MAX_VARIABLES + 1];
    Real bn[MAX_VARIABLES + 1];
    for (int j = 1; j <= k; ++j) bp[j] = bn[j] = 0;
    for (int i = 1; i <= t.row_count; ++i) {
        const int j = t.basis[i];
        if (j == 1) {
            ap = t.rhs[i];
        } else if (j == 2) {
            an = t.rhs[i];
        } else if (j >= 3 && j <= 2 * k + 2 && j % 2 != 0) {
            bp[(j - 1) / 2] = t.rhs[i];
        } else if (j >= 3 && j <= 2 * k + 2) {
            bn[(j - 1) / 2] = t.rhs[i];
        }
    }
    result.intercept = ap - an;
    for (int j = 1; j <= k; ++j) result.coefficients[j] = bp[j] - bn[j];

    // Row r (the r-th complete observation) has the deviation columns
    // e + r and e + m + r. The final basis puts the observation on the fit
    // when both are 0 in its basic solution: non-basic, or basic at 0 (a
    // degenerate basis passes through more observations than it has rows
    // of coefficients).
    std::memset(result.on_fit, 0, sizeof result.on_fit);
    const int m = t.row_count;
    const int e = 2 * model.explaining_count + 2;
    if (t.column_count != e + 2 * m) return;
    bool off_fit[MAX_LP_ROWS + 1];
    for (int r = 1; r <= m; ++r) off_fit[r] = false;
    for (int i = 1; i <= m; ++i) {
        const int j = t.basis[i];
        if (j > e && j <= e + 2 * m && t.rhs[i] != 0)
            off_fit[j - e <= m ? j - e : j - e - m] = true;
    }
    // Row r belongs to the r-th complete observation in data order.
    int r = 0;
    for (int i = 1; i <= OBSERVATION_SLOTS && r < m; ++i) {
        if (model.incomplete[i] != 0) continue;
        ++r;
        result.on_fit[i] = off_fit[r] ? 0 : 1;
    }
}

void compute_means(const DataMatrix& data, const ModelSpec& model, LadResult& result)
{
    const int used_count = model.explaining_count + 1;
    for (int v = 1; v <= used_count; ++v) {
        const Real* x = data_column(data, model.used_variables[v]);
        Real sum = 0;
        Real count = 0;
        for (int i = 1; i <= data.observation_count; ++i) {
            if (model.incomplete[i] != 0) continue;
            sum = x[i] + sum;
            count = count + 1;
        }
        result.means[v] = sum / count;
    }
}

void sort_ascending(int lo, int hi, Real* a)
{
    if (hi > lo) std::sort(a + lo, a + hi + 1);
}

Real median_of_sorted(int count, const Real* a)
{
    int h = count / 2;
    if (count % 2 != 0) return a[h + 1];
    return (a[h + 1] + a[h]) / 2;
}

namespace {

// Whether any order of a[1..count] by value has the same bits in every
// place, so that a selection gives what the sort gives: not with a NaN, nor
// with zeros of both signs (equal, but which goes where is the sort's way).
bool one_order(const Real* a, int count)
{
    // By the bits, without a branch: 0 is all zero bits, -0 the sign bit alone.
    constexpr std::uint64_t SIGN_BIT = std::uint64_t{1} << 63;
    bool positive_zero = false;
    bool negative_zero = false;
    bool numbers = true;
    for (int i = 1; i <= count; ++i) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, a + i, sizeof bits);
        numbers &= a[i] == a[i];
        positive_zero |= bits == 0;
        negative_zero |= bits == SIGN_BIT;
    }
    return numbers && !(positive_zero && negative_zero);
}

// Four Reals as one vector value (two halves without AVX), and the lanes of
// a comparison of two.
typedef Real Group __attribute__((vector_size(4 * sizeof(Real))));
typedef decltype(Group{} < Group{}) Lanes;

// Up to this many values are ranked by counting (count^2 comparisons,
// sixteen at a time and without branches); more go to the selection.
constexpr int COUNTED_RANKS_LIMIT = 32;

// What the counting gathers: the least values of the two ranks, and the
// marks of a NaN (the one value not above itself) and of zeros of either
// sign among the values.
struct Counted {
    Group least_first;
    Group least_second;
    Lanes unordered;
    Lanes positive_zero;
    Lanes negative_zero;
};

// For the groups values[0..G-1], the g-th to the (g + G - 1)-th, the number
// of a[1..count] not above each value; the values of ranks first and
// second among them taken into the least ones (inlined into the cloned
// loop below).
template <int G>
[[gnu::always_inline]] inline void count_groups(const Real* a, int count, const Group* values,
                                                int g, const Lanes& first, const Lanes& second,
                                                Counted& counted)
{
    const Group none = Group{} + std::numeric_limits<Real>::infinity();
    const Lanes sign_bit = (Lanes)(Group{-0.0, -0.0, -0.0, -0.0});
    Lanes not_above[G] = {};
    for (int j = 1; j <= count; ++j) {
        const Group b = {a[j], a[j], a[j], a[j]};
        for (int q = 0; q < G; ++q) not_above[q] -= b <= values[q];
    }
    for (int q = 0; q < G; ++q) {
        const Group taken_first = not_above[q] >= first ? values[q] : none;
        const Group taken_second = not_above[q] >= second ? values[q] : none;
        counted.least_first = taken_first < counted.least_first ? taken_first : counted.least_first;
        counted.least_second =
            taken_second < counted.least_second ? taken_second : counted.least_second;
        const Lanes place = Lanes{0, 1, 2, 3} + 4 * (g + q);
        counted.unordered |= (place < count) & (not_above[q] == 0);
        const Lanes bits = (Lanes)values[q];
        counted.positive_zero |= bits == 0;
        counted.negative_zero |= bits == sign_bit;
    }
}

[[gnu::always_inline]] inline bool any_lane(const Lanes& lanes)
{
    return (lanes[0] | lanes[1] | lanes[2] | lanes[3]) != 0;
}

[[gnu::always_inline]] inline Real least_lane(const Group& g)
{
    return std::min(std::min(g[0], g[1]), std::min(g[2], g[3]));
}

// The values of ranks first and second (each 1..count) among a[1..count],
// count <= COUNTED_RANKS_LIMIT values; false when the values do not have
// one order (see one_order), and nothing is found. The places a value
// takes in the sorted order end at the number of values not above it, so
// the value of rank r is the least of those with r or more values not
// above them.
__attribute__((target_clones("avx2", "default"))) bool
ranks_by_counting(const Real* a, int count, int first, int second, Real& at_first, Real& at_second)
{
    // The values in whole groups of four; a NaN past them is neither below
    // nor above anything, and is never taken (no value is not above it).
    // They are counted sixteen at a time, and the rest eight or four.
    const int groups = (count + 3) / 4;
    Group v[COUNTED_RANKS_LIMIT / 4];
    for (int g = 0; g < COUNTED_RANKS_LIMIT / 4; ++g) {
        Real lane[4];
        for (int q = 0; q < 4; ++q) {
            const int i = 4 * g + q;
            lane[q] = i < count ? a[i + 1] : std::numeric_limits<Real>::quiet_NaN();
        }
        v[g] = Group{lane[0], lane[1], lane[2], lane[3]};
    }
    const Lanes rank_first = Lanes{} + first;
    const Lanes rank_second = Lanes{} + second;
    Counted counted;
    counted.least_first = Group{} + std::numeric_limits<Real>::infinity();
    counted.least_second = counted.least_first;
    counted.unordered = counted.positive_zero = counted.negative_zero = Lanes{};
    int g = 0;
    for (; g + 4 <= groups; g += 4) {
        count_groups<4>(a, count, v + g, g, rank_first, rank_second, counted);
    }
    if (g + 2 <= groups) {
        count_groups<2>(a, count, v + g, g, rank_first, rank_second, counted);
        g += 2;
    }
    if (g < groups) count_groups<1>(a, count, v + g, g, rank_first, rank_second, counted);
    if (any_lane(counted.unordered) ||
        (any_lane(counted.positive_zero) && any_lane(counted.negative_zero))) {
        return false;
    }
    at_first = least_lane(counted.least_first);
    at_second = least_lane(counted.least_second);
    return true;
}

// The median of a[1..count] by counting, when there are 1 to
// COUNTED_RANKS_LIMIT values with one order; false otherwise. The values are
// left as they are.
bool counted_median(const Real* a, int count, Real& median)
{
    if (count < 1 || count > COUNTED_RANKS_LIMIT) return false;
    const int h = count / 2;
    Real lower = 0;
    Real upper = 0;
    if (!ranks_by_counting(a, count, count % 2 != 0 ? h + 1 : h, h + 1, lower, upper)) return false;
    median = count % 2 != 0 ? upper : (upper + lower) / 2;
    return true;
}

}  // namespace

Real median_by_selection(int count, Real* a)
{
    Real median = 0;
    if (counted_median(a, count, median)) return median;
    if (count < 1 || !one_order(a, count)) {
        sort_ascending(1, count, a);
        return median_of_sorted(count, a);
    }
    const int h = count / 2;
    Real* first = a + 1;
    // a[h + 1] of the sorted values: the (h + 1)-th smallest, and below it
    // the largest of the h smaller ones.
    std::nth_element(first, first + h, a + count + 1);
    const Real upper = a[h + 1];
    if (count % 2 != 0) return upper;
    return (upper + *std::max_element(first, first + h)) / 2;
}

void order_statistics(Real* a, int count, int low, int high, Real& at_low, Real& at_high)
{
    const bool ranks = low >= 1 && low < high && high <= count;
    if (ranks && count <= COUNTED_RANKS_LIMIT &&
        ranks_by_counting(a, count, low, high, at_low, at_high)) {
        return;
    }
    if (ranks && one_order(a, count)) {
        std::nth_element(a + 1, a + high, a + count + 1);
        std::nth_element(a + 1, a + low, a + high);
    } else {
        sort_ascending(1, count, a);
    }
    at_low = a[low];
    at_high = a[high];
}

void compute_medians(const DataMatrix& data, const ModelSpec& model, LadWork& work,
                     LadResult& result)
{
    const int used_count = model.explaining_count + 1;
    const int n = data.observation_count;
    int incomplete = 0;
    for (int i = 1; i <= n; ++i) incomplete += model.incomplete[i] != 0 ? 1 : 0;
    // Without incomplete observations a column is its own list of values,
    // which the counting leaves as it is; otherwise the complete values are
    // copied into the work area, and it is cleared afterwards.
    Real* values = work.sort_work;
    int written = 0;
    for (int v = 1; v <= used_count; ++v) {
        const Real* x = data_column(data, model.used_variables[v]);
        if (incomplete == 0 && counted_median(x, n, result.medians[v])) continue;
        int c = 0;
        for (int i = 1; i <= n; ++i) {
            if (model.incomplete[i] == 0) values[++c] = x[i];
        }
        result.medians[v] = median_by_selection(c, values);
        written = c;
    }
    for (int i = 1; i <= written; ++i) values[i] = 0;
}

void compute_fit(const DataMatrix& data, const ModelSpec& model, LadResult& result)
{
    const int k = model.explaining_count;
    const Real* y = data_column(data, model.used_variables[k + 1]);
    const Real* x[MAX_VARIABLES + 1];
    for (int j = 1; j <= k; ++j) x[j] = data_column(data, model.used_variables[j]);
    const Real median_y = result.medians[k + 1];
    Real dispersion = 0;
    Real relative_sum = 0;
    Real relative_count = 0;
    result.sum_abs_residuals = 0;
    result.relative_available = true;
    Real largest_y = 0;
    for (int i = 1; i <= data.observation_count; ++i) {
        if (model.incomplete[i] == 0) largest_y = std::max(largest_y, std::fabs(y[i]));
    }
    result.relative_floor = RELATIVE_ZERO_SHARE * largest_y;

    for (int i = 1; i <= data.observation_count; ++i) {
        if (model.incomplete[i] != 0) {
            result.predicted[i] = UNDEFINED_REAL;
            result.residuals[i] = UNDEFINED_REAL;
            continue;
        }
        Real fitted = result.intercept;
        Real terms = std::fabs(y[i]) + std::fabs(result.intercept);
        for (int j = 1; j <= k; ++j) {
            const Real term = x[j][i] * result.coefficients[j];
            fitted = term + fitted;
            terms += std::fabs(term);
        }
        Real residual = y[i] - fitted;
        // An observation the final basis puts on the fit has the residual 0
        // and its observed value as the fitted one: what is left of its
        // terms is rounding. (Beyond that the basis' values were not
        // accurate, and the residual is kept.)
        if (result.on_fit[i] != 0 && std::fabs(residual) <= ON_FIT_SHARE * terms) {
            residual = 0;
            fitted = y[i];
        }
        result.predicted[i] = fitted;
        result.residuals[i] = residual;
        result.sum_abs_residuals = std::fabs(residual) + result.sum_abs_residuals;
        // A dependent value of (nearly) zero leaves the relative residuals undefined.
        if (!(std::fabs(y[i]) > result.relative_floor)) {
            result.relative_available = false;
        } else {
            relative_sum = std::fabs(residual / y[i]) + relative_sum;
            relative_count = relative_count + 1;
        }
        dispersion = dispersion + std::fabs(y[i] - median_y);
    }

    if (relative_count == 0) result.relative_available = false;
    result.mean_abs_relative =
        result.relative_available ? relative_sum / relative_count : relative_sum;
    // Only a constant y has no dispersion; any other is measured in its own units.
    if (!(dispersion > 0)) {
        result.determination_available = false;
    } else {
        result.determination_available = true;
        result.determination = 1 - result.sum_abs_residuals / dispersion;
    }
}
