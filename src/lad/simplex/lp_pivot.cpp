// The simplex step: the Gauss-Jordan step on (row, column) and the reset of
// every entry below EPS_SMALL, done together and with the work that provably
// changes nothing left out. (The mirrored steps are in lp_columns.cpp.)

#include <cmath>
#include <cstring>

#include "lad/lad.h"

// ---- the fast step --------------------------------------------------------------
//
// The same arithmetic as pivot followed by clean_tableau, in the same order for
// every entry (a - p * f with f = a[c] / p[c], then the row division), so the
// results are identical. The loops run over whole groups of entries from entry
// 0 to the padded width: the extra entries are 0 and stay 0, and column c is
// computed along with the others and then set exactly. The cleaning is a
// select on each final value. An entry that is not 0 is changed by the clean
// exactly when |v| < EPS_SMALL; a zero entry is +0 either way (the tableau has
// no negative zeros).
//
// Work that provably changes nothing is skipped once the tableau is clean
// (after its first pivot), as long as the numbers are finite: an entry a
// meets a - p * f = a when p = 0 or f = 0 (a zero a stays +0), so rows whose
// key-column entry is 0 are left alone, and of the others only the groups of
// entries in which the pivot row has a non-zero entry are updated. The pivot
// rows of a LAD task are sparse (the inverse of the basis has as many dense
// columns as there are coefficients in the basis), so most groups are skipped.

