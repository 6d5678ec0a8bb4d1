#pragma once
// The records of one regression: the model, the LP task and its snapshot, and
// every result. Their arrays live in the work storage reserved at start-up
// (the session reserves them); all are indexed from 1.

#include <cstdint>
#include <string>

#include "support/types.h"

// What became of an LP task: built or solved (Ok), refused by its size, or
// ended without a fit. The numbers are the codes the dialogue has always
// told apart: 1 to 3 refuse the task, 8 is the unbounded end.
enum class LpStatus : int {
    Ok = 0,
    TooFew = 1,     // not enough observations for the analysis
    TooMany = 2,    // too many observations for the task
    TooLarge = 3,   // too many columns for the task
    Unbounded = 8,  // an improving column without a limiting row
    // The entering column was asked for at a level the tableau does not have.
    LevelFailure = 9,
};

struct ModelSpec {
    int dependent_index = 0;
    int explaining_count = 0;  // k
    int* used_variables =
        nullptr;  // [1..MAX_VARIABLES]: explaining 1..k, dependent at k+1, then -1
    std::uint8_t* incomplete = nullptr;       // [1..OBSERVATION_SLOTS]
    int complete_count = 0;                   // n
    std::string* explaining_names = nullptr;  // [1..MAX_VARIABLES], the typed names
};

// Entries of a tableau row: index 0 is unused and stays 0; columns 1..202
// follow; the stride leaves room for aligned, vectorised row updates.
constexpr int LP_ROW_STRIDE = 208;

// The solver's loops run over whole groups of LP_ROW_LANES entries from entry 0
// up to lp_row_width(column_count); the entries beyond column_count stay 0.
constexpr int LP_ROW_LANES = 8;
constexpr int lp_row_width(int column_count)
{
    return (column_count + 1 + LP_ROW_LANES - 1) / LP_ROW_LANES * LP_ROW_LANES;
}

struct LpTableau {
    int row_count = 0;
    int column_count = 0;
    int level_count = 0;
    std::string* column_names = nullptr;  // [1..MAX_LP_COLUMNS]
    std::string* row_names = nullptr;     // [1..MAX_LP_ROWS]
    std::string* level_names = nullptr;   // [1..1]
    Real** rows = nullptr;      // [1..MAX_LP_ROWS] row references, each row [0..LP_ROW_STRIDE-1]
    Real* rhs = nullptr;        // [1..MAX_LP_ROWS]
    Real* objective = nullptr;  // [0..LP_ROW_STRIDE-1], level 1
    Real* criteria = nullptr;   // [0..LP_ROW_STRIDE-1], level 1
    int* basis = nullptr;       // [1..MAX_LP_ROWS]
    // The data set's "!!" comment for the page header of the tableau display
    // (set by build_lp_task; null: none).
    const std::string* page_comment = nullptr;
    // Outside rows 1..filled_rows and entries 0..filled_width-1 every row entry
    // is 0, so that a clear or a copy need not touch the rest. Whoever writes
    // rows keeps within these bounds (or widens them). Unknown at first.
    int filled_rows = MAX_LP_ROWS;
    int filled_width = LP_ROW_STRIDE;
    // In every row, columns mirror_first + mirror_count .. mirror_first +
    // 2 * mirror_count - 1 are meant to hold 0 - x of the columns
    // mirror_count before them (a zero stays +0), as the deviation pairs of a
    // LAD task do; 0: no such block. The solver checks before it relies on it.
    int mirror_first = 0;
    int mirror_count = 0;
};

struct LpSnapshot {
    Real** rows = nullptr;  // [1..MAX_LP_ROWS], each [0..LP_ROW_STRIDE-1]
    Real* rhs = nullptr;    // [1..MAX_LP_ROWS]
    int* basis = nullptr;   // [1..MAX_LP_ROWS]
    int row_count = 0;      // the counts of the copied tableau
    int column_count = 0;
    int filled_rows = MAX_LP_ROWS;  // as in LpTableau
    int filled_width = LP_ROW_STRIDE;
    // Whether the last 2m of its n columns (m rows) are the deviation pairs
    // of a LAD task whose starting basis they are: in every row i the entries
    // in columns e + i and e + m + i (e = n - 2m) are +1 in the basic one,
    // basis[i], and -1 in the other, and the row has no other nonzero entry
    // beyond column e. Set by take_lp_snapshot, which alone writes the rows
    // and the basis of a snapshot it took; false for a snapshot made
    // otherwise.
    bool deviation_pairs = false;
};

struct LadResult {
    Real lp_inaccuracy = 0;
    // The Euclidean norm of the basic solution recomputed from the data, which
    // the inaccuracy is judged against (lp_solution_inaccurate); 1, a
    // solution of ordinary size, until measured.
    Real lp_solution_size = 1;
    Real intercept = 0;
    Real* coefficients = nullptr;  // [1..MAX_VARIABLES]
    Real* means = nullptr;         // [1..MAX_VARIABLES] (k+1 = dependent)
    Real* medians = nullptr;       // [1..MAX_VARIABLES]
    Real* predicted = nullptr;     // [1..OBSERVATION_SLOTS]
    Real* residuals = nullptr;     // [1..OBSERVATION_SLOTS]
    Real sum_abs_residuals = 0;
    Real mean_abs_relative = 0;
    bool relative_available = false;
    // A dependent value whose magnitude is not above this counts as zero for
    // the relative residuals: it is left out of mean_abs_relative (which it
    // makes unavailable) and its percentage is not shown (set by compute_fit).
    Real relative_floor = 0;
    Real determination = 0;
    bool determination_available = false;
    // 1 for an observation the fit passes through: its row has no basic
    // deviation column in the final tableau (set by extract_estimates).
    std::uint8_t on_fit[OBSERVATION_SLOTS + 1] = {};

    Real residual_scale = 0;
    Real intercept_std_error = 0;
    Real intercept_t = 0;
    Real intercept_prob = 0;
    Real* std_errors = nullptr;     // [1..MAX_VARIABLES]
    Real* t_values = nullptr;       // [1..MAX_VARIABLES]
    Real* probabilities = nullptr;  // [1..MAX_VARIABLES]
    bool std_errors_available = false;

    int pivot_count = 0;  // pivots made by the solver (for the benchmark)

    // Whether no other fit reaches the same least sum of absolute residuals;
    // when one does, the smallest and largest value of each estimate over
    // all such fits ([0] the intercept, [1..k] the coefficients; an end
    // without a bound is an infinity). Set by compute_fit_ranges.
    bool fit_unique = true;
    Real range_low[MAX_VARIABLES + 1] = {};
    Real range_high[MAX_VARIABLES + 1] = {};
};
