// The check of the final basis and the finish (see lp_finish.h).

#include "lad/finish/lp_finish.h"

#include "lad/lad.h"
#include "lad/finish/lp_finish_parts.h"

namespace {

// A task the finish can take: one level, within the capacities, the snapshot of the same size.
bool finish_takes(const LpTableau& t, const LpSnapshot& s)
{
    return t.level_count == 1 && t.row_count >= 1 && t.row_count <= MAX_LP_ROWS &&
           t.column_count >= 1 && t.column_count <= MAX_LP_COLUMNS && s.row_count == t.row_count &&
           s.column_count == t.column_count;
}

// Pivots on to an optimal basis from `basis` (usable: factorised, fresh
// values computed and feasible), or from the starting basis when it is not.
LpStatus finish_from(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, int* basis, bool usable,
                     int& tableau_number, LpStatus main_loop_status)
{
    LpFinishOutcome outcome = LpFinishOutcome::Finished;
    if (!usable) {
        outcome = LpFinishOutcome::Restarted;
        for (int k = 1; k <= work.m; ++k) basis[k] = s.basis[k];
        if (!factorise(work, s, basis)) {
            work.report.outcome = LpFinishOutcome::GaveUp;
            return main_loop_status;
        }
        compute_fresh_values(work, s, t.objective);
        if (!fresh_feasible(work)) {
            work.report.outcome = LpFinishOutcome::GaveUp;
            return main_loop_status;
        }
    }
    write_fresh_tableau(work, t, s, false);
    FinishEnd end = run_finish(work, t, s, tableau_number);
    if (end == FinishEnd::Lost) {
        // The pivots drifted to a basis the fresh check cannot accept: go on
        // once more from the start.
        outcome = LpFinishOutcome::Restarted;
        for (int k = 1; k <= work.m; ++k) basis[k] = s.basis[k];
        if (!refresh(work, t, s, basis) || !fresh_feasible(work)) {
            work.report.outcome = LpFinishOutcome::GaveUp;
            return main_loop_status;
        }
        end = run_finish(work, t, s, tableau_number);
    }
    switch (end) {
    case FinishEnd::Unbounded:
        work.report.outcome = LpFinishOutcome::Unbounded;
        return LpStatus::Unbounded;
    case FinishEnd::Lost: work.report.outcome = LpFinishOutcome::GaveUp; return LpStatus::Ok;
    case FinishEnd::Exhausted: refresh(work, t, s, t.basis, true); break;
    case FinishEnd::Optimal: break;
    }
    work.report.outcome = outcome;
    return LpStatus::Ok;
}

LpStatus check_and_finish(LpTableau& t, const LpSnapshot& s, int& tableau_number,
                          LpStatus main_loop_status, LpFinishWork& work)
{
    if (!finish_takes(t, s)) {
        work.report.outcome = LpFinishOutcome::GaveUp;
        return main_loop_status;
    }
    work.m = t.row_count;
    work.n = t.column_count;
    survey_columns(work, s);

    int basis[MAX_LP_ROWS + 1];
    for (int k = 1; k <= work.m; ++k) basis[k] = t.basis[k];
    bool usable = factorise(work, s, basis);
    if (usable) {
        compute_fresh_values(work, s, t.objective);
        if (fresh_feasible(work) && fresh_optimal(work)) {
            work.report.disagreement = tableau_disagreement(work, t, s);
            if (main_loop_status == LpStatus::Ok &&
                work.report.disagreement <= AGREEMENT_TOLERANCE) {
                work.report.outcome = LpFinishOutcome::Confirmed;
                return LpStatus::Ok;
            }
            write_fresh_tableau(work, t, s, true);
            work.report.outcome = LpFinishOutcome::Refreshed;
            return LpStatus::Ok;
        }
        if (!fresh_feasible(work)) {
            usable = swap_in_twins(work, t, s, basis, tableau_number) && factorise(work, s, basis);
            if (usable) {
                compute_fresh_values(work, s, t.objective);
                usable = fresh_feasible(work);
            }
        }
    }
    return finish_from(work, t, s, basis, usable, tableau_number, main_loop_status);
}

}  // namespace

LpStatus verify_and_finish_lp(LpTableau& t, const LpSnapshot& s, int& tableau_number,
                              LpStatus main_loop_status, const LpObserver& observer,
                              LpFinishWork& work)
{
    work.report = LpFinishReport{};
    work.observer = observer;
    const LpStatus status = check_and_finish(t, s, tableau_number, main_loop_status, work);
    // A LAD task always has a fit, and the basis the checks above accept may
    // still be short of it where the original task is ill-conditioned: the
    // task's conditioned form confirms the basis or finds the fit.
    const bool accepted = status == LpStatus::Ok && work.report.outcome != LpFinishOutcome::GaveUp;
    switch (finish_in_conditioned_form(work, t, s, tableau_number, accepted)) {
    case ConditionedEnd::NotLad:
    case ConditionedEnd::Failed: return status;
    case ConditionedEnd::Confirmed:
        if (accepted) return status;
        // An unbounded end or a basis given up on that is optimal after all:
        // its fresh tableau.
        if (!refresh(work, t, s, t.basis, true)) {
            // Regular in the conditioned form, so regular here too, below
            // the singularity test of the original task.
            work.singular_tolerance = 0;
            if (!refresh(work, t, s, t.basis, true)) return status;
        }
        break;
    case ConditionedEnd::Solved: break;
    }
    work.report.outcome = LpFinishOutcome::Conditioned;
    return LpStatus::Ok;
}
