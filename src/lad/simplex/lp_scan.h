#pragma once
// The scans of the pricing and the ratio test, over groups of entries at a
// time; each gives exactly what the plain loop in its comment gives.

#include "support/types.h"

// Whether some v[from..to] > 0.
bool any_positive(const Real* v, int from, int to);

// best = v[from]; key = from; for i in from..to: if (v[i] > best) best = v[i], key = i.
// Returns key, best its value; improving: whether some v[from..to] > 0.
int scan_criteria(const Real* v, int from, int to, Real& best, bool& improving);

// The first i in 1..count with entries[i] > 0 and the smallest
// rhs[i] / entries[i] below UNDEFINED_REAL; 0 when there is none.
int first_smallest_ratio(const Real* rhs, const Real* entries, int count);
