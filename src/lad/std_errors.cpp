// Standard errors of the LAD estimates: tau^2 (X'X)^-1, with tau estimated from
// the spacing of the ordered residuals around their middle (the sparsity of
// the errors at the median), and the two-sided probabilities of the t-values.

#include <algorithm>
#include <cmath>

#include "lad/lad.h"

namespace {

constexpr int SPREAD_FRACTION = 6;  // the half-width is a sixth of the residuals kept

Real& cross(Real* s, int row, int column) { return s[row * CROSS_PRODUCT_STRIDE + column]; }

void clear_sort_work(LadWork& work)
{
    for (int i = 1; i <= OBSERVATION_SLOTS; ++i) work.sort_work[i] = 0;
}

void fill_cross_products(const DataMatrix& data, const ModelSpec& model, const LadResult& result,
                         int kept, int dropped, Real* s)
{
    const int k = model.explaining_count;
    const int n = model.complete_count;
    for (int i = 0; i < CROSS_PRODUCT_STRIDE * CROSS_PRODUCT_STRIDE; ++i) s[i] = 0;
    // Every sum of x(l, i) x(j, i) runs over the observations in order; the
    // sums are kept side by side in the upper triangle so that they advance
    // together, one observation at a time.
    const Real* x[MAX_VARIABLES + 1];
    for (int j = 1; j <= k; ++j) x[j] = data_column(data, model.used_variables[j]);
    for (int i = 1; i <= data.observation_count; ++i) {
        if (model.incomplete[i] != 0) continue;
        for (int j = 1; j <= k; ++j) {
            const Real xj = x[j][i];
            Real* row = s + j * CROSS_PRODUCT_STRIDE;
            for (int l = j; l <= k; ++l) row[l] = row[l] + x[l][i] * xj;
        }
    }
    for (int j = 1; j <= k; ++j) {
        for (int l = j + 1; l <= k; ++l) cross(s, l, j) = cross(s, j, l);
    }
    cross(s, 0, 0) = kept + dropped;
    for (int j = 1; j <= k; ++j) {
        cross(s, 0, j) = n * result.means[j];
        cross(s, j, 0) = cross(s, 0, j);
    }
}

// tau * sqrt(d) for a diagonal entry d of the inverse; false when d is
// negative (rounding in a nearly singular matrix) or the result negligible.
bool standard_error(Real diagonal, Real scale, Real& error)
{
    if (!(diagonal >= 0)) return false;
    error = std::sqrt(diagonal) * scale;
    return error >= EPS_TINY;
}

}  // namespace

bool invert_cross_products(int last, Real* s)
{
    Real w[CROSS_PRODUCT_STRIDE];
    for (int r = 0; r <= last; ++r) {
        Real p = cross(s, r, r);
        if (p < EPS_TINY) return false;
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

StdErrorsNote compute_standard_errors(const DataMatrix& data, const ModelSpec& model,
                                      LadWork& work, LadResult& result)
{
    const int k = model.explaining_count;
    const int n = model.complete_count;
    Real* sorted = work.sort_work;
    clear_sort_work(work);

    // The fit passes through at most k + 1 observations; only that many zero
    // residuals are left out of the order statistics.
    int kept = 0;
    int dropped = 0;
    for (int i = 1; i <= data.observation_count; ++i) {
        if (model.incomplete[i] != 0) continue;
        Real residual = result.residuals[i];
        if (std::fabs(residual) < EPS_TINY && dropped < k + 1) {
            ++dropped;
        } else {
            sorted[++kept] = residual;
        }
    }
    sort_ascending(1, kept, sorted);

    const int h = kept % 2 != 0 ? (kept + 1) / 2 : kept / 2;
    const int f = std::max(1, kept / SPREAD_FRACTION);
    result.std_errors_available = false;
    if (h - f < 1) return StdErrorsNote::NotEnoughObservations;
    if (h + f > OBSERVATION_SLOTS) return StdErrorsNote::TooManyObservations;
    // The spread is scaled by the number of observations in the fit.
    const Real spread = n * (sorted[h + f] - sorted[h - f]);
    if (!(std::fabs(spread) > EPS_TINY)) return StdErrorsNote::None;
    const Real density = (2 * f) / spread;
    if (!(std::fabs(2 * density) > EPS_TINY)) return StdErrorsNote::None;
    result.residual_scale = 0.5 / density;

    Real* s = work.cross_products;
    fill_cross_products(data, model, result, kept, dropped, s);
    if (!invert_cross_products(k, s)) return StdErrorsNote::None;

    for (int j = 1; j <= k; ++j) {
        if (!standard_error(cross(s, j, j), result.residual_scale, result.std_errors[j])) {
            return StdErrorsNote::None;
        }
        result.t_values[j] = result.coefficients[j] / result.std_errors[j];
    }
    if (!standard_error(cross(s, 0, 0), result.residual_scale, result.intercept_std_error)) {
        return StdErrorsNote::None;
    }
    result.intercept_t = result.intercept / result.intercept_std_error;
    result.std_errors_available = true;
    clear_sort_work(work);
    return StdErrorsNote::None;
}

void compute_probabilities(const ModelSpec& model, LadResult& result)
{
    if (!result.std_errors_available) return;
    const int k = model.explaining_count;
    const int df = model.complete_count - k - 1;
    auto two_sided = [df](Real t) {
        Real p = prob_t(t, df);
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
