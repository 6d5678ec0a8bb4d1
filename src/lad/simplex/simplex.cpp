// The primal simplex on the dense goal-programming tableau: largest criterion
// enters, minimum ratio leaves, a Gauss-Jordan step, and every entry that has
// become tiny reset to 0. The task has one level: its criteria are stored.

#include <cmath>
#include <cstring>

#include "lad/lad.h"
#include "lad/simplex/lp_columns.h"
#include "lad/finish/lp_finish.h"
#include "lad/simplex/lp_scan.h"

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

// How the main loop takes its steps: plainly, or mirrored on the column
// store while the tableau's mirror block holds (its rows stale meanwhile).
struct LoopSteps {
    LpColumnStore* store = nullptr;  // none: every step plain
    bool in_columns = false;
    LpCriteriaScan scan;  // the pricing the last mirrored step found
};

// The key column as the column store holds it (in `buffer` when the store
// leaves it out), for the ratio test and the step; none for a plain step.
struct KeyColumn {
    const Real* entries = nullptr;
    Real buffer[MAX_LP_ROWS + 1];
};

// The leaving row of the key column.
int leaving_row(const LpTableau& t, const LoopSteps& steps, int key, KeyColumn& column)
{
    column.entries = nullptr;
    if (!steps.in_columns) return ratio_test(t, key);
    column.entries = stored_key_column(*steps.store, t, key, column.buffer);
    return first_smallest_ratio(t.rhs, column.entries, t.row_count);
}

void take_step(LpTableau& t, LoopSteps& steps, int row, int key, const KeyColumn& column,
               int& tableau_number, bool first_pivot)
{
    if (steps.in_columns) {
        steps.in_columns = pivot_in_columns(t, *steps.store, row, key, tableau_number,
                                            column.entries, steps.scan);
        return;
    }
    // The first pivot makes the tableau clean; from then on the mirrored
    // steps may be taken while the block holds.
    pivot_and_clean(t, row, key, tableau_number, first_pivot);
    if (first_pivot && steps.store != nullptr) steps.in_columns = load_columns(t, *steps.store);
}

// The main loop: test_optimality and ruzu_avainsarake in one scan of the
// criteria, the ratio test and the step, until optimal, unbounded or
// stopped by the guard. The tableau is whole when it returns.
LpStatus run_main_loop(LpTableau& t, const LpOptions& options, LpLoopGuard& guard,
                       LpColumnStore* store, int& tableau_number)
{
    int level = 1;
    bool first_pivot = true;
    LoopSteps steps;
    steps.store = store;
    LpStatus status = LpStatus::Ok;
    for (;;) {
        Real best = 0;
        bool improving = false;
        int key = 0;
        if (steps.scan.known) {
            key = steps.scan.key;
            best = steps.scan.best;
            improving = steps.scan.improving;
            steps.scan.known = false;
        } else {
            key = scan_criteria(t.criteria, 1, t.column_count, best, improving);
        }
        if (!improving) break;
        if (level > t.level_count) {
            status = LpStatus::LevelFailure;
            break;
        }
        if (!(best > 0)) {
            ++level;  // the level is finished
            continue;
        }
        KeyColumn column;
        const int row = leaving_row(t, steps, key, column);
        if (row == 0) {
            status = LpStatus::Unbounded;
            break;
        }
        take_step(t, steps, row, key, column, tableau_number, first_pivot);
        first_pivot = false;
        // (A progress step's tableau rows may be stale.)
        notify(options.observer, LpEvent::Progress, t, tableau_number);
        if (options.finish && lp_guard_should_stop_after(guard, t, row)) break;
    }
    if (steps.in_columns) store_columns(*steps.store, t);
    return status;
}

}  // namespace

LpStatus solve_lp(LpTableau& t, const LpSnapshot& s, const LpOptions& options, LadWork& work,
                  LadResult& result)
{
    LpFinishArea& finish = *work.finish;
    finish.work.report = LpFinishReport{};
    int tableau_number = 1;
    const bool shown = options.display == LP_DISPLAY_FIRST_AND_OPTIMAL;
    notify(options.observer, shown ? LpEvent::Display : LpEvent::Progress, t, tableau_number);
    if (options.finish) lp_guard_start(finish.guard, t);
    LpStatus status = run_main_loop(t, options, finish.guard, work.columns, tableau_number);
    if (status == LpStatus::LevelFailure) return status;

    // A LAD task is never truly unbounded, and the cleaning can stop the loop
    // at a basis that is not optimal: the finish checks the basis against the
    // starting data and goes on from it when needed.
    if (options.finish) {
        finish.work.whole_tableau = shown;
        status = verify_and_finish_lp(t, s, tableau_number, status, options.observer, finish.work);
        finish.work.whole_tableau = true;
    }
    result.pivot_count = tableau_number - 1;
    if (status == LpStatus::Ok && shown)
        notify(options.observer, LpEvent::Display, t, tableau_number);
    return status;
}
