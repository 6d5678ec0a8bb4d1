// The LAD regression as a goal-programming task: one constraint row per
// complete observation, the intercept and each coefficient split into a
// positive and a negative part, and a pair of deviation columns per row whose
// sum is minimised. The starting basis is made of deviation columns.
//
// The tableau never holds a negative zero: a zero data value is stored as +0
// also where it is negated. Every later operation then keeps zeros positive,
// which lets the solver skip rows that a pivot provably leaves unchanged.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "lad/lad.h"

namespace {

constexpr Real DEVIATION_OBJECTIVE = -1;

// name := prefix + number (shortest decimal form), without a temporary
// string; a name that already is that is left alone (the names of the tasks
// of one data set mostly are the same).
void set_numbered_name(std::string& name, const char* prefix, int number)
{
    char text[24];
    std::size_t length = 0;
    while (prefix[length] != '\0' && length < 8) {
        text[length] = prefix[length];
        ++length;
    }
    auto converted = std::to_chars(text + length, text + sizeof text, number);
    length = static_cast<std::size_t>(converted.ptr - text);
    bool same = name.size() == length;
    for (std::size_t i = 0; same && i < length; ++i) same = name[i] == text[i];
    if (!same) name.assign(text, length);
}

void zero_entries(Real* row, int from, int to)
{
    if (to > from) std::memset(row + from, 0, static_cast<std::size_t>(to - from) * sizeof(Real));
}

// x and -x with a zero always +0.
Real positive_zero(Real x) { return x + 0.0; }
Real negated(Real x) { return 0.0 - x; }

}  // namespace

namespace {

// Everything but the names.
void clear_values(LpTableau& t)
{
    for (int i = 1; i <= t.filled_rows; ++i) zero_entries(t.rows[i], 0, t.filled_width);
    t.filled_rows = 0;
    t.filled_width = 0;
    for (int i = 1; i <= MAX_LP_ROWS; ++i) {
        t.rhs[i] = 0;
        t.basis[i] = 0;
    }
    zero_entries(t.objective, 0, LP_ROW_STRIDE);
    zero_entries(t.criteria, 0, LP_ROW_STRIDE);
    t.row_count = 0;
    t.column_count = 0;
    t.level_count = 0;
    t.page_comment = nullptr;
    t.mirror_first = 0;
    t.mirror_count = 0;
}

// The row names from first_row on and the column names from first_column on;
// only names that hold something are touched.
void clear_names_from(LpTableau& t, int first_row, int first_column)
{
    for (int i = first_row; i <= MAX_LP_ROWS; ++i) {
        if (!t.row_names[i].empty()) t.row_names[i].clear();
    }
    for (int j = first_column; j <= MAX_LP_COLUMNS; ++j) {
        if (!t.column_names[j].empty()) t.column_names[j].clear();
    }
}

}  // namespace

void clear_lp_tableau(LpTableau& t)
{
    clear_values(t);
    clear_names_from(t, 1, 1);
    t.level_names[1].clear();
}

