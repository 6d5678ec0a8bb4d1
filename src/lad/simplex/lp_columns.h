#pragma once
// The mirrored steps, on a copy of the tableau stored column by column.
//
// On a clean tableau whose mirror block holds (see LpTableau) a step need
// not compute the block's second half: every value there is 0 - its partner
// in the first half, and stays so (lp_columns.cpp). Of the rest, a step
// changes only the columns where the pivot row is not 0 (about a fifth of
// them in a LAD task): in rows those entries are scattered, in columns each
// is one contiguous run. Every entry gets the same a - p * f and the same
// clean as in pivot_and_clean, so the tableau, once stored back, is the same
// bit for bit.
//
// While the steps run, the store holds the tableau's columns outside the
// block's second half (rows 1..row_count; the rest of each column is 0); the
// tableau keeps its right-hand sides, criteria and basis up to date, but its
// rows are stale until store_columns writes them.

#include "lad/lad_types.h"
#include "lad/lad_work.h"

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

// Copies the rows of a clean tableau into the store; false, and the store
// not to be used, unless the tableau's mirror block holds in every row and
// each basis column is exactly its row's unit column (the steps rely on it:
// such a column is 0 in every other row, and stays so).
bool load_columns(const LpTableau& tableau, LpColumnStore& store);
// Writes the store back into the rows, the second half of the block as the
// mirror of the first.
void store_columns(const LpColumnStore& store, LpTableau& tableau);
// The entries [1..row_count] of column `key`: the store's own column, or its
// mirror gathered into `buffer` for a column in the second half.
const Real* stored_key_column(const LpColumnStore& store, const LpTableau& tableau, int key,
                              Real* buffer);
// The pricing of the criteria a step leaves, found while they are updated:
// when known, key, best and improving are what scan_criteria(criteria, 1,
// column_count, best, improving) gives of them.
struct LpCriteriaScan {
    bool known = false;
    int key = 0;
    Real best = 0;
    bool improving = false;
};

// The step on (row, column) in the store, with key_column from
// stored_key_column; increases the tableau number, and gives the pricing of
// its criteria in scan (not always known). The key column's own pair
// is the exception to the mirror: when the step would not leave its partner
// the negated unit column, or an entry it reads is not finite, the rows are
// written back, the step is made by pivot_and_clean, false is returned, and
// the store is no longer to be used.
bool pivot_in_columns(LpTableau& tableau, LpColumnStore& store, int row, int column,
                      int& tableau_number, const Real* key_column, LpCriteriaScan& scan);
// The same without the pricing.
bool pivot_in_columns(LpTableau& tableau, LpColumnStore& store, int row, int column,
                      int& tableau_number, const Real* key_column);

// The update of the criteria of a step whose pivot row is p[0..] (padded
// width) and key column c, as pivot_in_columns makes it, with its pricing.
void eliminate_criteria_and_scan(LpTableau& tableau, const Real* p, int c, LpCriteriaScan& scan);
