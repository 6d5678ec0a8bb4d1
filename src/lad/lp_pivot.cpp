// The simplex step: the Gauss-Jordan step on (row, column) and the reset of
// every entry below EPS_SMALL, done together and with the work that provably
// changes nothing left out.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lad/lad.h"
#include "lad/lp_columns.h"
#include "lad/lp_scan.h"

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

// Four rows at once on the same groups.
inline void eliminate_groups_four(Real* const* targets, const Real* f, const Real* source,
                                  const int* first, int count)
{
    for (int g = 0; g < count; ++g) {
        const int j = first[g];
        eliminate_group(targets[0] + j, source + j, f[0]);
        eliminate_group(targets[1] + j, source + j, f[1]);
        eliminate_group(targets[2] + j, source + j, f[2]);
        eliminate_group(targets[3] + j, source + j, f[3]);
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

__attribute__((target_clones("avx2", "default")))
void eliminate_all(Real** rows, Real* rhs, Real* criteria, int row_count, int columns, int r,
                   int c, bool all_rows)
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

// ---- the mirrored step ------------------------------------------------------------------
//
// With finite entries, the step is symmetric under negation: for a pair of
// columns with a' = 0 - a in every row (the pivot row included), the step's
// a' - p' * f is 0 - (a - p * f) exactly, and the clean treats both alike
// (a zero result is +0 either way). So while the mirror block holds, its
// second half need not be computed at all: the mirrored steps leave it
// stale, every reader takes 0 - the first half instead, and restore_mirror
// writes it once at the end. The key column's own pair is the exception: the
// key column becomes a unit column exactly, its partner only as far as the
// rounding of a - p * (a / p) is cleaned away, which each step checks first.

namespace {

inline Real mirror_of(Real x) { return 0.0 - x; }

bool mirror_fits(const LpTableau& t)
{
    return t.mirror_count > 0 && t.mirror_first >= 1 &&
           t.mirror_first - 1 + 2 * t.mirror_count <= t.column_count;
}

// Entry j of a row whose mirrored half is stale.
inline Real entry_of(const LpTableau& t, const Real* a, int j)
{
    const int second = t.mirror_first + t.mirror_count;
    return j >= second && j < second + t.mirror_count ? mirror_of(a[j - t.mirror_count]) : a[j];
}

// The groups of the pivot row that a mirrored step computes: those with a
// non-zero entry outside the second half (what they hold of the stale second
// half is computed too, and thrown away by restore_mirror).
struct ComputedGroups {
    int first[MAX_GROUPS];
    int count = 0;
};

// The non-zero groups of the pivot row, in the same pass as the test that
// its entries are finite (over whole groups: a stale entry that is not
// finite only sends the step to the plain one).
__attribute__((target_clones("avx2", "default")))
bool list_groups(const LpTableau& t, const Real* p, ComputedGroups& g)
{
    const int second = t.mirror_first + t.mirror_count;
    const int after = second + t.mirror_count;
    const int width = lp_row_width(t.column_count);
    const int low_end = (second + GROUP - 1) / GROUP * GROUP;
    const int high_start = after / GROUP * GROUP > low_end ? after / GROUP * GROUP : low_end;
    const Group zero = {};
    GroupMask finite = ~GroupMask{};
    g.count = 0;
    for (int j = 0; j < width; j += GROUP) {
        if (j == low_end) j = high_start;
        if (j >= width) break;
        Group v;
        std::memcpy(&v, p + j, sizeof v);
        const GroupMask non_zero = v != zero;
        finite &= v * 0.0 == zero;
        bool any = false;
        for (int q = 0; q < GROUP; ++q) any |= non_zero[q] != 0;
        g.first[g.count] = j;
        g.count += any ? 1 : 0;
    }
    bool all = true;
    for (int q = 0; q < GROUP; ++q) all &= finite[q] != 0;
    return all;
}

}  // namespace

// The multipliers of the step's rows (0 for a row the step leaves alone, and
// for the pivot row); false when one is not finite or the step would not
// leave the key column's partner at 0 - the unit column. The partner's
// entries are 0 - the key column's, so the step gives it the clean of
// 0 - (a - p * f) with f = a / p: +0 exactly when a - p * f cleans to +0.
// (Its pivot-row entry is -p / p = -1 always.) A multiplier that underflows
// to 0 would still clear its key entry: that step too is left to the plain one.
__attribute__((target_clones("avx2", "default")))
bool mirror_step_factors(const LpTableau& t, int r, int c, const Real* key_column, Real* factors)
{
    const int second = t.mirror_first + t.mirror_count;
    const bool in_block = c >= t.mirror_first && c < second + t.mirror_count;
    const int m = t.row_count;
    for (int i = 1; i <= m; ++i) factors[i] = key_column[i];
    const Real element = factors[r];
    factors[r] = 0;
    const Group limit = {EPS_SMALL, EPS_SMALL, EPS_SMALL, EPS_SMALL};
    const Group huge = {DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX};
    GroupMask kept = ~GroupMask{};
    int i = 1;
    for (; i + GROUP - 1 <= m; i += GROUP) {
        Group a;
        std::memcpy(&a, factors + i, sizeof a);
        const Group f = a / element;
        const Group rest = a - f * element;
        const GroupMask bits = reinterpret_cast<GroupMask>(rest) & 0x7fffffffffffffffLL;
        const GroupMask f_bits = reinterpret_cast<GroupMask>(f) & 0x7fffffffffffffffLL;
        kept &= reinterpret_cast<Group>(f_bits) <= huge;
        // A multiplier that underflows to 0 would still clear its key entry.
        const Group zero = {};
        kept &= (f != zero) | (a == zero);
        if (in_block) kept &= reinterpret_cast<Group>(bits) < limit;
        std::memcpy(factors + i, &f, sizeof f);
    }
    bool fine = true;
    for (int lane = 0; lane < GROUP; ++lane) fine &= kept[lane] != 0;
    for (; i <= m; ++i) {
        const Real a = factors[i];
        const Real f = a / element;
        fine &= std::isfinite(f) && (f != 0 || a == 0) &&
                (!in_block || std::fabs(a - f * element) < EPS_SMALL);
        factors[i] = f;
    }
    return fine;
}

namespace {

__attribute__((target_clones("avx2", "default")))
void eliminate_mirrored(LpTableau& t, int r, int c, const Real* factors,
                        const ComputedGroups& groups)
{
    Real* pivot_row = t.rows[r];
    const Real element = entry_of(t, pivot_row, c);
    const Real pivot_rhs = t.rhs[r];
    const int width = lp_row_width(t.column_count);
    const int second = t.mirror_first + t.mirror_count;
    const bool key_in_second_half = c >= second && c < second + t.mirror_count;
    // Rows wait in fours, so that the pivot row is read once for four.
    Real* waiting[4];
    Real waiting_f[4];
    int waiting_count = 0;
    for (int i = 1; i <= t.row_count; ++i) {
        const Real f = factors[i];
        if (f == 0) continue;
        t.rhs[i] = cleaned(t.rhs[i] - pivot_rhs * f);
        waiting[waiting_count] = t.rows[i];
        waiting_f[waiting_count] = f;
        if (++waiting_count < 4) continue;
        eliminate_groups_four(waiting, waiting_f, pivot_row, groups.first, groups.count);
        waiting_count = 0;
    }
    for (int w = 0; w < waiting_count; ++w) {
        eliminate_groups(waiting[w], pivot_row, waiting_f[w], groups.first, groups.count);
    }
    if (!key_in_second_half) {
        for (int i = 1; i <= t.row_count; ++i) {
            if (factors[i] != 0) t.rows[i][c] = 0;
        }
    }
    // The criteria are kept whole: their second half reads the pivot row's
    // mirror. (With a multiplier that is not finite only the columns are
    // computed, as in the plain step.)
    const Real f = t.criteria[c] / element;
    const int after = second + t.mirror_count;
    const bool finite = std::isfinite(f);
    Real* criteria = t.criteria;
    for (int j = finite ? 0 : 1; j < second; ++j) criteria[j] = cleaned(criteria[j] - pivot_row[j] * f);
    for (int j = second; j < after; ++j) {
        criteria[j] = cleaned(criteria[j] - mirror_of(pivot_row[j - t.mirror_count]) * f);
    }
    const int end = finite ? width : t.column_count + 1;
    for (int j = after; j < end; ++j) criteria[j] = cleaned(criteria[j] - pivot_row[j] * f);
    criteria[c] = 0;
    divide_row(pivot_row, element, width);
    t.rhs[r] = cleaned(pivot_rhs / element);
    if (!key_in_second_half) pivot_row[c] = 1;
}

}  // namespace

bool mirror_holds(const LpTableau& t)
{
    if (!mirror_fits(t)) return false;
    const int first = t.mirror_first;
    const int half = t.mirror_count;
    bool holds = true;
    for (int i = 1; i <= t.row_count && holds; ++i) {
        const Real* a = t.rows[i];
        for (int j = first; j < first + half; ++j) {
            std::uint64_t second;
            std::uint64_t mirrored;
            const Real m = mirror_of(a[j]);
            std::memcpy(&second, a + j + half, sizeof second);
            std::memcpy(&mirrored, &m, sizeof mirrored);
            holds &= second == mirrored;
        }
    }
    return holds;
}

void restore_mirror(LpTableau& t)
{
    const int first = t.mirror_first;
    const int half = t.mirror_count;
    for (int i = 1; i <= t.row_count; ++i) {
        Real* a = t.rows[i];
        for (int j = first; j < first + half; ++j) a[j + half] = mirror_of(a[j]);
    }
}

void mirrored_key_column(const LpTableau& t, int key, Real* column)
{
    const int second = t.mirror_first + t.mirror_count;
    if (key >= second && key < second + t.mirror_count) {
        for (int i = 1; i <= t.row_count; ++i) column[i] = mirror_of(t.rows[i][key - t.mirror_count]);
    } else {
        for (int i = 1; i <= t.row_count; ++i) column[i] = t.rows[i][key];
    }
}

bool pivot_and_clean_mirrored(LpTableau& t, int r, int c, int& tableau_number,
                              const Real* key_column)
{
    Real gathered[MAX_LP_ROWS + 1];
    if (key_column == nullptr) {
        mirrored_key_column(t, c, gathered);
        key_column = gathered;
    }
    ComputedGroups groups;
    Real factors[MAX_LP_ROWS + 1];
    if (!mirror_fits(t) || !list_groups(t, t.rows[r], groups) || !std::isfinite(t.rhs[r]) ||
        !mirror_step_factors(t, r, c, key_column, factors)) {
        restore_mirror(t);
        pivot_and_clean(t, r, c, tableau_number, false);
        return false;
    }
    ++tableau_number;
    t.basis[r] = c;
    eliminate_mirrored(t, r, c, factors, groups);
    return true;
}

int ratio_test_mirrored(const LpTableau& t, int key)
{
    Real column[MAX_LP_ROWS + 1];
    mirrored_key_column(t, key, column);
    return first_smallest_ratio(t.rhs, column, t.row_count);
}
