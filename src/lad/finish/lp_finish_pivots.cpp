// The finish's own pivots: from a fresh tableau on to a basis a fresh check
// confirms optimal, with a rule against cycling.

#include "lad/finish/lp_finish_parts.h"

#include <cmath>

void write_progress_line(LpFinishWork& work, const LpTableau& t, int& tableau_number)
{
    ++tableau_number;
    ++work.report.extra_pivots;
    notify(work.observer, LpEvent::Progress, t, tableau_number);
}

namespace {

// A column equal to minus column j in the starting data (the other half of a
// split variable or deviation pair), not in the basis; 0 when there is none.
int twin_column(const LpFinishWork& work, const LpSnapshot& s, int j)
{
    const ColumnTable& c = work.column;
    for (int other = 1; other <= work.n; ++other) {
        if (other == j || work.is_basic[other]) continue;
        if (c.nonzeros[other] != c.nonzeros[j] || c.size[other] != c.size[j]) continue;
        bool negated = true;
        for (int i = 1; i <= work.m && negated; ++i) negated = s.rows[i][other] == -s.rows[i][j];
        if (negated) return other;
    }
    return 0;
}

}  // namespace

// Makes an infeasible basis feasible by exchanging every basic variable of
// negative value for its twin, whose value is the same with the sign changed.
// Each exchange is a pivot. False when some variable has no twin.
bool swap_in_twins(LpFinishWork& work, const LpTableau& t, const LpSnapshot& s, int* basis,
                   int& tableau_number)
{
    int twins[MAX_LP_ROWS + 1];
    for (int k = 1; k <= work.m; ++k) {
        twins[k] = 0;
        if (work.x[k] >= -FEASIBLE_TOLERANCE * value_scale_of_row(work, k)) continue;
        twins[k] = twin_column(work, s, basis[k]);
        if (twins[k] == 0) return false;
    }
    for (int k = 1; k <= work.m; ++k) {
        if (twins[k] == 0) continue;
        basis[k] = twins[k];
        write_progress_line(work, t, tableau_number);
    }
    return true;
}

// One Gauss-Jordan step on row r and column c (no cleaning).
void finish_pivot(LpFinishWork& work, LpTableau& t, int r, int c)
{
    const int m = work.m;
    const int n = work.n;
    Real* pivot_row = t.rows[r];
    const Real pivot = pivot_row[c];
    for (int j = 1; j <= n; ++j) {
        if (j != c) pivot_row[j] /= pivot;
    }
    t.rhs[r] /= pivot;
    pivot_row[c] = 1;
    for (int i = 1; i <= m; ++i) {
        if (i == r) continue;
        Real* row = t.rows[i];
        const Real f = row[c];
        if (f == 0) continue;
        for (int j = 1; j <= n; ++j) row[j] -= f * pivot_row[j];
        row[c] = 0;
        t.rhs[i] -= f * t.rhs[r];
    }
    const Real f = t.criteria[c];
    for (int j = 1; j <= n; ++j) t.criteria[j] -= f * pivot_row[j];
    t.criteria[c] = 0;
    work.is_basic[t.basis[r]] = false;
    work.is_basic[c] = true;
    t.basis[r] = c;
    for (int k = 1; k <= m; ++k) {
        const Real scale = work.column.value_scale[t.basis[k]];
        if (t.rhs[k] < 0 && t.rhs[k] >= -FEASIBLE_TOLERANCE * scale) t.rhs[k] = 0;
        if (std::fabs(t.rhs[k]) <= ZERO_TOLERANCE * scale) t.rhs[k] = 0;
    }
}

