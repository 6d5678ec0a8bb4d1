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
#include "lad/lp_observer.h"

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
// The same after a pivot that changed the basis in `row` alone.
bool lp_guard_should_stop_after(LpLoopGuard& guard, const LpTableau& t, int row);

// What a verify_and_finish_lp did (for tests and the benchmark).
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

// The fresh solves run in extended precision, so that their own rounding is
// far below the tolerances they are judged by.
using LpWide = long double;

// What the starting data say about each column.
struct LpColumnTable {
    int nonzeros[MAX_LP_COLUMNS + 1];
    int single_row[MAX_LP_COLUMNS + 1];     // of a singleton column: the row of its entry
    Real single_value[MAX_LP_COLUMNS + 1];  // ... and its value
    Real size[MAX_LP_COLUMNS + 1];          // sum of |entry|
    Real value_scale[MAX_LP_COLUMNS + 1];   // the size of a value of the variable: max|b| / size
    // The column equal to minus this one (the other half of a split variable
    // or a deviation pair), or 0. While one of the two is basic, the other's
    // criterion is exactly zero, whatever rounding makes of it.
    int twin[MAX_LP_COLUMNS + 1];
};

// The basis matrix B (the basis columns of the starting tableau), stored as
// its singleton columns (one nonzero entry: the deviation columns of the LAD
// task) and the dense block that remains: the columns with more entries
// restricted to the rows the singletons leave free.
struct LpBasisFactor {
    int m = 0;
    int basis[MAX_LP_ROWS + 1] = {};
    // Per tableau row k: the data row of its singleton column, or 0.
    int singleton_row[MAX_LP_ROWS + 1] = {};
    Real singleton_value[MAX_LP_ROWS + 1] = {};
    int dense_count = 0;
    int dense_tableau_row[MAX_LP_ROWS + 1] = {};  // [q]: tableau row of dense column q
    int dense_data_row[MAX_LP_ROWS + 1] = {};     // [q]: free data row q (after the interchanges)
    LpWide lu[MAX_LP_ROWS + 1][MAX_LP_ROWS + 1] = {};
};

// A LAD task in its centred and scaled form, and its tableau (see
// lp_finish.cpp, the conditioned form).
struct LpConditionedTask {
    alignas(64) Real rows[MAX_LP_ROWS + 1][LP_ROW_STRIDE];
    alignas(64) Real start_rows[MAX_LP_ROWS + 1][LP_ROW_STRIDE];
    Real* row_refs[MAX_LP_ROWS + 1];
    Real* start_row_refs[MAX_LP_ROWS + 1];
    Real rhs[MAX_LP_ROWS + 1];
    Real start_rhs[MAX_LP_ROWS + 1];
    int basis[MAX_LP_ROWS + 1];
    int start_basis[MAX_LP_ROWS + 1];
    alignas(64) Real objective[LP_ROW_STRIDE];
    alignas(64) Real criteria[LP_ROW_STRIDE];
    // The map: centre and scale of each coefficient pair's variable (pair 0,
    // the intercept, has none) and of y.
    LpWide centre[MAX_LP_COLUMNS / 2 + 1];
    LpWide scale[MAX_LP_COLUMNS / 2 + 1];
    LpWide y_centre;
    LpWide y_scale;
    // The precision of the centred and scaled data: the rounding of the
    // largest raw value of a variable in units of its scale. Directions in
    // the data below it are rounding, not information.
    Real precision;
};

// Coefficients of a LAD task: the intercept and the explaining variables.
constexpr int LP_MAX_COEFFICIENTS = MAX_VARIABLES;

