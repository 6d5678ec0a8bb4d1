// The primal simplex on the dense goal-programming tableau: largest criterion
// enters, minimum ratio leaves, a Gauss-Jordan step, and every entry that has
// become tiny reset to 0. The task has one level: its criteria are stored.

#include <cmath>
#include <cstring>

#include "lad/lad.h"
#include "lad/lp_finish.h"
#include "lad/lp_scan.h"

bool test_optimality(const LpTableau& t)
{
    // Optimal when no criterion is positive.
    return !any_positive(t.criteria, 1, t.column_count);
}

int ruzu_avainsarake(const LpTableau& t, int& level, bool& level_finished)
{
    if (level > t.level_count) return 0;
    // The largest criterion; the lowest column wins a tie, and column 1 is
    // the starting candidate.
    Real best = 0;
    bool improving = false;
    const int key = scan_criteria(t.criteria, 1, t.column_count, best, improving);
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
    Real entries[MAX_LP_ROWS + 1];
    for (int i = 1; i <= t.row_count; ++i) entries[i] = t.rows[i][key];
    return first_smallest_ratio(t.rhs, entries, t.row_count);
}

// ---- the solver ---------------------------------------------------------------------

namespace {

// The main loop: test_optimality and ruzu_avainsarake in one scan of the
// criteria, the ratio test and the step, until optimal, unbounded or
// stopped by the guard. The tableau is whole when it returns.
int run_main_loop(LpTableau& t, const LpOptions& options, LpLoopGuard& guard,
                  int& tableau_number)
{
    int level = 1;
    bool first_pivot = true;
    bool mirrored = false;  // the tableau's mirror block holds, its second half stale
    int status = LP_STATUS_OK;
    for (;;) {
        Real best = 0;
        bool improving = false;
        const int key = scan_criteria(t.criteria, 1, t.column_count, best, improving);
        if (!improving) break;
        if (level > t.level_count) {
            status = LP_STATUS_LEVEL_FAILURE;
            break;
        }
        if (!(best > 0)) {
            ++level;  // the level is finished
            continue;
        }
        // The key column is read once for the ratio test and the mirrored step.
        Real column[MAX_LP_ROWS + 1];
        if (mirrored) mirrored_key_column(t, key, column);
        const int row = mirrored ? first_smallest_ratio(t.rhs, column, t.row_count)
                                 : ratio_test(t, key);
        if (row == 0) {
            status = LP_STATUS_UNBOUNDED;
            break;
        }
        if (mirrored) {
            mirrored = pivot_and_clean_mirrored(t, row, key, tableau_number, column);
        } else {
            // The first pivot makes the tableau clean; from then on the
            // mirrored steps may be taken while the block holds.
            pivot_and_clean(t, row, key, tableau_number, first_pivot);
            mirrored = first_pivot && mirror_holds(t);
        }
        first_pivot = false;
        // (A progress step's tableau may have its second mirror half stale.)
        notify(options.observer, LpEvent::Progress, t, tableau_number);
        if (options.finish && lp_guard_should_stop_after(guard, t, row)) break;
    }
    if (mirrored) restore_mirror(t);
    return status;
}

}  // namespace

int solve_lp(LpTableau& t, const LpSnapshot& s, const LpOptions& options, LadWork& work,
             LadResult& result)
{
    LpFinishArea& finish = *work.finish;
    finish.work.report = LpFinishReport{};
    int tableau_number = 1;
    const bool shown = options.display == LP_DISPLAY_FIRST_AND_OPTIMAL;
    notify(options.observer, shown ? LpEvent::Display : LpEvent::Progress, t, tableau_number);
    if (options.finish) lp_guard_start(finish.guard, t);
    int status = run_main_loop(t, options, finish.guard, tableau_number);
    if (status == LP_STATUS_LEVEL_FAILURE) return status;

    // A LAD task is never truly unbounded, and the cleaning can stop the loop
    // at a basis that is not optimal: the finish checks the basis against the
    // starting data and goes on from it when needed.
    if (options.finish) {
        finish.work.whole_tableau = shown;
        status = verify_and_finish_lp(t, s, tableau_number, status, options.observer, finish.work);
        finish.work.whole_tableau = true;
    }
    result.pivot_count = tableau_number - 1;
    if (status == LP_STATUS_OK && shown) notify(options.observer, LpEvent::Display, t, tableau_number);
    return status;
}
