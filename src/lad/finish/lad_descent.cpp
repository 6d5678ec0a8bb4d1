// The descent from fit to fit through observations: the LAD fit of a task
// whose LP pivots lose their way in rounding.
//
// A LAD fit of k coefficients passes through k observations (a fit through
// fewer when some columns are combinations of the others). From such a fit,
// moving the fit off one of its observations while it keeps the others is an
// edge; the objective along an edge is piecewise linear, with a bend where
// another observation is reached. Each step takes an edge along which the
// objective falls and goes to the bend where it stops falling (the weighted
// median of the bends), so that the new fit passes through the observation
// reached there instead of the one it left. Every fit is solved afresh from
// the data, in extended precision, so that no rounding builds up; a step that
// would not lower the objective ends the descent, and so does a limit on the
// steps, so that it always ends, with the best fit it has reached.
//
// This is the same walk the simplex makes on the LAD task (a fit through k
// observations is a basis, an edge a pivot), with the side each other
// observation lies on held as the basis holds it, so that observations on
// the fit beyond the k are handled as the simplex handles degenerate rows.

#include <algorithm>
#include <cmath>

#include "lad/finish/lp_finish_parts.h"

namespace {

// A column whose part not explained by the columns before it is below this
// share of its size (or the data's precision, when larger) is left out.
constexpr Wide RANK_TOLERANCE = 1e-15L;
// An edge improves when its slope is below minus this share of its terms.
constexpr Wide SLOPE_TOLERANCE = 1e-11L;
// A residual within this share of its terms is 0.
constexpr Wide RESIDUAL_TOLERANCE = 1e-13L;
// A change of an observation's fit along an edge within this share of its
// terms is 0: the observation is not reached.
constexpr Wide REACH_TOLERANCE = 1e-14L;
// A step may raise the objective by this share of it (rounding) and still count.
constexpr Wide OBJECTIVE_TOLERANCE = 1e-13L;
// Steps without a fall in the objective after which the edges are taken in
// the order of their observations (which cannot go round in a cycle).
constexpr int STALLED_STEP_LIMIT = 10;

Wide column_size(const LpDescentWork& d, int q)
{
    Wide size = 0;
    for (int i = 1; i <= d.m; ++i) size = std::fmax(size, std::fabs(d.x[i][q]));
    return size;
}

// The rounding of one operation in extended precision (2^-63).
constexpr Wide WIDE_ROUNDING = 1.0842021724855044340e-19L;
// A column's unexplained part counts where it is more than this many times
// the rounding it may carry.
constexpr Wide ROUNDING_MARGIN = 16;

// The first fit: the columns in turn, each by the observation where its part
// not explained by the columns before is largest (elimination with row
// pivoting). A column whose part is no more than the rounding it may carry
// (each entry's bound follows the elimination), or below the data's
// precision, is a combination of the others and left out: two columns that
// differ only where a third one is not zero lose their difference to
// rounding when the intercept is taken out of small values beside large ones.
void choose_first_fit(LpDescentWork& d)
{
    static_assert(LP_MAX_COEFFICIENTS <= MAX_LP_ROWS, "the work rows hold the design");
    Wide a[MAX_LP_ROWS + 1][LP_MAX_COEFFICIENTS];
    Wide bound[MAX_LP_ROWS + 1][LP_MAX_COEFFICIENTS];
    for (int i = 1; i <= d.m; ++i) {
        for (int q = 0; q < d.p; ++q) {
            a[i][q] = d.x[i][q];
            bound[i][q] = 2 * WIDE_ROUNDING * std::fabs(d.x[i][q]);
        }
        d.on_fit[i] = false;
    }
    const Wide tolerance = std::fmax(RANK_TOLERANCE, (Wide)d.precision);
    d.kept_count = 0;
    for (int q = 0; q < d.p; ++q) {
        d.kept[q] = false;
        int best = 0;
        for (int i = 1; i <= d.m; ++i) {
            if (d.on_fit[i]) continue;
            if (best == 0 || std::fabs(a[i][q]) > std::fabs(a[best][q])) best = i;
        }
        const Wide size = column_size(d, q);
        if (best == 0 || size == 0) continue;
        const Wide pivot = a[best][q];
        if (!(std::fabs(pivot) > tolerance * size) ||
            !(std::fabs(pivot) > ROUNDING_MARGIN * bound[best][q]))
            continue;
        d.kept[q] = true;
        d.kept_column[d.kept_count] = q;
        d.through[d.kept_count] = best;
        ++d.kept_count;
        d.on_fit[best] = true;
        for (int i = 1; i <= d.m; ++i) {
            if (d.on_fit[i] || a[i][q] == 0) continue;
            const Wide f = a[i][q] / pivot;
            const Wide f_bound = (bound[i][q] + std::fabs(f) * bound[best][q]) / std::fabs(pivot);
            for (int r = q + 1; r < d.p; ++r) {
                const Wide taken = f * a[best][r];
                bound[i][r] += std::fabs(f) * bound[best][r] + f_bound * std::fabs(a[best][r]) +
                               WIDE_ROUNDING * (std::fabs(a[i][r]) + std::fabs(taken));
                a[i][r] -= taken;
            }
        }
    }
    for (int i = 1; i <= d.m; ++i) d.side[i] = 1;
}

// Factorises the rows of the observations the fit passes through, in the
// kept columns (P M = L U); false when it is singular.
bool factorise_through(LpDescentWork& d)
{
    const int p = d.kept_count;
    for (int r = 0; r < p; ++r) {
        d.lu_row[r] = r;
        for (int c = 0; c < p; ++c) d.lu[r][c] = d.x[d.through[r]][d.kept_column[c]];
    }
    for (int c = 0; c < p; ++c) {
        int best = c;
        for (int r = c + 1; r < p; ++r) {
            if (std::fabs(d.lu[r][c]) > std::fabs(d.lu[best][c])) best = r;
        }
        if (!(std::fabs(d.lu[best][c]) > 0)) return false;
        if (best != c) {
            for (int col = 0; col < p; ++col) std::swap(d.lu[best][col], d.lu[c][col]);
            std::swap(d.lu_row[best], d.lu_row[c]);
        }
        for (int r = c + 1; r < p; ++r) {
            const Wide f = d.lu[r][c] / d.lu[c][c];
            d.lu[r][c] = f;
            if (f == 0) continue;
            for (int col = c + 1; col < p; ++col) d.lu[r][col] -= f * d.lu[c][col];
        }
    }
    return true;
}

// z := M^-1 v (v by the observations the fit passes through, z by the kept columns).
void solve_through(const LpDescentWork& d, const Wide* v, Wide* z)
{
    const int p = d.kept_count;
    for (int r = 0; r < p; ++r) {
        Wide sum = v[d.lu_row[r]];
        for (int c = 0; c < r; ++c) sum -= d.lu[r][c] * z[c];
        z[r] = sum;
    }
    for (int r = p - 1; r >= 0; --r) {
        Wide sum = z[r];
        for (int c = r + 1; c < p; ++c) sum -= d.lu[r][c] * z[c];
        z[r] = sum / d.lu[r][r];
    }
}

// z := M^-T v (v by the kept columns, z by the observations the fit passes through).
void solve_through_transposed(const LpDescentWork& d, const Wide* v, Wide* z)
{
    const int p = d.kept_count;
    Wide w[LP_MAX_COEFFICIENTS];
    for (int c = 0; c < p; ++c) {
        Wide sum = v[c];
        for (int r = 0; r < c; ++r) sum -= d.lu[r][c] * w[r];
        w[c] = sum / d.lu[c][c];
    }
    for (int r = p - 1; r >= 0; --r) {
        Wide sum = w[r];
        for (int c = r + 1; c < p; ++c) sum -= d.lu[c][r] * w[c];
        w[r] = sum;
    }
    for (int r = 0; r < p; ++r) z[d.lu_row[r]] = w[r];
}

// The fit through its observations (factorised), its residuals and its
// objective; each observation off the fit with a residual that is not 0 is
// counted on the side it lies.
void solve_fit(LpDescentWork& d)
{
    Wide v[LP_MAX_COEFFICIENTS] = {};
    Wide z[LP_MAX_COEFFICIENTS] = {};
    for (int r = 0; r < d.kept_count; ++r) v[r] = d.y[d.through[r]];
    solve_through(d, v, z);
    for (int q = 0; q < d.p; ++q) d.b[q] = 0;
    for (int c = 0; c < d.kept_count; ++c) d.b[d.kept_column[c]] = z[c];
    d.objective = 0;
    for (int i = 1; i <= d.m; ++i) {
        Wide fit = 0;
        Wide terms = std::fabs(d.y[i]);
        for (int c = 0; c < d.kept_count; ++c) {
            const Wide term = d.x[i][d.kept_column[c]] * z[c];
            fit += term;
            terms += std::fabs(term);
        }
        Wide r = d.y[i] - fit;
        if (d.on_fit[i] || std::fabs(r) <= RESIDUAL_TOLERANCE * terms) r = 0;
        d.residual[i] = r;
        if (r != 0) d.side[i] = r > 0 ? 1 : -1;
        d.objective += std::fabs(r);
    }
}

// An edge: the fit leaves observation through[position], moving its fit in
// `direction` (+1 up, -1 down); `slope` is the objective's slope along it.
struct Edge {
    int position = -1;
    int direction = 0;
    Wide slope = 0;
};

// The edge of steepest fall (or, stalled, the first falling one in the order
// of the observations); position -1 when none falls: the fit is optimal.
Edge choose_edge(const LpDescentWork& d, bool stalled)
{
    // The slope of leaving observation k upwards is 1 - lambda_k and
    // downwards 1 + lambda_k, where M^T lambda = the sum of side * x over the
    // observations off the fit.
    Wide sum[LP_MAX_COEFFICIENTS] = {};
    Wide terms[LP_MAX_COEFFICIENTS] = {};
    for (int i = 1; i <= d.m; ++i) {
        if (d.on_fit[i]) continue;
        for (int c = 0; c < d.kept_count; ++c) {
            sum[c] += d.side[i] * d.x[i][d.kept_column[c]];
            terms[c] += std::fabs(d.x[i][d.kept_column[c]]);
        }
    }
    Wide lambda[LP_MAX_COEFFICIENTS];
    Wide lambda_terms[LP_MAX_COEFFICIENTS];
    solve_through_transposed(d, sum, lambda);
    solve_through_transposed(d, terms, lambda_terms);
    Edge best;
    for (int r = 0; r < d.kept_count; ++r) {
        const Wide tolerance =
            SLOPE_TOLERANCE * (1 + std::fabs(lambda[r]) + std::fabs(lambda_terms[r]));
        for (int direction : {1, -1}) {
            const Wide slope = 1 - direction * lambda[r];
            if (!(slope < -tolerance)) continue;
            const bool better =
                best.position < 0 ||
                (stalled ? d.through[r] < d.through[best.position] : slope < best.slope);
            if (better) best = Edge{r, direction, slope};
        }
    }
    return best;
}

// How the fit of each observation changes along the edge per unit of step,
// and the terms of that change.
void edge_changes(const LpDescentWork& d, const Edge& edge, Wide* change, Wide* change_terms)
{
    Wide unit[LP_MAX_COEFFICIENTS] = {};
    Wide move[LP_MAX_COEFFICIENTS];
    unit[edge.position] = edge.direction;
    solve_through(d, unit, move);
    for (int i = 1; i <= d.m; ++i) {
        Wide sum = 0;
        Wide terms = 0;
        for (int c = 0; c < d.kept_count; ++c) {
            const Wide term = d.x[i][d.kept_column[c]] * move[c];
            sum += term;
            terms += std::fabs(term);
        }
        change[i] = sum;
        change_terms[i] = terms;
    }
}

// The observation reached where the objective stops falling along the edge,
// or 0. Passed observations change sides.
int reach_along(LpDescentWork& d, const Edge& edge, bool& moved)
{
    Wide change[MAX_LP_ROWS + 1];
    Wide change_terms[MAX_LP_ROWS + 1];
    edge_changes(d, edge, change, change_terms);
    // The bends: observations off the fit whose residual y - fit moves
    // towards 0 on its side (at once, for a residual of 0).
    int bend[MAX_LP_ROWS + 1];
    Wide at[MAX_LP_ROWS + 1];
    int bends = 0;
    for (int i = 1; i <= d.m; ++i) {
        if (d.on_fit[i] || !(std::fabs(change[i]) > REACH_TOLERANCE * change_terms[i])) continue;
        if (!(d.side[i] * change[i] > 0)) continue;
        bend[bends] = i;
        at[i] = d.residual[i] / change[i];
        ++bends;
    }
    std::sort(bend, bend + bends,
              [&](int a, int b) { return at[a] < at[b] || (at[a] == at[b] && a < b); });
    Wide slope = edge.slope;
    for (int q = 0; q < bends; ++q) {
        const int i = bend[q];
        slope += 2 * std::fabs(change[i]);
        if (slope >= 0) {
            moved = at[i] > 0;
            for (int passed = 0; passed < q; ++passed) d.side[bend[passed]] = -d.side[bend[passed]];
            return i;
        }
    }
    return 0;
}

// Takes the edge to its best bend. False (the fit as it was) when no
// observation is reached, the new fit is singular or its objective is not
// lower (beyond rounding).
bool step_along(LpDescentWork& d, const Edge& edge, bool& moved)
{
    int old_side[MAX_LP_ROWS + 1];
    for (int i = 1; i <= d.m; ++i) old_side[i] = d.side[i];
    const Wide old_objective = d.objective;
    const int left = d.through[edge.position];
    const int reached = reach_along(d, edge, moved);
    bool taken = reached != 0;
    if (taken) {
        d.through[edge.position] = reached;
        d.on_fit[left] = false;
        d.on_fit[reached] = true;
        // The fit moves off the observation it leaves in `direction`: its
        // residual y - fit takes the other sign.
        d.side[left] = -edge.direction;
        taken = factorise_through(d);
        if (taken) {
            solve_fit(d);
            taken = d.objective <= old_objective + OBJECTIVE_TOLERANCE * old_objective;
        }
        if (!taken) {
            d.through[edge.position] = left;
            d.on_fit[reached] = false;
            d.on_fit[left] = true;
        }
    }
    if (!taken) {
        for (int i = 1; i <= d.m; ++i) d.side[i] = old_side[i];
        factorise_through(d);
        solve_fit(d);
    }
    return taken;
}

}  // namespace

bool descend_to_lad_fit(LpFinishWork& work, const LpTableau& t, int& tableau_number)
{
    LpDescentWork& d = work.descent;
    if (d.m < 1 || d.p < 1 || d.p > LP_MAX_COEFFICIENTS) return false;
    choose_first_fit(d);
    if (d.kept_count == 0 || !factorise_through(d)) return false;
    solve_fit(d);
    d.steps = 0;
    const int step_limit = LP_GUARD_PIVOTS_PER_SIZE * (d.m + d.p);
    int stalled_steps = 0;
    while (d.steps < step_limit) {
        const Edge edge = choose_edge(d, stalled_steps >= STALLED_STEP_LIMIT);
        if (edge.position < 0) break;
        const Wide before = d.objective;
        bool moved = false;
        if (!step_along(d, edge, moved)) break;
        ++d.steps;
        write_progress_line(work, t, tableau_number);
        stalled_steps = moved && d.objective < before ? 0 : stalled_steps + 1;
    }
    return true;
}
