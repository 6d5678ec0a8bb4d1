// The primal simplex on the dense goal-programming tableau: largest criterion
// enters, minimum ratio leaves, a Gauss-Jordan step, and every entry that has
// become tiny reset to 0. The first and the optimal tableau can be displayed.

#include <cmath>
#include <cstring>
#include <string>

#include "console/dialogue.h"
#include "lad/lad.h"
#include "lad/lp_finish.h"
#include "report/number_format.h"
#include "support/exit_actions.h"

bool lp_progress_quiet = false;

void write_lp_progress_line(int tableau_number)
{
    if (lp_progress_quiet) return;
    write_line("COMPUTED LINEAR PROGRAMMING TABLEAU " + std::to_string(tableau_number));
}

bool test_optimality(const LpTableau& t)
{
    // Optimal unless some column has a positive criterion at a level while
    // none of the levels before it has a negative one. The criteria of the
    // one level the task has are stored; with it the test is "no criterion
    // is positive".
    const Real* criteria = t.criteria;
    if (t.level_count == 1) {
        bool improving = false;
        for (int i = 1; i <= t.column_count; ++i) improving |= criteria[i] > 0;
        return !improving;
    }
    for (int i = 1; i <= t.column_count; ++i) {
        bool admissible = true;
        for (int j = 1; j <= t.level_count; ++j) {
            if (criteria[i] < 0) admissible = false;
            if (admissible && criteria[i] > 0) return false;
        }
    }
    return true;
}

int ruzu_avainsarake(const LpTableau& t, int& level, bool& level_finished)
{
    if (level > t.level_count) {
        attention_signal();
        write_line("PROGRAM FAILURE IN MODULE ruzu_avainsarake");
        end_program(EXIT_STATUS_FAILURE);
    }
    // The largest criterion at the level among the columns that no earlier
    // level forbids; the lowest column wins a tie, and column 1 is the
    // starting candidate.
    const Real* criteria = t.criteria;
    Real best = criteria[1];
    int key = 1;
    for (int i = 1; i <= t.column_count; ++i) {
        bool admissible = true;
        for (int j = 1; j < level; ++j) {
            if (criteria[i] < 0) admissible = false;
        }
        if (criteria[i] > best && admissible) {
            best = criteria[i];
            key = i;
        }
    }
    if (best > 0) {
        level_finished = false;
    } else {
        ++level;
        level_finished = true;
    }
    return key;
}

int ratio_test(const LpTableau& t, int key)
{
    // The ratio is computed for every row and taken only for a positive
    // entry, so that the scan has no branches to mispredict.
    Real minimum = UNDEFINED_REAL;
    int pivot_row = 0;
    for (int i = 1; i <= t.row_count; ++i) {
        const Real entry = t.rows[i][key];
        const Real q = t.rhs[i] / entry;
        const bool take = entry > 0 && q < minimum;
        minimum = take ? q : minimum;
        pivot_row = take ? i : pivot_row;
    }
    return pivot_row;
}

void pivot(LpTableau& t, int r, int c, int& tableau_number)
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
    for (int l = 1; l <= t.level_count; ++l) {
        Real f = t.criteria[c] / element;
        for (int j = 1; j <= t.column_count; ++j) {
            if (j != c) t.criteria[j] = t.criteria[j] - pivot_row[j] * f;
        }
    }
    for (int j = 1; j <= t.column_count; ++j) {
        if (j != c) pivot_row[j] = pivot_row[j] / element;
    }
    t.rhs[r] = t.rhs[r] / element;
    for (int i = 1; i <= t.row_count; ++i) t.rows[i][c] = 0;
    t.criteria[c] = 0;
    pivot_row[c] = 1;
}

namespace {

void clean_entry(Real& x)
{
    if (x != 0 && std::fabs(x) < EPS_SMALL) x = 0;
}

}  // namespace

void clean_tableau(LpTableau& t)
{
    for (int i = 1; i <= t.row_count; ++i) {
        clean_entry(t.rhs[i]);
        Real* a = t.rows[i];
        for (int j = 1; j <= t.column_count; ++j) clean_entry(a[j]);
    }
    for (int l = 1; l <= t.level_count; ++l) {
        for (int j = 1; j <= t.column_count; ++j) clean_entry(t.criteria[j]);
    }
}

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

