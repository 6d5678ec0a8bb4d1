#pragma once
// The reference simplex step, written as plainly as it can be, for the tests only: the Gauss-Jordan
// step on (row, column) without cleaning, and the separate clean of every
// entry below EPS_SMALL. The solver's fast steps must give the same results
// bit for bit.

#include <cmath>

#include "lad/lad.h"

inline void reference_pivot(LpTableau& t, int r, int c, int& tableau_number)
{
    ++tableau_number;
    t.basis[r] = c;
    Real* pivot_row = t.rows[r];
    const Real element = pivot_row[c];
    for (int i = 1; i <= t.row_count; ++i) {
        Real* a = t.rows[i];
        Real f = a[c] / element;
        if (i == r) continue;
        t.rhs[i] = t.rhs[i] - t.rhs[r] * f;
        for (int j = 1; j <= t.column_count; ++j) {
            if (j != c) a[j] = a[j] - pivot_row[j] * f;
        }
    }
    const Real f = t.criteria[c] / element;
    for (int j = 1; j <= t.column_count; ++j) {
        if (j != c) t.criteria[j] = t.criteria[j] - pivot_row[j] * f;
    }
    for (int j = 1; j <= t.column_count; ++j) {
        if (j != c) pivot_row[j] = pivot_row[j] / element;
    }
    t.rhs[r] = t.rhs[r] / element;
    for (int i = 1; i <= t.row_count; ++i) t.rows[i][c] = 0;
    t.criteria[c] = 0;
    pivot_row[c] = 1;
}

inline void reference_clean_entry(Real& x)
{
    if (x != 0 && std::fabs(x) < EPS_SMALL) x = 0;
}

inline void reference_clean_tableau(LpTableau& t)
{
    for (int i = 1; i <= t.row_count; ++i) {
        reference_clean_entry(t.rhs[i]);
        Real* a = t.rows[i];
        for (int j = 1; j <= t.column_count; ++j) reference_clean_entry(a[j]);
    }
    for (int j = 1; j <= t.column_count; ++j) reference_clean_entry(t.criteria[j]);
}
