// The mirrored steps on the column store (see lp_columns.h).
//
// With finite entries, the step is symmetric under negation: for a pair of
// columns with a' = 0 - a in every row (the pivot row included), the step's
// a' - p' * f is 0 - (a - p * f) exactly, and the clean treats both alike
// (a zero result is +0 either way). So while the mirror block holds, its
// second half need not be computed at all: the store leaves it out, and
// store_columns writes it as the mirror of the first half. The key column's
// own pair is the exception: the key column becomes a unit column exactly,
// its partner only as far as the rounding of a - p * (a / p) is cleaned
// away, which each step checks first.

#include "lad/simplex/lp_columns.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lad/lad.h"

namespace {

inline Real cleaned(Real v) { return std::fabs(v) < EPS_SMALL ? 0.0 : v; }
inline Real mirror_of(Real x) { return 0.0 - x; }

constexpr int GROUP = 4;  // entries tested together
typedef Real Group __attribute__((vector_size(GROUP * sizeof(Real))));
typedef long long GroupMask __attribute__((vector_size(GROUP * sizeof(Real))));

bool mirror_fits(const LpTableau& t)
{
    return t.mirror_count > 0 && t.mirror_first >= 1 &&
           t.mirror_first - 1 + 2 * t.mirror_count <= t.column_count;
}

// Column j of the store. A step runs over its whole height: entry 0 up to
// whole groups past row_count (all 0 outside the rows, with multipliers 0 there).
inline Real* column_of(LpColumnStore& store, int j) { return store.entries + j * store.height; }
inline const Real* column_of(const LpColumnStore& store, int j)
{
    return store.entries + j * store.height;
}

// The columns of the block's second half, which the store leaves out.
struct SecondHalf {
    int first = 0;
    int end = 0;  // one past its last column
};

SecondHalf second_half(const LpTableau& t)
{
    SecondHalf h;
    h.first = t.mirror_first + t.mirror_count;
    h.end = h.first + t.mirror_count;
    return h;
}

inline bool stale(const SecondHalf& h, int j) { return j >= h.first && j < h.end; }

// The stored column that holds column j (itself, or the partner of a column
// in the second half).
inline int stored_column(const LpTableau& t, int j)
{
    return stale(second_half(t), j) ? j - t.mirror_count : j;
}

// a = cleaned(a - p * f) over the column: the same arithmetic as the row
// updates, entry by entry. With f = 0 (rows the step leaves alone, and the
// rows outside the task) the entry stays as it is: a clean value a gives
// a - p * 0 = a and a zero stays +0.
__attribute__((always_inline)) inline void
eliminate_column(Real* __restrict target, Real p, const Real* __restrict factors, int height)
{
    Real* a = static_cast<Real*>(__builtin_assume_aligned(target, 64));
    const Real* f = static_cast<const Real*>(__builtin_assume_aligned(factors, 64));
    for (int i = 0; i < height; ++i) a[i] = cleaned(a[i] - p * f[i]);
}

// The same on two columns at once.
__attribute__((always_inline)) inline void eliminate_two_columns(Real* __restrict first, Real p,
                                                                 Real* __restrict second, Real q,
                                                                 const Real* __restrict factors,
                                                                 int height)
{
    Real* a = static_cast<Real*>(__builtin_assume_aligned(first, 64));
    Real* b = static_cast<Real*>(__builtin_assume_aligned(second, 64));
    const Real* f = static_cast<const Real*>(__builtin_assume_aligned(factors, 64));
    for (int i = 0; i < height; ++i) {
        a[i] = cleaned(a[i] - p * f[i]);
        b[i] = cleaned(b[i] - q * f[i]);
    }
}

// The multipliers of the step's rows (0 for a row the step leaves alone, and
// for the pivot row); false when one is not finite or the step would not
// leave the key column's partner at 0 - the unit column. The partner's
// entries are 0 - the key column's, so the step gives it the clean of
// 0 - (a - p * f) with f = a / p: +0 exactly when a - p * f cleans to +0.
// (Its pivot-row entry is -p / p = -1 always.) A multiplier that underflows
// to 0 would still clear its key entry: that step too is left to the plain one.
__attribute__((always_inline)) inline bool step_factors(const LpTableau& t, int r, int c,
                                                        const Real* key_column, Real* factors)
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

// The pivot row of a step.
struct PivotRow {
    // As the rows would hold it, [0..width-1]: the store's entries, their
    // mirror in the second half, 0 beyond the columns.
    alignas(64) Real p[LP_ROW_STRIDE];
    // The stored columns where it is not 0, and its entries there.
    int count = 0;
    int non_zero[MAX_LP_COLUMNS + 1];
    alignas(64) Real value[MAX_LP_COLUMNS + 4];
};

// Only the free columns and the unit column of row r are read: the other
// unit columns are 0 in row r. False when an entry is not finite (the
// mirrored step needs every entry finite).
__attribute__((always_inline)) inline bool
gather_pivot_row(const LpColumnStore& store, const LpTableau& t, int r, PivotRow& row)
{
    const SecondHalf h = second_half(t);
    const int width = lp_row_width(t.column_count);
    Real* p = row.p;
    for (int j = 0; j < width; ++j) p[j] = 0;
    int count = 0;
    bool finite = true;
    for (int q = 0; q <= store.free_count; ++q) {
        const int j = q < store.free_count ? store.free_columns[q] : stored_column(t, t.basis[r]);
        const Real v = column_of(store, j)[r];
        finite &= v * 0.0 == 0.0;
        p[j] = v;
        // A first-half column's partner gets the mirror; any other writes
        // entry 0, which is set back below.
        const bool first_half = j >= t.mirror_first && j < h.first;
        p[first_half ? j + t.mirror_count : 0] = mirror_of(v);
        row.non_zero[count] = j;
        row.value[count] = v;
        count += v != 0 ? 1 : 0;
    }
    p[0] = 0;
    row.count = count;
    return finite;
}

// The criteria as in the row step: over the padded width, or over the
// columns alone when the multiplier is not finite.
//
// Over the padded width the pricing of the next step comes with the update:
// what scan_criteria(criteria, 1, column_count) gives of the new criteria
// (criteria[c] = 0). Each lane follows the largest value of its columns
// 1..column_count and its first place (a NaN is never larger); the lanes are
// joined with the lowest place winning a tie. As in the plain scan, a NaN at
// column 1, or no value larger than minus infinity, leaves column 1 the key.
__attribute__((always_inline)) inline void eliminate_criteria(LpTableau& t, const Real* p, int c,
                                                              LpCriteriaScan& scan)
{
    const Real f = t.criteria[c] / p[c];
    Real* criteria = t.criteria;
    scan.known = false;
    if (!std::isfinite(f)) {
        for (int j = 1; j <= t.column_count; ++j) criteria[j] = cleaned(criteria[j] - p[j] * f);
        criteria[c] = 0;
        return;
    }
    const int width = lp_row_width(t.column_count);
    const Group factor = {f, f, f, f};
    const Group limit = {EPS_SMALL, EPS_SMALL, EPS_SMALL, EPS_SMALL};
    const Group zero = {};
    const Group lowest = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    const GroupMask step = {0, 1, 2, 3};
    const GroupMask key_place = {c, c, c, c};
    const GroupMask first = {1, 1, 1, 1};
    const GroupMask last = {t.column_count, t.column_count, t.column_count, t.column_count};
    const GroupMask magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL,
                                 0x7fffffffffffffffLL};
    Group largest = lowest;
    GroupMask place = {};
    GroupMask any = {};
    for (int j = 0; j < width; j += GROUP) {
        Group a;
        Group pj;
        std::memcpy(&a, criteria + j, sizeof a);
        std::memcpy(&pj, p + j, sizeof pj);
        const Group x = a - pj * factor;
        const Group size = reinterpret_cast<Group>(reinterpret_cast<GroupMask>(x) & magnitude);
        const Group updated = size < limit ? zero : x;
        std::memcpy(criteria + j, &updated, sizeof updated);
        const GroupMask here = GroupMask{j, j, j, j} + step;
        const Group value = here == key_place ? zero : updated;
        const GroupMask in_range = (here >= first) & (here <= last);
        any |= in_range & (value > zero);
        const GroupMask larger = in_range & (value > largest);
        largest = larger ? value : largest;
        place = larger ? here : place;
    }
    criteria[c] = 0;
    int key = 0;
    Real best = -HUGE_VAL;
    bool improving = false;
    for (int lane = 0; lane < GROUP; ++lane) {
        improving |= any[lane] != 0;
        const int at = static_cast<int>(place[lane]);
        if (at != 0 && (largest[lane] > best || (largest[lane] == best && at < key))) {
            best = largest[lane];
            key = at;
        }
    }
    const Real at_first = criteria[1];
    if (key == 0 || !(at_first == at_first)) {
        key = 1;
        best = at_first;
    }
    scan.known = true;
    scan.key = key;
    scan.best = best;
    scan.improving = improving;
}

