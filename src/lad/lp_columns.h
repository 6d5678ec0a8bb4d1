#pragma once
// The mirrored steps on a copy of the tableau stored column by column.
//
// A mirrored step (see pivot_and_clean_mirrored) updates, in every row with a
// non-zero key-column entry, the entries where the pivot row is non-zero. In
// rows those entries are scattered groups; in columns each is one contiguous
// column, and there are only as many of them as the pivot row has non-zero
// entries outside the block's second half. Every entry gets the same
// a - p * f and the same clean as in pivot_and_clean, so the tableau, once
// stored back, is the same bit for bit.
//
// While the steps run, the store holds the tableau's columns outside the
// block's second half (rows 1..row_count; the rest of each column is 0); the
// tableau keeps its right-hand sides, criteria and basis up to date, but its
// rows are stale until store_columns writes them.

#include "lad/lad_types.h"
#include "lad/lad_work.h"

// Copies the rows of a clean tableau whose mirror block holds into the
// store; false when a basis column is not exactly its row's unit column (the
// steps rely on it: such a column is 0 in every other row, and stays so), and
// the store is then not to be used.
bool load_columns(const LpTableau& tableau, LpColumnStore& store);
// Writes the store back into the rows, the second half of the block as the
// mirror of the first.
void store_columns(const LpColumnStore& store, LpTableau& tableau);
// The entries [1..row_count] of column `key`: the store's own column, or its
// mirror gathered into `buffer` for a column in the second half.
const Real* stored_key_column(const LpColumnStore& store, const LpTableau& tableau, int key,
                              Real* buffer);
// The step on (row, column) in the store, with key_column from
// stored_key_column; false when the mirrored step cannot take it (as in
// pivot_and_clean_mirrored): the rows are then written back and the step
// made by pivot_and_clean, and the store is no longer used.
bool pivot_in_columns(LpTableau& tableau, LpColumnStore& store, int row, int column,
                      int& tableau_number, const Real* key_column);

// The multipliers a[i][column] / element of a mirrored step (0 for the pivot
// row and for rows whose key entry is 0); false when the mirrored step cannot
// be taken (lp_pivot.cpp).
bool mirror_step_factors(const LpTableau& tableau, int row, int column, const Real* key_column,
                         Real* factors);
