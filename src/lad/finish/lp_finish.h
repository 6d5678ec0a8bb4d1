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
//
// The stages of verify_and_finish_lp, in order (each ends the finish when it
// reaches an optimal basis):
//  1. Survey: the facts of every starting column, its twin, the tolerances
//     of the task (lp_fresh.cpp).
//  2. Check: the final basis factorised afresh in extended precision, its
//     fresh values and criteria. Optimal and in agreement with the tableau:
//     Confirmed, the tableau untouched. Optimal but inaccurate: Refreshed,
//     the fresh tableau written over it (lp_finish.cpp, lp_fresh.cpp).
//  3. Twins: an infeasible final basis gets the twins of its columns swapped
//     in where that makes it feasible.
//  4. Finish: pivots with tolerances relative to the data from the final
//     basis, or, where it is singular or infeasible, from the starting basis
//     (Restarted); a finish that loses its way starts once more from the
//     starting basis (lp_finish_pivots.cpp).
//  5. Conditioned form: a LAD task centred and scaled, which confirms the
//     basis reached or is solved there and mapped back exactly: Conditioned
//     (lp_conditioned.cpp).
//  6. Descent: where the pivots on the conditioned task lose their way too,
//     from fit to fit through observations, each solved afresh, down to the
//     optimum (lad_descent.cpp).

#include <cstdint>

#include "lad/lad_types.h"
#include "lad/simplex/lp_guard.h"
#include "lad/lp_observer.h"

// What a verify_and_finish_lp did (for tests and the benchmark).
enum class LpFinishOutcome {
    NotRun,       // disabled
    Confirmed,    // basis optimal, tableau values accurate: untouched
    Refreshed,    // basis optimal, values replaced by the fresh ones
    Finished,     // pivoted on to an optimal basis
    Restarted,    // final basis unusable (singular or infeasible): finished from the start
    Unbounded,    // the finish confirmed an unbounded column
    Conditioned,  // solved in the conditioned form of a LAD task, mapped back
    GaveUp        // no usable basis could be found; tableau left as it was
};
struct LpFinishReport {
    LpFinishOutcome outcome = LpFinishOutcome::NotRun;
    int extra_pivots = 0;      // pivots made by the finish
    int refactorisations = 0;  // fresh factorisations of a basis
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
    int m = 0;                                       // observations
    int p = 0;                                       // coefficients, the intercept first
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
    LpWide x[MAX_LP_ROWS + 1] = {};  // basic values by tableau row
    LpWide y[MAX_LP_ROWS + 1] = {};  // duals by data row
    Real d[LP_ROW_STRIDE] = {};      // criteria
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
    LpObserver observer;  // of the solve in progress: a progress step per pivot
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
                              LpStatus main_loop_status, const LpObserver& observer,
                              LpFinishWork& work);
