// The primal simplex on the dense goal-programming tableau: largest criterion
// enters, minimum ratio leaves, a Gauss-Jordan step, and every entry that has
// become tiny reset to 0. The task has one level: its criteria are stored.

#include <cmath>
#include <cstring>

#include "lad/lad.h"
#include "lad/lp_finish.h"

bool test_optimality(const LpTableau& t)
{
    // Optimal when no criterion is positive.
    const Real* criteria = t.criteria;
    bool improving = false;
    for (int i = 1; i <= t.column_count; ++i) improving |= criteria[i] > 0;
    return !improving;
}

int ruzu_avainsarake(const LpTableau& t, int& level, bool& level_finished)
{
    if (level > t.level_count) return 0;
    // The largest criterion; the lowest column wins a tie, and column 1 is
    // the starting candidate.
    const Real* criteria = t.criteria;
    Real best = criteria[1];
    int key = 1;
    for (int i = 1; i <= t.column_count; ++i) {
        if (criteria[i] > best) {
            best = criteria[i];
            key = i;
        }
    }
    if (best > 0) {
        level_finished = false;
    } else {
        ++level;
        level_finished = true;
    }
    return key;
}

int ratio_test(const LpTableau& t, int key)
{
    // The ratio is computed for every row and taken only for a positive
    // entry, so that the scan has no branches to mispredict.
    Real minimum = UNDEFINED_REAL;
    int pivot_row = 0;
    for (int i = 1; i <= t.row_count; ++i) {
        const Real entry = t.rows[i][key];
        const Real q = t.rhs[i] / entry;
        const bool take = entry > 0 && q < minimum;
        minimum = take ? q : minimum;
        pivot_row = take ? i : pivot_row;
    }
    return pivot_row;
}

// ---- the solver ---------------------------------------------------------------------

int solve_lp(LpTableau& t, const LpSnapshot& s, const LpOptions& options, LadWork& work,
             LadResult& result)
{
    LpFinishArea& finish = *work.finish;
    finish.work.report = LpFinishReport{};
    int status = LP_STATUS_OK;
    int tableau_number = 1;
    const bool shown = options.display == LP_DISPLAY_FIRST_AND_OPTIMAL;
    notify(options.observer, shown ? LpEvent::Display : LpEvent::Progress, t, tableau_number);
    if (options.finish) lp_guard_start(finish.guard, t);

    int level = 1;
    bool first_pivot = true;
    bool mirrored = false;  // the tableau's mirror block holds
    for (;;) {
        if (test_optimality(t)) break;
        bool level_finished = false;
        int key = ruzu_avainsarake(t, level, level_finished);
        if (key == 0) return LP_STATUS_LEVEL_FAILURE;
        if (level_finished) continue;
        int row = mirrored ? ratio_test_mirrored(t, key) : ratio_test(t, key);
        if (row == 0) {
            status = LP_STATUS_UNBOUNDED;
            break;
        }
        if (mirrored) {
            mirrored = pivot_and_clean_mirrored(t, row, key, tableau_number);
        } else {
            // The first pivot makes the tableau clean; from then on the
            // mirrored steps may be taken while the block holds.
            pivot_and_clean(t, row, key, tableau_number, first_pivot);
            mirrored = first_pivot && mirror_holds(t);
        }
        first_pivot = false;
        // (A progress step's tableau may have its second mirror half stale.)
        notify(options.observer, LpEvent::Progress, t, tableau_number);
        if (options.finish && lp_guard_should_stop(finish.guard, t)) break;
    }
    if (mirrored) restore_mirror(t);

    // A LAD task is never truly unbounded, and the cleaning can stop the loop
    // at a basis that is not optimal: the finish checks the basis against the
    // starting data and goes on from it when needed.
    if (options.finish) {
        status = verify_and_finish_lp(t, s, tableau_number, status, options.observer, finish.work);
    }
    result.pivot_count = tableau_number - 1;
    if (status == LP_STATUS_OK && shown) notify(options.observer, LpEvent::Display, t, tableau_number);
    return status;
}