// The descent from fit to fit through observations of a conditioned LAD task
// (see lad_descent.cpp): its data, the fit it has reached, and its work.
struct LpDescentWork {
    int m = 0;  // observations
    int p = 0;  // coefficients, the intercept first
    LpWide x[MAX_LP_ROWS + 1][LP_MAX_COEFFICIENTS];  // the design, x[i][0] = 1
    LpWide y[MAX_LP_ROWS + 1];
    Real precision = 0;  // below this share of a column's size, directions are rounding
    // The fit: its coefficients (0 for a column left out as a combination of
    // the others), the observations it passes through (one per kept column,
    // in the order of the kept columns) and the side of the fit each other
    // observation is counted on (+1 above, -1 below; for a residual of 0 the
    // side it was last counted on).
    bool kept[LP_MAX_COEFFICIENTS] = {};
    int kept_count = 0;
    int kept_column[LP_MAX_COEFFICIENTS] = {};
    int through[LP_MAX_COEFFICIENTS] = {};
    bool on_fit[MAX_LP_ROWS + 1] = {};
    int side[MAX_LP_ROWS + 1] = {};
    LpWide b[LP_MAX_COEFFICIENTS] = {};
    LpWide residual[MAX_LP_ROWS + 1] = {};
    LpWide objective = 0;
    int steps = 0;
    // The factorised rows of the observations the fit passes through.
    LpWide lu[LP_MAX_COEFFICIENTS][LP_MAX_COEFFICIENTS] = {};
    int lu_row[LP_MAX_COEFFICIENTS] = {};
};

// The finish's work area: the facts of the starting columns, the factorised
// basis, its fresh values and the fresh tableau's dense part.
struct LpFinishWork {
    int m = 0;
    int n = 0;
    Real b_size = 1;
    // The pivot and singularity tolerances of the task at hand (set with
    // its survey): raised for a conditioned task to the precision its
    // centred data keep.
    Real pivot_tolerance = 0;
    // A column with no entry above pivot_tolerance may still leave by its
    // entries relative to its largest one (the conditioned LAD task, which
    // is never unbounded).
    bool relative_leaving = false;
    Real singular_tolerance = 0;
    LpConditionedTask conditioned;
    LpDescentWork descent;
    LpColumnTable column;
    bool is_basic[MAX_LP_COLUMNS + 1] = {};
    LpBasisFactor factor;
    LpWide x[MAX_LP_ROWS + 1] = {};        // basic values by tableau row
    LpWide y[MAX_LP_ROWS + 1] = {};        // duals by data row
    Real d[LP_ROW_STRIDE] = {};          // criteria
    Real d_terms[LP_ROW_STRIDE] = {};
    // The fresh tableau's dense part: the columns with entries in the free
    // rows, and B^-1 restricted to them for the dense rows.
    int dense_columns[MAX_LP_COLUMNS + 1] = {};
    Real dense_part[MAX_LP_ROWS + 1][MAX_LP_COLUMNS + 1] = {};
    LpFinishReport report;  // what the last verify_and_finish_lp did
    // A fresh tableau the finish ends with is written whole; false: only
    // where the results read it (its basis, values, criteria and the
    // starting basis columns), when it is not shown.
    bool whole_tableau = true;
    LpObserver observer;    // of the solve in progress: a progress step per pivot
};

// The work area of the check and the finish, and the loop guard of the main
// loop; reserved once with the other work areas.
struct LpFinishArea {
    LpFinishWork work;
    LpLoopGuard guard;
};

// Called when the main loop has ended: optimal, stopped by the guard, or with
// main_loop_status LpStatus::Unbounded. Leaves the tableau bit for bit as it
// is when its basis is optimal and its values agree with the fresh ones;
// writes the fresh values over an optimal basis with inaccurate values;
// otherwise pivots on (one progress step per pivot, numbered by
// ++tableau_number) to an optimal basis and leaves its fresh tableau.
// Returns LpStatus::Ok, or LpStatus::Unbounded only when the finish confirms
// that no row limits an improving column. work.report tells what it did.
LpStatus verify_and_finish_lp(LpTableau& t, const LpSnapshot& s, int& tableau_number,
                         LpStatus main_loop_status, const LpObserver& observer, LpFinishWork& work);