// The step proper, with every entry it reads finite and the multipliers
// checked: the columns where the pivot row is not 0, the right-hand sides,
// the criteria and the pivot row's division.
__attribute__((always_inline)) inline void eliminate_in_columns(LpTableau& t, LpColumnStore& store,
                                                                int r, int c, PivotRow& row,
                                                                const Real* factors,
                                                                LpCriteriaScan& scan)
{
    const SecondHalf h = second_half(t);
    const int height = lp_column_height(t.row_count);
    const Real element = row.p[c];
    const Real pivot_rhs = t.rhs[r];
    // (A right-hand side with multiplier 0 stays as it is: it is clean.)
    Real* rhs = t.rhs;
    for (int i = 1; i <= t.row_count; ++i) rhs[i] = cleaned(rhs[i] - pivot_rhs * factors[i]);
    // The pivot row's new entries, all divisions at once.
    alignas(64) Real divided[MAX_LP_COLUMNS + 4];
    for (int q = 0; q < row.count; ++q) divided[q] = cleaned(row.value[q] / element);
    // Two columns at a time, so that the multipliers are read once for both.
    int pending = -1;  // a column's place in the row, waiting for a partner
    for (int q = 0; q < row.count; ++q) {
        if (row.non_zero[q] == c) continue;
        if (pending < 0) {
            pending = q;
            continue;
        }
        Real* a = column_of(store, row.non_zero[pending]);
        Real* b = column_of(store, row.non_zero[q]);
        eliminate_two_columns(a, row.value[pending], b, row.value[q], factors, height);
        a[r] = divided[pending];
        b[r] = divided[q];
        pending = -1;
    }
    if (pending >= 0) {
        Real* a = column_of(store, row.non_zero[pending]);
        eliminate_column(a, row.value[pending], factors, height);
        a[r] = divided[pending];
    }
    if (!stale(h, c)) {
        Real* key = column_of(store, c);
        for (int i = 0; i < height; ++i) key[i] = 0;
        key[r] = 1;
    }
    eliminate_criteria(t, row.p, c, scan);
    t.rhs[r] = cleaned(pivot_rhs / element);
}

