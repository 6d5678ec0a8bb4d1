#pragma once
// The engine's work areas: the records of one regression and the arrays the
// steps work in, reserved once with every other work area.

#include "lad/lad_types.h"

struct LpFinishArea;
struct FitRangeWork;

// Entries of a column of the column store: rows 1..MAX_LP_ROWS, entry 0 and
// the rest 0, padded so that each column is a whole number of groups.
constexpr int LP_COLUMN_STRIDE = (MAX_LP_ROWS + 1 + 7) / 8 * 8;
constexpr int lp_column_height(int row_count) { return (row_count + 1 + 7) / 8 * 8; }

// The mirrored steps' copy of the tableau, one column after another (see
// lp_columns.h): a step then updates whole columns of the pivot row's
// non-zero entries instead of scattered groups of every row.
struct LpColumnStore {
    // Column j at entries + j * height, height = lp_column_height(row_count)
    // of the tableau loaded, so that a small tableau's columns lie close.
    alignas(64) Real entries[(MAX_LP_COLUMNS + 1) * LP_COLUMN_STRIDE];
    int height;
    // Of each stored column: the row k whose unit column it is (the column
    // basic in row k, or the first-half partner of one), so that its only
    // non-zero entry is in row k; 0 for any other column.
    int unit_row[MAX_LP_COLUMNS + 1];
    // The stored columns that are no unit column, in any order, and the
    // place of each in that list (-1: not in it).
    int free_columns[MAX_LP_COLUMNS + 1];
    int free_count;
    int free_place[MAX_LP_COLUMNS + 1];
};

struct LadWork {
    ModelSpec model;
    LpTableau tableau;
    LpSnapshot snapshot;
    LadResult result;
    Real* sort_work = nullptr;       // [1..OBSERVATION_SLOTS] the medians' and the standard errors' sorting
    Real* cross_products = nullptr;  // 21 x 21, [row * 21 + column], indices 0..20
    Real* accuracy_work = nullptr;   // [1..MAX_LP_ROWS]
    LpFinishArea* finish = nullptr;  // the check of the final basis, its finish and the loop guard
    LpColumnStore* columns = nullptr;  // the main loop's mirrored steps
    FitRangeWork* ranges = nullptr;    // the ranges of the estimates over all the best fits
};