namespace {

// AP, AN, BPj, BNj, then Pi and Ni for every complete observation i.
void name_columns(const DataMatrix& data, const ModelSpec& model, LpTableau& t)
{
    const int k = model.explaining_count;
    const int n = model.complete_count;
    const int e = 2 * k + 2;
    t.column_names[1].assign("AP");
    t.column_names[2].assign("AN");
    for (int j = 1; j <= k; ++j) {
        set_numbered_name(t.column_names[2 * j + 1], "BP", j);
        set_numbered_name(t.column_names[2 * j + 2], "BN", j);
    }
    int r = 0;
    for (int i = 1; i <= data.observation_count; ++i) {
        if (model.incomplete[i] != 0) continue;
        ++r;
        set_numbered_name(t.column_names[e + r], "P", i);
        set_numbered_name(t.column_names[e + n + r], "N", i);
    }
}

// One row per complete observation, its positive deviation in the basis.
void fill_rows(const DataMatrix& data, const ModelSpec& model, LpTableau& t)
{
    const int k = model.explaining_count;
    const int n = model.complete_count;
    const int e = 2 * k + 2;
    const int* used = model.used_variables;
    Real* c = t.objective;
    for (int j = 1; j <= e; ++j) c[j] = 0;
    for (int j = e + 1; j <= e + 2 * n; ++j) c[j] = DEVIATION_OBJECTIVE;

    int r = 0;
    for (int i = 1; i <= data.observation_count; ++i) {
        if (model.incomplete[i] != 0) continue;
        ++r;
        Real* a = t.rows[r];
        a[1] = 1;
        a[2] = -1;
        for (int j = 1; j <= k; ++j) a[2 * j + 1] = positive_zero(data_value(data, used[j], i));
        for (int j = 1; j <= k; ++j) a[2 * j + 2] = negated(data_value(data, used[j], i));
        a[e + r] = 1;
        a[e + n + r] = -1;
        t.rhs[r] = positive_zero(data_value(data, used[k + 1], i));
        t.basis[r] = e + r;
    }
}

// Rows with a negative right-hand side are negated so that the starting
// basis (their negative deviation column) is feasible.
void negate_negative_rows(const DataMatrix& data, const ModelSpec& model, LpTableau& t)
{
    const int k = model.explaining_count;
    const int n = model.complete_count;
    const int e = 2 * k + 2;
    const int* used = model.used_variables;
    int r = 0;
    for (int i = 1; i <= data.observation_count; ++i) {
        if (model.incomplete[i] != 0) continue;
        ++r;
        if (!(t.rhs[r] < 0)) continue;
        Real* a = t.rows[r];
        a[1] = -1;
        a[2] = 1;
        for (int j = 1; j <= k; ++j) a[2 * j + 1] = negated(data_value(data, used[j], i));
        for (int j = 1; j <= k; ++j) a[2 * j + 2] = positive_zero(data_value(data, used[j], i));
        a[e + r] = -1;
        a[e + n + r] = 1;
        t.rhs[r] = negated(data_value(data, used[k + 1], i));
        t.basis[r] = e + n + r;
    }
}

// criteria[j] = c[j] - sum over the rows in order of a[i][j] * c[basis[i]],
// accumulated row by row: groups of four columns are taken down all the rows
// in registers (over the padded width, whose entries are 0).
typedef Real Group __attribute__((vector_size(4 * sizeof(Real))));

// Over the columns from entry 0 up to `width`.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
compute_starting_criteria(LpTableau& t, int width)
{
    const Real* c = t.objective;
    Real basic_cost[MAX_LP_ROWS + 1];
    for (int i = 1; i <= t.row_count; ++i) basic_cost[i] = c[t.basis[i]];
    // Two groups at a time (a row's width is a whole number of pairs of
    // groups), so that their chains of subtractions overlap.
    static_assert(LP_ROW_LANES == 8, "a row's width is a whole number of pairs of groups");
    for (int j = 0; j < width; j += 8) {
        Group low;
        Group high;
        std::memcpy(&low, c + j, sizeof low);
        std::memcpy(&high, c + j + 4, sizeof high);
        for (int i = 1; i <= t.row_count; ++i) {
            Group a;
            Group b;
            std::memcpy(&a, t.rows[i] + j, sizeof a);
            std::memcpy(&b, t.rows[i] + j + 4, sizeof b);
            low = low - a * basic_cost[i];
            high = high - b * basic_cost[i];
        }
        std::memcpy(t.criteria + j, &low, sizeof low);
        std::memcpy(t.criteria + j + 4, &high, sizeof high);
    }
    t.criteria[0] = 0;
}

// The starting criteria of the task just built, whose columns beyond the
// first e are its deviations: the sums over the rows for the columns up to e,
// and for each deviation column what its sum comes to. Its one entry is +1
// in the row where it is basic and -1 in the other's row, every basic column
// costs DEVIATION_OBJECTIVE, and the products of the other rows' zeros with
// it are zeros that leave the sum as it is (a zero that a zero follows
// stays +0); the padding's sums are +0.
void set_starting_criteria(LpTableau& t, int e)
{
    const int n = t.row_count;
    const int columns = t.column_count;
    compute_starting_criteria(t, lp_row_width(e));
    constexpr Real BASIC = DEVIATION_OBJECTIVE - 1 * DEVIATION_OBJECTIVE;
    constexpr Real OTHER = DEVIATION_OBJECTIVE - (-1) * DEVIATION_OBJECTIVE;
    for (int r = 1; r <= n; ++r) {
        t.criteria[e + r] = t.basis[r] == e + r ? BASIC : OTHER;
        t.criteria[e + n + r] = t.basis[r] == e + n + r ? BASIC : OTHER;
    }
    for (int j = columns + 1; j < lp_row_width(columns); ++j) t.criteria[j] = 0;
}

}  // namespace

void name_lp_task(const DataMatrix& data, const ModelSpec& model, LpTableau& t)
{
    name_columns(data, model, t);
    for (int r = 1; r <= t.row_count; ++r) set_numbered_name(t.row_names[r], "E", r);
    clear_names_from(t, t.row_count + 1, t.column_count + 1);
    if (t.level_names[1] != "C1") t.level_names[1].assign("C1");
}

