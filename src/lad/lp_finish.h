#pragma once
// The check of the simplex's final basis against the starting data, and the
// finish that takes a basis the cleaned tableau wrongly accepted (or an
// endless pivot sequence, or a false "unbounded") on to a true optimum.
//
// The main simplex cleans its tableau with an absolute threshold and has no
// rule against cycling; both keep it simple and fast on ordinary tasks but
// can leave it at a basis that is not optimal. The checks here recompute the
// basic solution and the criteria of the final basis from the snapshot of the
// starting tableau with a fresh factorisation and leave the tableau untouched
// when it agrees with them.

#include <cstdint>

#include "lad/lad_types.h"

// Bases remembered by the loop guard: a basis met again within this many
// pivots means the pivot rule is going round in a cycle.
constexpr int LP_GUARD_WINDOW = 128;
// Words of a basis set: one bit per column 0..MAX_LP_COLUMNS.
constexpr int LP_BASIS_SET_WORDS = (MAX_LP_COLUMNS + 1 + 63) / 64;
// Pivots allowed per row plus column before the loop counts as endless.
constexpr int LP_GUARD_PIVOTS_PER_SIZE = 50;

// A basis as a set of columns (the order of the rows does not matter).
struct LpBasisSet {
    std::uint64_t words[LP_BASIS_SET_WORDS] = {};
};

struct LpLoopGuard {
    long pivot_count = 0;
    long pivot_limit = 0;
    int rows = 0;
    int basis[MAX_LP_ROWS + 1] = {};  // the basis at the last call
    LpBasisSet current;               // ... as a set
    std::uint64_t current_hash = 0;
    int window_next = 0;    // slot the next basis goes to
    int window_filled = 0;  // slots in use
    std::uint64_t hashes[LP_GUARD_WINDOW] = {};
    LpBasisSet window[LP_GUARD_WINDOW];
};

// Call before the first pivot of the main loop.
void lp_guard_start(LpLoopGuard& guard, const LpTableau& t);
// Call after each pivot; true when the loop should stop because it is
// endless (a basis repeated, or far more pivots than any real task needs).
bool lp_guard_should_stop(LpLoopGuard& guard, const LpTableau& t);

// Called when the main loop has ended: optimal, stopped by the guard, or with
// specified_status LP_STATUS_UNBOUNDED. Leaves the tableau bit for bit as it
// is when its basis is optimal and its values agree with the fresh ones;
// writes the fresh values over an optimal basis with inaccurate values;
// otherwise pivots on (one progress line per pivot, numbered by
// ++tableau_number) to an optimal basis and leaves its fresh tableau.
// Returns LP_STATUS_OK, or LP_STATUS_UNBOUNDED only when the finish confirms
// that no row limits an improving column.
int verify_and_finish_lp(LpTableau& t, const LpSnapshot& s, int& tableau_number,
                         int specified_status);

// True by default; false leaves the main method alone (tests, benchmark).
extern bool lp_finish_enabled;
// True: the finish writes no progress lines (benchmark).
extern bool lp_finish_quiet;

// What the last verify_and_finish_lp did (for tests and the benchmark).
enum class LpFinishOutcome {
    NotRun,          // disabled
    Confirmed,       // basis optimal, tableau values accurate: untouched
    Refreshed,       // basis optimal, values replaced by the fresh ones
    Finished,        // pivoted on to an optimal basis
    Restarted,       // final basis unusable (singular or infeasible): finished from the start
    Unbounded,       // the finish confirmed an unbounded column
    Conditioned,     // solved in the conditioned form of a LAD task, mapped back
    GaveUp           // no usable basis could be found; tableau left as it was
};
struct LpFinishReport {
    LpFinishOutcome outcome = LpFinishOutcome::NotRun;
    int extra_pivots = 0;        // pivots made by the finish
    int refactorisations = 0;    // fresh factorisations of a basis
    // How far the main loop's tableau was from the fresh values of its basis
    // (the largest share of the terms of a value), when its basis was optimal.
    Real disagreement = 0;
};
const LpFinishReport& last_lp_finish_report();