inline bool all_finite(const Real* __restrict source, int width)
{
    const Real* p = static_cast<const Real*>(__builtin_assume_aligned(source, 64));
    Real probe = 0;
    for (int j = 0; j < width; ++j) probe += p[j] * 0.0;  // NaN when any entry is not finite
    return probe == 0;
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

// ---- the display ------------------------------------------------------------------

namespace {

constexpr int DISPLAY_WIDTH = 12;
constexpr int DISPLAY_DECIMALS = 3;
constexpr int LINE_COUNTER_FORCING_PAUSE = 1000;

// An item: a blank, then the field.
std::string item_of(const std::string& field)
{
    std::string item(1, ' ');
    item += field;
    return item;
}

std::string number_item(Real x)
{
    return item_of(stars_if_too_wide(fixed_notation(x, DISPLAY_WIDTH, DISPLAY_DECIMALS),
                                     DISPLAY_WIDTH, DISPLAY_DECIMALS));
}

std::string name_item(const std::string& name)
{
    return item_of(right_justify_or_stars(name, DISPLAY_WIDTH));
}

void write_number_row(ReportOutput& out, const Real* values, int count, int& counter)
{
    write_margin(out);
    for (int j = 1; j <= count; ++j) write_row_item(out, j, number_item(values[j]), counter);
    end_row(out, count, out.to_file, counter);
}

}  // namespace

void display_tableau(const LpTableau& t, int tableau_number, ReportOutput& out)
{
    int counter = 0;
    if (out.to_file) {
        write_page_header(out, t.page_comment != nullptr ? *t.page_comment : std::string(),
                          out.date_time_text);
    } else {
        write_counted_line(out, "", counter);
    }

    const int columns = t.column_count;
    write_counted_line(out, "SIMPLEX-TABLEAU " + std::to_string(tableau_number), counter);
    write_margin(out);
    for (int j = 1; j <= columns; ++j) write_row_item(out, j, name_item(t.column_names[j]), counter);
    end_row(out, columns, out.to_file, counter);

    write_report_text(out, "COEFFICIENTS: ");
    for (int l = 1; l <= t.level_count; ++l) {
        report_write_checked(out, "OBJECTIVE MIN");
        write_counted_line(out, "", counter);
        write_margin(out);
        for (int j = 1; j <= columns; ++j) {
            Real c = t.objective[j];
            write_row_item(out, j, number_item(c == 0 ? 0.0 : -c), counter);
        }
        end_row(out, columns, out.to_file, counter);
    }

    for (int r = 1; r <= t.row_count; ++r) {
        write_counted_line(out, "CONSTRAINT " + t.row_names[r], counter);
        write_number_row(out, t.rows[r], columns, counter);
    }

    write_report_text(out, "SIMPLEX CRITERIA: ");
    for (int l = t.level_count; l >= 1; --l) {
        report_write_checked(out, "OBJECTIVE " + t.level_names[l]);
        write_counted_line(out, "", counter);
        write_number_row(out, t.criteria, columns, counter);
    }

    write_counted_line(out, "VARIABLES IN BASIS", counter);
    write_margin(out);
    for (int r = 1; r <= t.row_count; ++r) {
        write_row_item(out, r, name_item(t.column_names[t.basis[r]]), counter);
    }
    end_row(out, t.row_count, out.to_file, counter);
    for (int r = 1; r <= t.row_count; ++r) write_row_item(out, r, number_item(t.rhs[r]), counter);
    end_row(out, t.row_count, out.to_file, counter);

    // Ends the last line and, the counter being beyond a page, pauses.
    counter = LINE_COUNTER_FORCING_PAUSE;
    end_row(out, 1, out.to_file, counter);
}

// ---- the solver ---------------------------------------------------------------------

namespace {

LpLoopGuard g_loop_guard;

void report_unbounded(const LpTableau& t, int tableau_number, int display_mode, ReportOutput& out)
{
    if (display_mode == LP_DISPLAY_FIRST_AND_OPTIMAL) display_tableau(t, tableau_number, out);
    int counter = 0;
    write_margin(out);
    write_counted_line(out, "*** UNBOUNDED MAXIMUM (IN TABLEAU " + std::to_string(tableau_number) +
                                ") ***",
                       counter);
    if (out.to_file) write_line("FOUND AN UNBOUNDED MAXIMUM");
}

}  // namespace

int solve_lp(LpTableau& t, const LpSnapshot& s, int display_mode, ReportOutput& out,
             LadResult& result)
{
    int status = LP_STATUS_OK;
    int tableau_number = 1;
    if (display_mode > 0) {
        display_tableau(t, tableau_number, out);
    } else {
        write_lp_progress_line(tableau_number);
    }
    if (lp_finish_enabled) lp_guard_start(g_loop_guard, t);

    int level = 1;
    bool first_pivot = true;
    for (;;) {
        if (test_optimality(t)) break;
        bool level_finished = false;
        int key = ruzu_avainsarake(t, level, level_finished);
        if (level_finished) continue;
        int row = ratio_test(t, key);
        if (row == 0) {
            status = LP_STATUS_UNBOUNDED;
            break;
        }
        pivot_and_clean(t, row, key, tableau_number, first_pivot);
        first_pivot = false;
        write_lp_progress_line(tableau_number);
        if (lp_finish_enabled && lp_guard_should_stop(g_loop_guard, t)) break;
    }

    // A LAD task is never truly unbounded, and the cleaning can stop the loop
    // at a basis that is not optimal: the finish checks the basis against the
    // starting data and goes on from it when needed.
    if (lp_finish_enabled) status = verify_and_finish_lp(t, s, tableau_number, status);
    result.pivot_count = tableau_number - 1;

    if (status == LP_STATUS_OK) {
        if (display_mode == LP_DISPLAY_FIRST_AND_OPTIMAL) display_tableau(t, tableau_number, out);
    } else {
        report_unbounded(t, tableau_number, display_mode, out);
    }
    return status;
}

void show_lp_help()
{
    write_help({
        "Least absolute deviation multiple regression is equivalent to the following",
        "linear goal programming programming problem:",
        "       n",
        "  Min Sum (Pj + Nj)",
        "      j=1",
        "  subject to",
        "       n               \xDA\xC4\xC4\xC4\xC4\xC2\xC4 absolute deviation",
        "  a + Sum x(i,j)b(i) + Pj + Nj  = y(j)",
        "      j=1 \xC0\xC4 explaining variables \xC0\xC4 dependent variable",
        "This option displays the first and the optimal simplex-tableau of this linear",
        "goal programming task. If you want to know more about linear goal programming",
        "see the references in pemberak.lis distributed along with the morvi package",
        "available separately from the author.",
    });
}