namespace {

constexpr int GROUP = 4;  // entries updated together
constexpr int MAX_GROUPS = LP_ROW_STRIDE / GROUP;

inline Real cleaned(Real v) { return std::fabs(v) < EPS_SMALL ? 0.0 : v; }

inline void eliminate(Real* __restrict target, const Real* __restrict source, Real f, int width)
{
    Real* a = static_cast<Real*>(__builtin_assume_aligned(target, 64));
    const Real* p = static_cast<const Real*>(__builtin_assume_aligned(source, 64));
    for (int j = 0; j < width; ++j) a[j] = cleaned(a[j] - p[j] * f);
}

// A group of entries as one vector value (two halves without AVX).
typedef Real Group __attribute__((vector_size(GROUP * sizeof(Real))));
typedef long long GroupMask __attribute__((vector_size(GROUP * sizeof(Real))));

// cleaned(a - p * f) on the group of entries at a: |v| < EPS_SMALL gives +0,
// anything else stays (the magnitude is the value without its sign bit).
inline void eliminate_group(Real* a, const Real* p, Real f)
{
    Group va;
    Group vp;
    std::memcpy(&va, a, sizeof va);
    std::memcpy(&vp, p, sizeof vp);
    const Group v = va - vp * f;
    const GroupMask bits = reinterpret_cast<GroupMask>(v);
    const GroupMask magnitude_bits = bits & 0x7fffffffffffffffLL;
    const GroupMask small = reinterpret_cast<Group>(magnitude_bits) < EPS_SMALL;
    const GroupMask kept = bits & ~small;
    std::memcpy(a, &kept, sizeof kept);
}

// The same as eliminate on the groups of entries that start at first[0..count-1].
inline void eliminate_groups(Real* target, const Real* source, Real f, const int* first, int count)
{
    for (int g = 0; g < count; ++g) {
        const int j = first[g];
        eliminate_group(target + j, source + j, f);
    }
}

// Two rows at once on the same groups: the pivot row is read once for both.
inline void eliminate_groups_twice(Real* first_target, Real f1, Real* second_target, Real f2,
                                   const Real* source, const int* first, int count)
{
    for (int g = 0; g < count; ++g) {
        const int j = first[g];
        eliminate_group(first_target + j, source + j, f1);
        eliminate_group(second_target + j, source + j, f2);
    }
}

// The same on columns 1..columns only: with an infinite or NaN multiplier the
// entries outside the columns (which are 0) would not stay 0.
inline void eliminate_columns(Real* __restrict a, const Real* __restrict p, Real f, int columns)
{
    for (int j = 1; j <= columns; ++j) a[j] = cleaned(a[j] - p[j] * f);
}

inline void divide_row(Real* __restrict target, Real element, int width)
{
    Real* a = static_cast<Real*>(__builtin_assume_aligned(target, 64));
    for (int j = 0; j < width; ++j) a[j] = cleaned(a[j] / element);
}

// p * 0 is 0 exactly for a finite p: a test the compiler makes on groups of entries.
inline bool all_finite(const Real* __restrict source, int width)
{
    const Real* p = static_cast<const Real*>(__builtin_assume_aligned(source, 64));
    bool finite = true;
    for (int j = 0; j < width; ++j) finite &= p[j] * 0.0 == 0.0;
    return finite;
}

// The first entries of the groups in which the row has a non-zero entry.
inline int non_zero_groups(const Real* __restrict source, int width, int* first)
{
    const Real* p = static_cast<const Real*>(__builtin_assume_aligned(source, 64));
    int count = 0;
    for (int j = 0; j < width; j += GROUP) {
        bool any = false;
        for (int q = 0; q < GROUP; ++q) any |= p[j + q] != 0;
        first[count] = j;
        count += any ? 1 : 0;
    }
    return count;
}

// The entries of one row: over the padded width, over the non-zero groups of
// the pivot row, or over the columns alone when the multiplier is not finite.
inline void eliminate_row(Real* a, const Real* pivot_row, Real f, int width, int columns,
                          const int* first, int groups, bool skip)
{
    if (!std::isfinite(f)) {
        eliminate_columns(a, pivot_row, f, columns);
    } else if (skip) {
        eliminate_groups(a, pivot_row, f, first, groups);
    } else {
        eliminate(a, pivot_row, f, width);
    }
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
eliminate_all(Real** rows, Real* rhs, Real* criteria, int row_count, int columns, int r, int c,
              bool all_rows)
{
    const int width = lp_row_width(columns);
    Real* pivot_row = rows[r];
    const Real element = pivot_row[c];
    const Real pivot_rhs = rhs[r];
    const bool skip = !all_rows && all_finite(pivot_row, width) && std::isfinite(pivot_rhs);
    int first[MAX_GROUPS];
    const int groups = skip ? non_zero_groups(pivot_row, width, first) : 0;
    Real* pending = nullptr;  // a row waiting for a partner in the grouped update
    Real pending_f = 0;
    for (int i = 1; i <= row_count; ++i) {
        if (i == r) continue;
        Real* a = rows[i];
        if (skip && a[c] == 0) continue;
        const Real f = a[c] / element;
        rhs[i] = cleaned(rhs[i] - pivot_rhs * f);
        if (skip && std::isfinite(f)) {
            if (pending == nullptr) {
                pending = a;
                pending_f = f;
                continue;
            }
            eliminate_groups_twice(pending, pending_f, a, f, pivot_row, first, groups);
            pending[c] = 0;
            pending = nullptr;
        } else {
            eliminate_row(a, pivot_row, f, width, columns, first, groups, skip);
        }
        a[c] = 0;
    }
    if (pending != nullptr) {
        eliminate_groups(pending, pivot_row, pending_f, first, groups);
        pending[c] = 0;
    }
    const Real f = criteria[c] / element;
    eliminate_row(criteria, pivot_row, f, width, columns, first, groups, skip);
    criteria[c] = 0;
    if (std::isfinite(element)) {
        divide_row(pivot_row, element, width);
    } else {
        for (int j = 1; j <= columns; ++j) pivot_row[j] = cleaned(pivot_row[j] / element);
    }
    rhs[r] = cleaned(pivot_rhs / element);
    pivot_row[c] = 1;
}

}  // namespace

void pivot_and_clean(LpTableau& t, int r, int c, int& tableau_number, bool all_rows)
{
    ++tableau_number;
    t.basis[r] = c;
    eliminate_all(t.rows, t.rhs, t.criteria, t.row_count, t.column_count, r, c, all_rows);
}
