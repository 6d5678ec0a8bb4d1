// The mirrored steps on the column store (see lp_columns.h).

#include "lad/lp_columns.h"

#include <cmath>

#include "lad/lad.h"

namespace {

inline Real cleaned(Real v) { return std::fabs(v) < EPS_SMALL ? 0.0 : v; }
inline Real mirror_of(Real x) { return 0.0 - x; }

// The entries of a column a step runs over: entry 0 up to whole groups past
// row_count (all 0 outside the rows, with multipliers 0 there).
constexpr int lp_column_height(int row_count) { return (row_count + 1 + 7) / 8 * 8; }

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
__attribute__((target_clones("avx2", "default")))
void eliminate_column(Real* __restrict target, Real p, const Real* __restrict factors, int height)
{
    Real* a = static_cast<Real*>(__builtin_assume_aligned(target, 64));
    const Real* f = static_cast<const Real*>(__builtin_assume_aligned(factors, 64));
    for (int i = 0; i < height; ++i) a[i] = cleaned(a[i] - p * f[i]);
}

// The pivot row as the rows would hold it, [0..width-1]: the store's entries,
// their mirror in the second half, 0 beyond the columns; and the stored
// columns where it is not 0. Only the free columns and the unit column of
// row r are read: the other unit columns are 0 in row r. False when an
// entry is not finite (the mirrored step needs every entry finite).
__attribute__((target_clones("avx2", "default")))
bool gather_pivot_row(const LpColumnStore& store, const LpTableau& t, int r, Real* p,
                      int* non_zero, int& count)
{
    const SecondHalf h = second_half(t);
    const int width = lp_row_width(t.column_count);
    for (int j = 0; j < width; ++j) p[j] = 0;
    count = 0;
    bool finite = true;
    for (int q = 0; q <= store.free_count; ++q) {
        const int j = q < store.free_count ? store.free_columns[q] : stored_column(t, t.basis[r]);
        const Real v = store.entries[j][r];
        finite &= v * 0.0 == 0.0;
        p[j] = v;
        if (j >= t.mirror_first && j < h.first) p[j + t.mirror_count] = mirror_of(v);
        non_zero[count] = j;
        count += v != 0 ? 1 : 0;
    }
    return finite;
}

// The criteria as in the row step: over the padded width, or over the
// columns alone when the multiplier is not finite.
void eliminate_criteria(LpTableau& t, const Real* p, int c)
{
    const Real f = t.criteria[c] / p[c];
    const bool finite = std::isfinite(f);
    const int from = finite ? 0 : 1;
    const int end = finite ? lp_row_width(t.column_count) : t.column_count + 1;
    Real* criteria = t.criteria;
    for (int j = from; j < end; ++j) criteria[j] = cleaned(criteria[j] - p[j] * f);
    criteria[c] = 0;
}

// The step proper, with every entry it reads finite and the multipliers
// checked: the columns where the pivot row is not 0, the right-hand sides,
// the criteria and the pivot row's division.
__attribute__((target_clones("avx2", "default")))
void eliminate_in_columns(LpTableau& t, LpColumnStore& store, int r, int c, const Real* p,
                          const int* non_zero, int count, const Real* factors)
{
    const SecondHalf h = second_half(t);
    const int height = lp_column_height(t.row_count);
    const Real element = p[c];
    const Real pivot_rhs = t.rhs[r];
    // (A right-hand side with multiplier 0 stays as it is: it is clean.)
    Real* rhs = t.rhs;
    for (int i = 1; i <= t.row_count; ++i) rhs[i] = cleaned(rhs[i] - pivot_rhs * factors[i]);
    for (int q = 0; q < count; ++q) {
        const int j = non_zero[q];
        if (j == c) continue;
        Real* a = store.entries[j];
        eliminate_column(a, p[j], factors, height);
        a[r] = cleaned(p[j] / element);
    }
    if (!stale(h, c)) {
        Real* key = store.entries[c];
        for (int i = 0; i < height; ++i) key[i] = 0;
        key[r] = 1;
    }
    eliminate_criteria(t, p, c);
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
// negated unit column), each for one row only.
bool mark_unit_columns(const LpTableau& t, LpColumnStore& store)
{
    const SecondHalf h = second_half(t);
    for (int k = 1; k <= t.row_count; ++k) {
        const int j = t.basis[k];
        if (j < 1 || j > t.column_count) return false;
        const int s = stored_column(t, j);
        if (store.unit_row[s] != 0) return false;
        store.unit_row[s] = k;
        const Real one = stale(h, j) ? -1.0 : 1.0;
        const Real* a = store.entries[s];
        bool unit = a[k] == one;
        for (int i = 1; i <= t.row_count; ++i) unit &= i == k || a[i] == 0;
        if (!unit) return false;
    }
    store.free_count = 0;
    for (int j = 1; j <= t.column_count; ++j) {
        store.free_place[j] = -1;
        if (!stale(h, j) && store.unit_row[j] == 0) add_free(store, j);
    }
    return true;
}

}  // namespace

bool load_columns(const LpTableau& t, LpColumnStore& store)
{
    const SecondHalf h = second_half(t);
    const int height = lp_column_height(t.row_count);
    for (int j = 1; j <= t.column_count; ++j) {
        store.unit_row[j] = 0;
        if (stale(h, j)) continue;
        Real* a = store.entries[j];
        a[0] = 0;
        for (int i = 1; i <= t.row_count; ++i) a[i] = t.rows[i][j];
        for (int i = t.row_count + 1; i < height; ++i) a[i] = 0;
    }
    return mark_unit_columns(t, store);
}

void store_columns(const LpColumnStore& store, LpTableau& t)
{
    const SecondHalf h = second_half(t);
    const int half = t.mirror_count;
    for (int i = 1; i <= t.row_count; ++i) {
        Real* row = t.rows[i];
        for (int j = 1; j < h.first; ++j) row[j] = store.entries[j][i];
        for (int j = h.first; j < h.end; ++j) row[j] = mirror_of(store.entries[j - half][i]);
        for (int j = h.end; j <= t.column_count; ++j) row[j] = store.entries[j][i];
    }
}

const Real* stored_key_column(const LpColumnStore& store, const LpTableau& t, int key,
                              Real* buffer)
{
    if (!stale(second_half(t), key)) return store.entries[key];
    const Real* partner = store.entries[key - t.mirror_count];
    for (int i = 1; i <= t.row_count; ++i) buffer[i] = mirror_of(partner[i]);
    return buffer;
}

bool pivot_in_columns(LpTableau& t, LpColumnStore& store, int r, int c, int& tableau_number,
                      const Real* key_column)
{
    alignas(64) Real p[LP_ROW_STRIDE];
    alignas(64) Real factors[LP_COLUMN_STRIDE];
    int non_zero[MAX_LP_COLUMNS + 1];
    int count = 0;
    const int height = lp_column_height(t.row_count);
    for (int i = 0; i < height; ++i) factors[i] = 0;
    if (!gather_pivot_row(store, t, r, p, non_zero, count) || !std::isfinite(t.rhs[r]) ||
        !mirror_step_factors(t, r, c, key_column, factors)) {
        store_columns(store, t);
        pivot_and_clean(t, r, c, tableau_number, false);
        return false;
    }
    ++tableau_number;
    const int leaving = stored_column(t, t.basis[r]);
    store.unit_row[leaving] = 0;
    add_free(store, leaving);
    t.basis[r] = c;
    store.unit_row[stored_column(t, c)] = r;
    remove_free(store, stored_column(t, c));
    eliminate_in_columns(t, store, r, c, p, non_zero, count, factors);
    return true;
}
