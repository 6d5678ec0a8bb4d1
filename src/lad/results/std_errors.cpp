// Standard errors of the LAD estimates: tau^2 (X'X)^-1, with tau estimated from
// the spacing of the ordered residuals around their middle (the sparsity of
// the errors at the median), and the two-sided probabilities of the t-values.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "lad/lad.h"

namespace {

constexpr int SPREAD_FRACTION = 6;  // the half-width is a sixth of the residuals kept

// Four Reals as one vector value (two halves without AVX).
typedef Real Group __attribute__((vector_size(4 * sizeof(Real))));
// The centred values of an observation, [1..k], then zeros to a whole group past k.
constexpr int CENTRED_STRIDE = MAX_VARIABLES + 4;
// The values of a variable past the last one of a group.
constexpr Real ZERO_COLUMN[DATA_COLUMN_STRIDE] = {};

Real& cross(Real* s, int row, int column) { return s[row * CROSS_PRODUCT_STRIDE + column]; }

// The cross products of the explaining variables about their means, in
// indices 0..k-1 of the matrix (the rest is left as it was): the slopes'
// block of (X'X)^-1 is the inverse of this matrix, which keeps its digits
// however far the variables lie from their origin. Each variable is centred
// on its computed mean c and the sum corrected by n d d', d being the mean
// of x - c, so that the rounding of the means does not enter either. Each
// sum adds its terms in the order of the observations, in a register: the
// centred values are found once, observation by observation.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
fill_centred_cross_products(const DataMatrix& data, const ModelSpec& model, const LadResult& result,
                            Real* s)
{
    const int k = model.explaining_count;
    const int n = model.complete_count;
    int complete[OBSERVATION_SLOTS];
    int count = 0;
    for (int i = 1; i <= data.observation_count && count < OBSERVATION_SLOTS; ++i) {
        if (model.incomplete[i] == 0) complete[count++] = i;
    }
    // The columns in whole groups of four: past k a column of zeros with a
    // mean of zero.
    const Real* x[CENTRED_STRIDE];
    Real mean[CENTRED_STRIDE];
    for (int j = 1; j < CENTRED_STRIDE; ++j) {
        x[j] = j <= k ? data_column(data, model.used_variables[j]) : ZERO_COLUMN;
        mean[j] = j <= k ? result.means[j] : 0;
    }
    // Rows of the centred values, with zeros past k to the last group that
    // starts at k; each variable's shift is the sum of its column in the
    // order of the observations, four variables side by side.
    alignas(32) Real d[OBSERVATION_SLOTS][CENTRED_STRIDE];
    Real shift[CENTRED_STRIDE];
    for (int j = 1; j <= k; j += 4) {
        Group means;
        std::memcpy(&means, &mean[j], sizeof means);
        Group sum = {};
        for (int c = 0; c < count; ++c) {
            const int i = complete[c];
            const Group centred = Group{x[j][i], x[j + 1][i], x[j + 2][i], x[j + 3][i]} - means;
            std::memcpy(&d[c][j], &centred, sizeof centred);
            sum = sum + centred;
        }
        std::memcpy(&shift[j], &sum, sizeof sum);
    }
    const Group zeros = {};
    for (int c = 0; c < count; ++c) std::memcpy(&d[c][k + 1], &zeros, sizeof zeros);

    // The sums of a row of the matrix, four at a time (each lane its own
    // sum), four such groups side by side so that their additions overlap
    // (a slot left over repeats the first group, and is not stored).
    constexpr int TOGETHER = 4;
    int row[TOGETHER];
    int first[TOGETHER];
    int taken = 0;
    for (int j = 1; j <= k; ++j) {
        for (int l = j; l <= k; l += 4) {
            row[taken] = j;
            first[taken++] = l;
            const bool last = j == k && l + 4 > k;
            if (taken < TOGETHER && !last) continue;
            for (int q = taken; q < TOGETHER; ++q) {
                row[q] = row[0];
                first[q] = first[0];
            }
            Group sum[TOGETHER] = {};
            for (int c = 0; c < count; ++c) {
                for (int q = 0; q < TOGETHER; ++q) {
                    Group dl;
                    std::memcpy(&dl, &d[c][first[q]], sizeof dl);
                    sum[q] = sum[q] + dl * d[c][row[q]];
                }
            }
            for (int q = 0; q < taken; ++q) {
                for (int r = 0; r < 4 && first[q] + r <= k; ++r) {
                    cross(s, row[q] - 1, first[q] + r - 1) = sum[q][r];
                }
            }
            taken = 0;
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

// The sum over the complete observations of |y| + |a| + sum |b x|.
Real residual_terms(const DataMatrix& data, const ModelSpec& model, const LadResult& result)
{
    const int k = model.explaining_count;
    Real total = 0;
    for (int i = 1; i <= data.observation_count; ++i) {
        if (model.incomplete[i] != 0) continue;
        total += std::fabs(data_value(data, model.used_variables[k + 1], i)) +
                 std::fabs(result.intercept);
        for (int j = 1; j <= k; ++j) {
            total +=
                std::fabs(data_value(data, model.used_variables[j], i) * result.coefficients[j]);
        }
    }
    return total;
}

// The same terms, each observation's added apart and the observations'
// sums kept in four running totals, so that no addition waits long for the
// one before.
Real residual_terms_regrouped(const DataMatrix& data, const ModelSpec& model,
                              const LadResult& result)
{
    const int k = model.explaining_count;
    const Real* y = data_column(data, model.used_variables[k + 1]);
    const Real* x[MAX_VARIABLES + 1];
    for (int j = 1; j <= k; ++j) x[j] = data_column(data, model.used_variables[j]);
    const Real a = std::fabs(result.intercept);
    Real total[4] = {};
    int c = 0;
    for (int i = 1; i <= data.observation_count; ++i) {
        if (model.incomplete[i] != 0) continue;
        Real terms = std::fabs(y[i]) + a;
        for (int j = 1; j <= k; ++j) terms += std::fabs(x[j][i] * result.coefficients[j]);
        total[c++ % 4] += terms;
    }
    return (total[0] + total[1]) + (total[2] + total[3]);
}

// A sum of at most 80 x 20 terms of one sign, rounded in any order, is
// within 1600 x 2^-53 (below 2E-13) of the exact sum, so two orders differ
// by less than 4E-13 of either: far within this share.
constexpr Real TERMS_ORDER_MARGIN = 1e-11;

// tau * sqrt(v) for a variance factor v of the inverse; false when v is not
// positive (rounding in a nearly singular matrix) or the result not finite.
bool standard_error(Real variance, Real scale, Real& error)
{
    if (!(variance > 0)) return false;
    error = std::sqrt(variance) * scale;
    return error > 0 && std::isfinite(error);
}

}  // namespace

// Cloned for the wider divisions of its updates; the same bits in each.
__attribute__((target_clones("avx2", "default"))) bool invert_cross_products(int last, Real* s)
{
    Real w[CROSS_PRODUCT_STRIDE];
    Real diagonal[CROSS_PRODUCT_STRIDE];
    for (int r = 0; r <= last; ++r) diagonal[r] = cross(s, r, r);
    for (int r = 0; r <= last; ++r) {
        // Zero and negative pivots count too.
        Real p = cross(s, r, r);
        if (!(p > 0) || !(p > SINGULAR_PIVOT_SHARE * diagonal[r])) return false;
        for (int q = 0; q <= r; ++q) {
            w[q] = cross(s, q, r);
            cross(s, q, r) = 0;
        }
        for (int q = r; q <= last; ++q) {
            w[q] = cross(s, r, q);
            cross(s, r, q) = 0;
        }
        w[r] = -1;
        for (int q = 0; q <= last; ++q) {
            for (int i = q; i <= last; ++i) cross(s, q, i) = cross(s, q, i) - w[q] * w[i] / p;
        }
    }
    for (int q = 0; q <= last; ++q) {
        for (int i = q; i <= last; ++i) {
            cross(s, q, i) = -cross(s, q, i);
            cross(s, i, q) = cross(s, q, i);
        }
    }
    return true;
}

bool spread_above_terms(Real spread, const DataMatrix& data, const ModelSpec& model,
                        const LadResult& result)
{
    // Above the share of the regrouped sum enlarged by its margin, the
    // spread is above that of the sum in the order of the observations too
    // (a larger product is never rounded below a smaller one). Nearer, or
    // where the regrouped sum is not a normal finite number, the sum is
    // added in that order.
    const Real regrouped = residual_terms_regrouped(data, model, result);
    if (regrouped >= std::numeric_limits<Real>::min() && std::isfinite(regrouped) &&
        spread > ZERO_SPREAD_SHARE * (regrouped * (1 + TERMS_ORDER_MARGIN))) {
        return true;
    }
    return spread > ZERO_SPREAD_SHARE * residual_terms(data, model, result);
}

StdErrorsNote compute_standard_errors(const DataMatrix& data, const ModelSpec& model, LadWork& work,
                                      LadResult& result)
{
    const int k = model.explaining_count;
    const int n = model.complete_count;
    Real* sorted = work.sort_work;

    // The fit passes through at most k + 1 observations; only that many zero
    // residuals are left out of the order statistics. (compute_fit has set
    // the residuals of those observations, and any that are rounding, to
    // exactly 0.)
    int kept = 0;
    int dropped = 0;
    for (int i = 1; i <= data.observation_count; ++i) {
        if (model.incomplete[i] != 0) continue;
        Real residual = result.residuals[i];
        if (residual == 0 && dropped < k + 1) {
            ++dropped;
        } else {
            sorted[++kept] = residual;
        }
    }
    const int h = kept % 2 != 0 ? (kept + 1) / 2 : kept / 2;
    const int f = std::max(1, kept / SPREAD_FRACTION);
    result.std_errors_available = false;
    const bool enough = h - f >= 1;
    const bool within = h + f <= OBSERVATION_SLOTS;
    Real below = 0;
    Real above = 0;
    if (enough && within) order_statistics(sorted, kept, h - f, h + f, below, above);
    // The work area is left clear, as it was found.
    for (int i = 1; i <= kept; ++i) sorted[i] = 0;
    if (!enough) return StdErrorsNote::NotEnoughObservations;
    if (!within) return StdErrorsNote::TooManyObservations;
    // The spread is scaled by the number of observations in the fit. It is
    // judged against the terms the residuals are computed from, so that in
    // any units only a perfect fit has none.
    const Real spread = n * (above - below);
    if (!spread_above_terms(spread, data, model, result) || !std::isfinite(spread)) {
        return StdErrorsNote::None;
    }
    const Real density = (2 * f) / spread;
    result.residual_scale = 0.5 / density;
    if (!(result.residual_scale > 0) || !std::isfinite(result.residual_scale)) {
        return StdErrorsNote::None;
    }

    Real* s = work.cross_products;
    fill_centred_cross_products(data, model, result, s);
    if (!invert_cross_products(k - 1, s)) return StdErrorsNote::None;

    for (int j = 1; j <= k; ++j) {
        if (!standard_error(cross(s, j - 1, j - 1), result.residual_scale, result.std_errors[j])) {
            return StdErrorsNote::None;
        }
        result.t_values[j] = result.coefficients[j] / result.std_errors[j];
    }
    // The intercept's factor: 1/n + m' C^-1 m with m the means.
    Real quadratic = 0;
    for (int j = 1; j <= k; ++j) {
        for (int l = 1; l <= k; ++l) {
            quadratic += result.means[j] * cross(s, j - 1, l - 1) * result.means[l];
        }
    }
    if (!standard_error(1.0 / n + quadratic, result.residual_scale, result.intercept_std_error)) {
        return StdErrorsNote::None;
    }
    result.intercept_t = result.intercept / result.intercept_std_error;
    result.std_errors_available = true;
    return StdErrorsNote::None;
}

void compute_probabilities(const ModelSpec& model, LadResult& result)
{
    if (!result.std_errors_available) return;
    const int k = model.explaining_count;
    const int df = model.complete_count - k - 1;
    const TDistribution distribution = t_distribution(df);
    auto two_sided = [&distribution](Real t) {
        Real p = prob_t(distribution, t);
        return p == UNDEFINED_REAL ? UNDEFINED_REAL : (1 - p) * 2;
    };
    if (df <= 0) {
        result.intercept_prob = UNDEFINED_REAL;
        for (int j = 1; j <= k; ++j) result.probabilities[j] = UNDEFINED_REAL;
        return;
    }
    result.intercept_prob = two_sided(result.intercept_t);
    for (int j = 1; j <= k; ++j) result.probabilities[j] = two_sided(result.t_values[j]);
}