namespace {

int choose_entering(const LpFinishWork& work, const LpTableau& t, bool bland)
{
    int best = 0;
    for (int j = 1; j <= work.n; ++j) {
        if (!improving(work, j, t.criteria[j])) continue;
        if (bland) return j;
        if (best == 0 || t.criteria[j] > t.criteria[best]) best = j;
    }
    return best;
}

// Entries of a column against its largest one that are more than rounding
// (the conditioned form raises it to its precision).
constexpr Real RELATIVE_LEAVING_TOLERANCE = 16 * 2.220446049250313e-16;

// The leaving row for column c; 0 when no row limits it. `ratio` gets the step.
int choose_leaving(const LpFinishWork& work, const LpTableau& t, int c, bool bland, Real& ratio)
{
    Real smallest = 0;
    bool found = false;
    for (int k = 1; k <= work.m; ++k) {
        if (!(scaled_entry(work, t, k, c) > work.pivot_tolerance)) continue;
        const Real q = std::fmax(t.rhs[k], 0.0) / t.rows[k][c];
        if (!found || q < smallest) smallest = q;
        found = true;
    }
    Real tolerance = work.pivot_tolerance;
    if (!found && work.relative_leaving) {
        // A direction the data hold exactly but small beside the column's
        // size: entries against the column's largest one.
        Real largest = 0;
        for (int k = 1; k <= work.m; ++k) largest = std::fmax(largest, std::fabs(t.rows[k][c]));
        tolerance = std::fmax(work.conditioned.precision, RELATIVE_LEAVING_TOLERANCE) * largest;
        for (int k = 1; k <= work.m; ++k) {
            if (!(t.rows[k][c] > tolerance)) continue;
            const Real q = std::fmax(t.rhs[k], 0.0) / t.rows[k][c];
            if (!found || q < smallest) smallest = q;
            found = true;
        }
        if (!found) return 0;
        const Real limit = smallest + RATIO_TIE_TOLERANCE * smallest;
        int chosen = 0;
        for (int k = 1; k <= work.m; ++k) {
            if (!(t.rows[k][c] > tolerance)) continue;
            const Real q = std::fmax(t.rhs[k], 0.0) / t.rows[k][c];
            if (q > limit) continue;
            if (chosen == 0 ||
                (bland ? t.basis[k] < t.basis[chosen] : t.rows[k][c] > t.rows[chosen][c]))
                chosen = k;
        }
        ratio = smallest;
        return chosen;
    }
    if (!found) return 0;
    const Real limit = smallest + RATIO_TIE_TOLERANCE * smallest;
    int chosen = 0;
    for (int k = 1; k <= work.m; ++k) {
        if (!(scaled_entry(work, t, k, c) > work.pivot_tolerance)) continue;
        const Real q = std::fmax(t.rhs[k], 0.0) / t.rows[k][c];
        if (q > limit) continue;
        if (chosen == 0) {
            chosen = k;
        } else if (bland ? t.basis[k] < t.basis[chosen]
                         : scaled_entry(work, t, k, c) > scaled_entry(work, t, chosen, c)) {
            chosen = k;
        }
    }
    ratio = smallest;
    return chosen;
}

}  // namespace

// Pivots on from the fresh tableau of the current basis until a fresh check
// confirms the basis optimal.
FinishEnd run_finish(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, int& tableau_number)
{
    const long pivot_limit = (long)LP_GUARD_PIVOTS_PER_SIZE * (work.m + work.n);
    long pivots = 0;
    int since_refresh = 0;
    int degenerate_run = 0;
    int fresh_rounds = 0;
    bool bland = false;
    for (;;) {
        const int entering = choose_entering(work, t, bland);
        if (entering == 0) {
            if (!factorise(work, s, t.basis)) return FinishEnd::Lost;
            compute_fresh_values(work, s, t.objective);
            const bool optimal = fresh_feasible(work) && fresh_optimal(work);
            write_fresh_tableau(work, t, s, optimal);
            since_refresh = 0;
            if (optimal) return FinishEnd::Optimal;
            if (!fresh_feasible(work)) return FinishEnd::Lost;
            if (++fresh_rounds > MAX_FRESH_ROUNDS) return FinishEnd::Exhausted;
            continue;
        }
        Real ratio = 0;
        const int leaving = choose_leaving(work, t, entering, bland, ratio);
        if (leaving == 0) {
            if (since_refresh == 0) return FinishEnd::Unbounded;
            if (!refresh(work, t, s, t.basis)) return FinishEnd::Lost;
            since_refresh = 0;
            continue;
        }
        if (++pivots > pivot_limit) return FinishEnd::Exhausted;
        finish_pivot(work, t, leaving, entering);
        write_progress_line(work, t, tableau_number);
        if (ratio > 0) {
            degenerate_run = 0;
            bland = false;
        } else if (++degenerate_run >= DEGENERATE_RUN_LIMIT) {
            bland = true;
        }
        if (++since_refresh >= REFRESH_INTERVAL) {
            if (!refresh(work, t, s, t.basis)) return FinishEnd::Lost;
            since_refresh = 0;
            if (!fresh_feasible(work)) return FinishEnd::Lost;
        }
    }
}