void add_free(LpColumnStore& store, int j)
{
    if (store.free_place[j] >= 0) return;
    store.free_place[j] = store.free_count;
    store.free_columns[store.free_count++] = j;
}

void remove_free(LpColumnStore& store, int j)
{
    const int place = store.free_place[j];
    if (place < 0) return;
    const int last = store.free_columns[--store.free_count];
    store.free_columns[place] = last;
    store.free_place[last] = place;
    store.free_place[j] = -1;
}

// Sets unit_row of every basis column's stored column; false unless each
// one is exactly the unit column of its row (its second-half partner the
// negated unit column), each for one row only. The columns are counted over
// their whole height: entry 0 and the padding below the rows are 0.
__attribute__((always_inline)) inline bool mark_unit_columns(const LpTableau& t,
                                                             LpColumnStore& store)
{
    const SecondHalf h = second_half(t);
    const int height = store.height;
    const Group zero = {};
    const GroupMask step = {0, 1, 2, 3};
    bool units = true;
    for (int k = 1; k <= t.row_count; ++k) {
        const int j = t.basis[k];
        if (j < 1 || j > t.column_count) return false;
        const int s = stored_column(t, j);
        units &= store.unit_row[s] == 0;
        store.unit_row[s] = k;
        const Real* a = static_cast<const Real*>(__builtin_assume_aligned(column_of(store, s), 64));
        // Every entry 0 (a NaN is not) but entry k, a group at a time.
        const GroupMask own = {k, k, k, k};
        GroupMask zeros = ~GroupMask{};
        for (int i = 0; i < height; i += GROUP) {
            Group x;
            std::memcpy(&x, a + i, sizeof x);
            zeros &= (x == zero) | (GroupMask{i, i, i, i} + step == own);
        }
        bool rest_zero = true;
        for (int lane = 0; lane < GROUP; ++lane) rest_zero &= zeros[lane] != 0;
        units &= rest_zero && a[k] == (stale(h, j) ? -1.0 : 1.0);
    }
    if (!units) return false;
    store.free_count = 0;
    for (int j = 1; j <= t.column_count; ++j) {
        store.free_place[j] = -1;
        if (!stale(h, j) && store.unit_row[j] == 0) add_free(store, j);
    }
    return true;
}

}  // namespace