LpStatus build_lp_task(const DataMatrix& data, const ModelSpec& model, LpTableau& t)
{
    // The names are left to name_lp_task (and cleared when the task is refused).
    clear_values(t);
    const int k = model.explaining_count;
    const int n = model.complete_count;
    const int columns = 2 * k + 2 + 2 * n;
    LpStatus status = LpStatus::Ok;
    if (n < 3)
        status = LpStatus::TooFew;
    else if (n > MAX_LP_ROWS)
        status = LpStatus::TooMany;
    else if (columns > MAX_LP_COLUMNS)
        status = LpStatus::TooLarge;
    if (status != LpStatus::Ok) {
        clear_lp_tableau(t);
        return status;
    }

    fill_rows(data, model, t);
    t.row_count = n;
    t.column_count = columns;
    t.level_count = 1;
    t.filled_rows = n;
    t.filled_width = lp_row_width(columns);
    t.page_comment = &data.header_comment;
    t.mirror_first = 2 * k + 3;
    t.mirror_count = n;
    negate_negative_rows(data, model, t);
    set_starting_criteria(t, 2 * k + 2);
    return LpStatus::Ok;
}

namespace {

// Whether the last 2m of the n columns of `rows` (m of them) are the deviation
// pairs of a LAD task with the starting basis `basis` (see LpSnapshot): the
// entries of row i in columns e + i and e + m + i are +1 in the basic one and
// -1 in the other, and the rows have 2m nonzero entries from column e + 1 to
// the end of their padded width in all. Four entries at a time; in the group
// that holds column e + 1 the columns before it are masked. With `copy` each
// row is copied into copy[i] as it goes by (over the padded width).
typedef std::int64_t GroupBits __attribute__((vector_size(4 * sizeof(Real))));

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) bool
deviation_pairs_in(Real* const* rows, const int* basis, int m, int n, Real* const* copy)
{
    const int e = n - 2 * m;
    if (m < 1 || m > MAX_LP_ROWS || n > MAX_LP_COLUMNS || e < 0) return false;
    const int width = lp_row_width(n);
    const int first = (e + 1) / 4 * 4;
    std::int64_t before[4];  // all ones in a column before e + 1
    for (int q = 0; q < 4; ++q) before[q] = first + q < e + 1 ? -1 : 0;
    GroupBits outside;
    std::memcpy(&outside, before, sizeof outside);
    const Group zero = {0, 0, 0, 0};
    bool expected = true;
    GroupBits counted[2] = {};  // -1 per nonzero entry
    for (int i = 1; i <= m; ++i) {
        const Real* a = rows[i];
        Real* to = copy != nullptr ? copy[i] : nullptr;
        const int other = basis[i] == e + i ? e + m + i : e + i;
        expected &= (basis[i] == e + i || basis[i] == e + m + i) && a[basis[i]] == 1 &&
                    a[other] == -1;
        Group v;
        int j0 = 0;
        if (to != nullptr) {
            for (; j0 < first; j0 += 4) {
                std::memcpy(&v, a + j0, sizeof v);
                std::memcpy(to + j0, &v, sizeof v);
            }
        }
        j0 = first;
        std::memcpy(&v, a + j0, sizeof v);
        if (to != nullptr) std::memcpy(to + j0, &v, sizeof v);
        counted[0] += (v != zero) & ~outside;
        for (j0 += 4; j0 < width; j0 += 4) {
            std::memcpy(&v, a + j0, sizeof v);
            if (to != nullptr) std::memcpy(to + j0, &v, sizeof v);
            counted[1] += (v != zero);
        }
    }
    const GroupBits total = counted[0] + counted[1];
    return expected && total[0] + total[1] + total[2] + total[3] == -2 * (std::int64_t)m;
}

}  // namespace

void take_lp_snapshot(const LpTableau& t, LpSnapshot& s)
{
    // Entries outside the tableau's filled bounds are 0, so copying the filled
    // part and clearing what the snapshot held beyond it gives a full copy.
    const int rows = t.filled_rows;
    const int width = t.filled_width;
    const int m = t.row_count;
    const int n = t.column_count;
    // The rows of a built task are its filled ones: they are copied as the
    // deviation pairs are looked for.
    const bool copied = rows == m && width == lp_row_width(n) && m >= 1 && m <= MAX_LP_ROWS &&
                        n <= MAX_LP_COLUMNS && n >= 2 * m;
    if (copied) {
        s.deviation_pairs = deviation_pairs_in(t.rows, t.basis, m, n, s.rows);
    } else {
        for (int i = 1; i <= rows; ++i) {
            std::memcpy(s.rows[i], t.rows[i], static_cast<std::size_t>(width) * sizeof(Real));
        }
    }
    for (int i = 1; i <= rows && i <= s.filled_rows; ++i) {
        zero_entries(s.rows[i], width, s.filled_width);
    }
    for (int i = rows + 1; i <= s.filled_rows; ++i) zero_entries(s.rows[i], 0, s.filled_width);
    s.filled_rows = rows;
    s.filled_width = width;
    for (int i = 1; i <= MAX_LP_ROWS; ++i) {
        s.rhs[i] = t.rhs[i];
        s.basis[i] = t.basis[i];
    }
    s.row_count = m;
    s.column_count = n;
    if (!copied) s.deviation_pairs = deviation_pairs_in(s.rows, s.basis, m, n, nullptr);
}