namespace {

// Whether b is 0 - a bit for bit (a zero mirrored stays +0).
inline bool mirrors(Real a, Real b)
{
    const Real m = mirror_of(a);
    std::uint64_t mirrored;
    std::uint64_t held;
    std::memcpy(&mirrored, &m, sizeof mirrored);
    std::memcpy(&held, &b, sizeof held);
    return mirrored == held;
}

// Whether the second half of the block in `row` is 0 - the first half, bit for
// bit (a zero mirrored stays +0): four entries at a time, the answers joined
// once at the end.
__attribute__((always_inline)) inline bool row_mirrors(const Real* row, int first, int end,
                                                       int half)
{
    const Group zero = {};
    GroupMask same = ~GroupMask{};
    int j = first;
    for (; j + GROUP <= end; j += GROUP) {
        Group a;
        Group b;
        std::memcpy(&a, row + j - half, sizeof a);
        std::memcpy(&b, row + j, sizeof b);
        const Group m = zero - a;
        same &= reinterpret_cast<GroupMask>(m) == reinterpret_cast<GroupMask>(b);
    }
    bool holds = true;
    for (int lane = 0; lane < GROUP; ++lane) holds &= same[lane] != 0;
    for (; j < end; ++j) holds &= mirrors(row[j - half], row[j]);
    return holds;
}

// Four groups, each taken as a row, as four columns: (a, b, c, d) becomes
// their entries 0, 1, 2 and 3 in turn.
__attribute__((always_inline)) inline void transpose(Group& a, Group& b, Group& c, Group& d)
{
    const Group low_ab = __builtin_shufflevector(a, b, 0, 4, 2, 6);
    const Group high_ab = __builtin_shufflevector(a, b, 1, 5, 3, 7);
    const Group low_cd = __builtin_shufflevector(c, d, 0, 4, 2, 6);
    const Group high_cd = __builtin_shufflevector(c, d, 1, 5, 3, 7);
    a = __builtin_shufflevector(low_ab, low_cd, 0, 1, 4, 5);
    b = __builtin_shufflevector(high_ab, high_cd, 0, 1, 4, 5);
    c = __builtin_shufflevector(low_ab, low_cd, 2, 3, 6, 7);
    d = __builtin_shufflevector(high_ab, high_cd, 2, 3, 6, 7);
}

// The 4 x 4 block of entries [j..j+3] of rows[0..3] written as entries
// [i..i+3] of columns j..j+3 of the store (or back the other way): four
// loads, the transposition in registers, four stores. Rows and columns
// start on whole groups (i and j multiples of four, heights of eight).
__attribute__((always_inline)) inline void rows_to_columns(const Real* const rows[4], int j,
                                                           Real* entries, int height, int i)
{
    Group r0 = *reinterpret_cast<const Group*>(rows[0] + j);
    Group r1 = *reinterpret_cast<const Group*>(rows[1] + j);
    Group r2 = *reinterpret_cast<const Group*>(rows[2] + j);
    Group r3 = *reinterpret_cast<const Group*>(rows[3] + j);
    transpose(r0, r1, r2, r3);
    Real* a = entries + j * height + i;
    *reinterpret_cast<Group*>(a) = r0;
    *reinterpret_cast<Group*>(a + height) = r1;
    *reinterpret_cast<Group*>(a + 2 * height) = r2;
    *reinterpret_cast<Group*>(a + 3 * height) = r3;
}

__attribute__((always_inline)) inline void columns_to_rows(const Real* entries, int height, int i,
                                                           int j, Real* const rows[4])
{
    const Real* a = entries + j * height + i;
    Group c0 = *reinterpret_cast<const Group*>(a);
    Group c1 = *reinterpret_cast<const Group*>(a + height);
    Group c2 = *reinterpret_cast<const Group*>(a + 2 * height);
    Group c3 = *reinterpret_cast<const Group*>(a + 3 * height);
    transpose(c0, c1, c2, c3);
    *reinterpret_cast<Group*>(rows[0] + j) = c0;
    *reinterpret_cast<Group*>(rows[1] + j) = c1;
    *reinterpret_cast<Group*>(rows[2] + j) = c2;
    *reinterpret_cast<Group*>(rows[3] + j) = c3;
}

// Entry 0 of every row, and every entry outside the rows of the task, as
// the store's columns hold them.
alignas(64) const Real ZERO_ROW[LP_ROW_STRIDE] = {};

// The copy to and from the rows, in a copy for each kind of processor
// (load_columns and store_columns are their one entry points). Both move
// every column 0..column_count over the whole height of the store, except
// the blocks of four that lie wholly in the block's second half: the
// store's places for those columns are never read, and the rows get the
// mirror of the first half written over them afterwards (the columns of the
// second half in a block with others are moved along, to the same effect).
// The load takes a row of zeros for entry 0 and the padding
// below the rows (entry 0 of every row is 0, and so is column 0 of the
// store), the store writes those to a row of its own that is thrown away.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) bool
load_in_groups(const LpTableau& t, LpColumnStore& store)
{
    if (!mirror_fits(t)) return false;
    const SecondHalf h = second_half(t);
    const int height = lp_column_height(t.row_count);
    store.height = height;
    bool holds = true;
    for (int i = 1; i <= t.row_count; ++i)
        holds &= row_mirrors(t.rows[i], h.first, h.end, t.mirror_count);
    if (!holds) return false;
    for (int j = 0; j <= t.column_count; ++j) store.unit_row[j] = 0;
    const int blocked = (t.column_count + 1) / 4 * 4;  // columns 0..blocked-1 in blocks
    for (int i = 0; i < height; i += 4) {
        const Real* rows[4];
        for (int q = 0; q < 4; ++q) {
            const int r = i + q;
            rows[q] = r >= 1 && r <= t.row_count ? t.rows[r] : ZERO_ROW;
        }
        for (int j = 0; j < blocked; j += 4) {
            if (j >= h.first && j + 4 <= h.end) continue;
            rows_to_columns(rows, j, store.entries, height, i);
        }
        for (int j = blocked; j <= t.column_count; ++j) {
            Real* a = store.entries + j * height + i;
            for (int q = 0; q < 4; ++q) a[q] = rows[q][j];
        }
    }
    return mark_unit_columns(t, store);
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
store_in_groups(const LpColumnStore& store, LpTableau& t)
{
    const SecondHalf h = second_half(t);
    const int half = t.mirror_count;
    const int height = store.height;
    const int blocked = (t.column_count + 1) / 4 * 4;
    alignas(64) Real thrown_away[LP_ROW_STRIDE];
    for (int i = 0; i < height; i += 4) {
        Real* rows[4];
        for (int q = 0; q < 4; ++q) {
            const int r = i + q;
            rows[q] = r >= 1 && r <= t.row_count ? t.rows[r] : thrown_away;
        }
        for (int j = 0; j < blocked; j += 4) {
            if (j >= h.first && j + 4 <= h.end) continue;
            columns_to_rows(store.entries, height, i, j, rows);
        }
        for (int j = blocked; j <= t.column_count; ++j) {
            const Real* a = store.entries + j * height + i;
            for (int q = 0; q < 4; ++q) rows[q][j] = a[q];
        }
    }
    // The second half of the block as the mirror of the first.
    for (int r = 1; r <= t.row_count; ++r) {
        Real* row = t.rows[r];
        for (int j = h.first; j < h.end; ++j) row[j] = mirror_of(row[j - half]);
    }
}

}  // namespace

bool load_columns(const LpTableau& t, LpColumnStore& store) { return load_in_groups(t, store); }

void store_columns(const LpColumnStore& store, LpTableau& t) { store_in_groups(store, t); }

const Real* stored_key_column(const LpColumnStore& store, const LpTableau& t, int key, Real* buffer)
{
    if (!stale(second_half(t), key)) return column_of(store, key);
    const Real* partner = column_of(store, key - t.mirror_count);
    for (int i = 1; i <= t.row_count; ++i) buffer[i] = mirror_of(partner[i]);
    return buffer;
}

namespace {

// The step with its kernels in one piece for each kind of processor; false
// (and nothing changed) when the mirrored step cannot take it.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) bool
mirrored_step(LpTableau& t, LpColumnStore& store, int r, int c, const Real* key_column,
              LpCriteriaScan& scan)
{
    PivotRow row;
    alignas(64) Real factors[LP_COLUMN_STRIDE];
    const int height = lp_column_height(t.row_count);
    // (step_factors sets the rows' own entries.)
    factors[0] = 0;
    for (int i = t.row_count + 1; i < height; ++i) factors[i] = 0;
    if (!gather_pivot_row(store, t, r, row) || !std::isfinite(t.rhs[r]) ||
        !step_factors(t, r, c, key_column, factors)) {
        return false;
    }
    const int leaving = stored_column(t, t.basis[r]);
    store.unit_row[leaving] = 0;
    add_free(store, leaving);
    t.basis[r] = c;
    store.unit_row[stored_column(t, c)] = r;
    remove_free(store, stored_column(t, c));
    eliminate_in_columns(t, store, r, c, row, factors, scan);
    return true;
}

// The criteria update alone, in a copy for each kind of processor.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
criteria_in_groups(LpTableau& t, const Real* p, int c, LpCriteriaScan& scan)
{
    eliminate_criteria(t, p, c, scan);
}

}  // namespace

void eliminate_criteria_and_scan(LpTableau& t, const Real* p, int c, LpCriteriaScan& scan)
{
    criteria_in_groups(t, p, c, scan);
}

bool pivot_in_columns(LpTableau& t, LpColumnStore& store, int r, int c, int& tableau_number,
                      const Real* key_column, LpCriteriaScan& scan)
{
    scan.known = false;
    if (!mirrored_step(t, store, r, c, key_column, scan)) {
        scan.known = false;
        store_columns(store, t);
        pivot_and_clean(t, r, c, tableau_number, false);
        return false;
    }
    ++tableau_number;
    return true;
}

bool pivot_in_columns(LpTableau& t, LpColumnStore& store, int r, int c, int& tableau_number,
                      const Real* key_column)
{
    LpCriteriaScan scan;
    return pivot_in_columns(t, store, r, c, tableau_number, key_column, scan);
}
