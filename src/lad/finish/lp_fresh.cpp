// The starting data of a task, the fresh factorisation of a basis, its values
// and the fresh tableau written from them.

#include "lad/finish/lp_finish_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// The passes over whole starting rows work on groups of four Reals (the
// compiler's vector extension), eight columns at a time from entry 0 up to
// lp_row_width(column_count), which every row has room for; the sums of a
// group stay in registers while the rows go by. (Groups are never passed to
// or returned from a function: that would depend on the vector registers.)
typedef Real Lanes __attribute__((vector_size(4 * sizeof(Real))));
typedef std::int64_t LaneBits __attribute__((vector_size(4 * sizeof(Real))));
constexpr int GROUP_COLUMNS = 8;
static_assert(GROUP_COLUMNS == LP_ROW_LANES, "a row's width is a whole number of groups");

Real entry(const LpSnapshot& s, int i, int j) { return s.rows[i][j]; }

// |difference| as a share of the magnitude of its terms (0 when both are 0).
Real share(Wide difference, Wide terms)
{
    const Wide size = std::fabs(difference);
    if (size == 0) return 0;
    return terms > 0 ? (Real)(size / terms) : (Real)INFINITY;
}

// worst := larger(worst, share(difference, terms)), without the division
// where the share cannot be larger: a difference below (1 - 1E-12) of
// worst's share of the terms has a share below worst, whatever the rounding.
void raise_to_share(Real& worst, Real difference, Real terms)
{
    constexpr Real MARGIN = 1 - 1e-12;
    if (difference == 0) {
        worst = larger(worst, 0.0);  // the share of a zero, without its division
        return;
    }
    if (std::fabs(difference) < worst * terms * MARGIN) return;
    worst = larger(worst, share(difference, terms));
}

// ---- the starting data -----------------------------------------------------------

// The twins of columns from..to (those before them done), by the rule of
// find_twins; singles[i] are the first singleton columns of row i met so far
// (single_count[i] of them).
void find_twins_in(LpFinishWork& work, const LpSnapshot& s, int from, int to, int (*singles)[4],
                   int* single_count)
{
    ColumnTable& c = work.column;
    constexpr int KEPT = 4;  // singletons remembered per row
    for (int j = from; j <= to; ++j) {
        c.twin[j] = 0;
        if (c.nonzeros[j] == 1) {
            const int row = c.single_row[j];
            for (int q = 0; q < single_count[row]; ++q) {
                const int other = singles[row][q];
                if (c.twin[other] == 0 && c.single_value[other] == -c.single_value[j]) {
                    c.twin[other] = j;
                    c.twin[j] = other;
                    break;
                }
            }
            if (single_count[row] < KEPT) singles[row][single_count[row]++] = j;
        } else if (c.nonzeros[j] > 1 && j > 1 && c.twin[j - 1] == 0 &&
                   c.nonzeros[j - 1] == c.nonzeros[j] && c.size[j - 1] == c.size[j]) {
            bool negated = true;
            for (int i = 1; i <= work.m && negated; ++i)
                negated = s.rows[i][j - 1] == -s.rows[i][j];
            if (negated) {
                c.twin[j - 1] = j;
                c.twin[j] = j - 1;
            }
        }
    }
}

// The twin of every column: a singleton column's among the singletons of its
// row (the first without a twin and of the opposite value among the first
// four of the row before it), another column's among its neighbours.
// With `deviations` (the last 2m columns are the deviation pairs, see
// LpSnapshot) and no singleton among the e columns before them,
// the pairs are found directly: column e + i meets no singleton before it in
// its row, and column e + m + i meets just column e + i.
void find_twins(LpFinishWork& work, const LpSnapshot& s, bool deviations)
{
    ColumnTable& c = work.column;
    const int m = work.m;
    const int n = work.n;
    int singles[MAX_LP_ROWS + 1][4];
    int single_count[MAX_LP_ROWS + 1];
    for (int i = 1; i <= m; ++i) single_count[i] = 0;
    const int e = deviations ? n - 2 * m : n;
    find_twins_in(work, s, 1, e, singles, single_count);
    bool singleton_before = false;
    for (int j = 1; j <= e; ++j) singleton_before = singleton_before || c.nonzeros[j] == 1;
    if (e == n || singleton_before) {
        find_twins_in(work, s, e + 1, n, singles, single_count);
        return;
    }
    for (int i = 1; i <= m; ++i) {
        const int positive = e + i;
        const int negative = e + m + i;
        const bool pair = c.single_value[positive] == -c.single_value[negative];
        c.twin[positive] = pair ? negative : 0;
        c.twin[negative] = pair ? positive : 0;
    }
}

// Gathers the facts of the columns in one pass over the starting rows, from
// entry 0 up to `width`: the number of nonzero entries, and the sums of the
// row numbers and of the values of the nonzero entries, which are the row and
// the value of the one entry of a singleton column. The size of a column is
// the sum of its magnitudes.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
survey_columns_in_groups(LpFinishWork& work, const LpSnapshot& s, int width, Real* count,
                         Real* row_sum, Real* value_sum, Real* size)
{
    const Lanes one = {1, 1, 1, 1};
    const Lanes zero = {0, 0, 0, 0};
    const std::int64_t sign_off = 0x7fffffffffffffffLL;
    const LaneBits magnitude_bits = {sign_off, sign_off, sign_off, sign_off};
    for (int j0 = 0; j0 < width; j0 += GROUP_COLUMNS) {
        Lanes c[2] = {}, r[2] = {}, v[2] = {}, z[2] = {};
        for (int i = 1; i <= work.m; ++i) {
            const Lanes row_number = one * (Real)i;
            for (int h = 0; h < 2; ++h) {
                Lanes a;
                std::memcpy(&a, s.rows[i] + j0 + 4 * h, sizeof a);
                const Lanes taken = (Lanes)((LaneBits)(a != zero) & (LaneBits)one);
                c[h] += taken;
                r[h] += taken * row_number;
                v[h] += a;
                z[h] += (Lanes)((LaneBits)a & magnitude_bits);
            }
        }
        for (int h = 0; h < 2; ++h) {
            std::memcpy(count + j0 + 4 * h, &c[h], sizeof c[h]);
            std::memcpy(row_sum + j0 + 4 * h, &r[h], sizeof r[h]);
            std::memcpy(value_sum + j0 + 4 * h, &v[h], sizeof v[h]);
            std::memcpy(size + j0 + 4 * h, &z[h], sizeof z[h]);
        }
    }
}

}  // namespace

// The facts of every column, and the tolerances of the task. (A function with
// clones for several instruction sets is called only from its own file:
// other files' calls could not find it with every compiler.)
void survey_columns(LpFinishWork& work, const LpSnapshot& s)
{
    work.pivot_tolerance = PIVOT_TOLERANCE;
    work.singular_tolerance = SINGULAR_TOLERANCE;
    const int m = work.m;
    const int n = work.n;
    Real b_size = 0;
    for (int i = 1; i <= m; ++i) b_size = larger(b_size, std::fabs(s.rhs[i]));
    work.b_size = b_size > 0 ? b_size : 1;
    // Each deviation column has one entry: the pass need go over the
    // columns up to e only.
    const bool deviations = s.deviation_pairs && s.row_count == m && s.column_count == n;
    const int e = n - 2 * m;
    Real count[LP_ROW_STRIDE];
    Real row_sum[LP_ROW_STRIDE];
    Real value_sum[LP_ROW_STRIDE];
    Real size[LP_ROW_STRIDE];
    const int surveyed = deviations ? e : n;
    survey_columns_in_groups(work, s, lp_row_width(surveyed), count, row_sum, value_sum, size);
    ColumnTable& c = work.column;
    for (int j = 1; j <= surveyed; ++j) {
        c.nonzeros[j] = (int)count[j];
        c.single_row[j] = c.nonzeros[j] == 1 ? (int)row_sum[j] : 0;
        c.single_value[j] = c.nonzeros[j] == 1 ? value_sum[j] : 0;
        c.size[j] = size[j];
        c.value_scale[j] = size[j] > 0 ? work.b_size / size[j] : work.b_size;
    }
    if (deviations) {
        // What the pass would gather: the one nonzero entry's row and value
        // (a sum with zeros only), +1 in the basic column and -1 in the
        // other, and its magnitude 1 (x / 1 is x).
        for (int half = 0; half < 2; ++half) {
            const int first = e + half * m;
            for (int i = 1; i <= m; ++i) {
                c.nonzeros[first + i] = 1;
                c.single_row[first + i] = i;
                c.single_value[first + i] = s.basis[i] == first + i ? 1.0 : -1.0;
                c.size[first + i] = 1;
                c.value_scale[first + i] = work.b_size;
            }
        }
    }
    find_twins(work, s, deviations);
}

// ---- the factorisation -------------------------------------------------------------

// Factorises the basis matrix of `basis`; false when it is singular. The
// dense columns are eliminated in the order of their rows in the basis, or
// with columns_in_order in the order of the columns: in a LAD task the
// intercept first, whose entries of +-1 make the first elimination step
// exact, so that the others work on differences of the data (as about a
// centre) however far the data lie from their origin.
bool factorise(LpFinishWork& work, const LpSnapshot& s, const int* basis, bool columns_in_order)
{
    ++work.report.refactorisations;
    BasisFactor& f = work.factor;
    const ColumnTable& c = work.column;
    const int m = work.m;
    f.m = m;
    bool row_taken[MAX_LP_ROWS + 1] = {};
    f.dense_count = 0;
    for (int k = 1; k <= m; ++k) {
        const int j = basis[k];
        if (j < 1 || j > work.n || c.nonzeros[j] == 0) return false;
        f.basis[k] = j;
        if (c.nonzeros[j] == 1) {
            if (row_taken[c.single_row[j]]) return false;
            row_taken[c.single_row[j]] = true;
            f.singleton_row[k] = c.single_row[j];
            f.singleton_value[k] = c.single_value[j];
        } else {
            f.singleton_row[k] = 0;
            f.dense_tableau_row[++f.dense_count] = k;
        }
    }
    const int p = f.dense_count;
    if (columns_in_order) {
        std::sort(f.dense_tableau_row + 1, f.dense_tableau_row + p + 1,
                  [&](int a, int b) { return basis[a] < basis[b]; });
    }
    int free_rows = 0;
    for (int i = 1; i <= m; ++i) {
        if (!row_taken[i]) f.dense_data_row[++free_rows] = i;
    }
    if (free_rows != p) return false;
    for (int r = 1; r <= p; ++r) {
        for (int q = 1; q <= p; ++q) {
            f.lu[r][q] = entry(s, f.dense_data_row[r], basis[f.dense_tableau_row[q]]);
        }
    }
    // Elimination with partial pivoting; the row interchanges are applied to
    // dense_data_row so that row r of lu is always data row dense_data_row[r].
    Real column_size[MAX_LP_ROWS + 1];
    for (int q = 1; q <= p; ++q) {
        Real size = 0;
        for (int r = 1; r <= p; ++r) size = larger(size, (Real)std::fabs(f.lu[r][q]));
        if (size == 0) return false;
        column_size[q] = size;
    }
    // Column by column: each entry of column q is brought up to date from the
    // columns factorised before it, in their order, with its running value
    // in a register; the very operations, in the same order, of eliminating
    // each column from all later ones in turn (a factor of 0 is left out
    // there as here), so that the factors are the same bit for bit.
    // The rows from q on are independent of one another: two at a time, so
    // that their chains of subtractions overlap.
    for (int q = 1; q <= p; ++q) {
        for (int r = 2; r < q; ++r) {
            Wide v = f.lu[r][q];
            for (int k = 1; k < r; ++k) {
                const Wide factor = f.lu[r][k];
                if (factor != 0) v -= factor * f.lu[k][q];
            }
            f.lu[r][q] = v;
        }
        int row = q > 1 ? q : 2;
        for (; row + 1 <= p; row += 2) {
            Wide v0 = f.lu[row][q];
            Wide v1 = f.lu[row + 1][q];
            for (int k = 1; k < q; ++k) {
                const Wide u = f.lu[k][q];
                const Wide factor0 = f.lu[row][k];
                const Wide factor1 = f.lu[row + 1][k];
                if (factor0 != 0) v0 -= factor0 * u;
                if (factor1 != 0) v1 -= factor1 * u;
            }
            f.lu[row][q] = v0;
            f.lu[row + 1][q] = v1;
        }
        if (row <= p) {
            Wide v = f.lu[row][q];
            for (int k = 1; k < q; ++k) {
                const Wide factor = f.lu[row][k];
                if (factor != 0) v -= factor * f.lu[k][q];
            }
            f.lu[row][q] = v;
        }
        int best = q;
        for (int r = q + 1; r <= p; ++r) {
            if (std::fabs(f.lu[r][q]) > std::fabs(f.lu[best][q])) best = r;
        }
        if (!(std::fabs(f.lu[best][q]) > work.singular_tolerance * column_size[q])) return false;
        if (best != q) {
            for (int col = 1; col <= p; ++col) std::swap(f.lu[best][col], f.lu[q][col]);
            std::swap(f.dense_data_row[best], f.dense_data_row[q]);
        }
        const Wide pivot = f.lu[q][q];
        for (int r = q + 1; r <= p; ++r) f.lu[r][q] = f.lu[r][q] / pivot;
    }
    return true;
}

namespace {

// x / divisor, without the division where the divisor is +-1 (the singleton
// values of a LAD task): x or -x exactly, a NaN passed on as the division
// passes it.
Wide divided(Wide x, Real divisor)
{
    if (x == x && divisor == 1) return x;
    if (x == x && divisor == -1) return -x;
    return x / divisor;
}

// x := B^-1 b by tableau row.
void solve_basic_values(LpFinishWork& work, const LpSnapshot& s)
{
    const BasisFactor& f = work.factor;
    const int p = f.dense_count;
    Wide v[MAX_LP_ROWS + 1];
    for (int r = 1; r <= p; ++r) {
        Wide sum = s.rhs[f.dense_data_row[r]];
        for (int col = 1; col < r; ++col) sum -= f.lu[r][col] * v[col];
        v[r] = sum;
    }
    for (int r = p; r >= 1; --r) {
        Wide sum = v[r];
        for (int col = r + 1; col <= p; ++col) sum -= f.lu[r][col] * v[col];
        v[r] = sum / f.lu[r][r];
    }
    int dense_column[MAX_LP_ROWS + 1];
    for (int q = 1; q <= p; ++q) {
        work.x[f.dense_tableau_row[q]] = v[q];
        dense_column[q] = f.basis[f.dense_tableau_row[q]];
    }
    // The singleton rows two at a time, each value of v read once for both
    // and their chains of subtractions overlapping.
    int singles = 0;
    int single_k[MAX_LP_ROWS + 1];
    for (int k = 1; k <= f.m; ++k) {
        if (f.singleton_row[k] != 0) single_k[singles++] = k;
    }
    int h = 0;
    for (; h + 1 < singles; h += 2) {
        const int k0 = single_k[h];
        const int k1 = single_k[h + 1];
        const Real* a0 = s.rows[f.singleton_row[k0]];
        const Real* a1 = s.rows[f.singleton_row[k1]];
        Wide sum0 = s.rhs[f.singleton_row[k0]];
        Wide sum1 = s.rhs[f.singleton_row[k1]];
        for (int q = 1; q <= p; ++q) {
            const Wide vq = v[q];
            sum0 -= (Wide)a0[dense_column[q]] * vq;
            sum1 -= (Wide)a1[dense_column[q]] * vq;
        }
        work.x[k0] = divided(sum0, f.singleton_value[k0]);
        work.x[k1] = divided(sum1, f.singleton_value[k1]);
    }
    if (h < singles) {
        const int k = single_k[h];
        const Real* a = s.rows[f.singleton_row[k]];
        Wide sum = s.rhs[f.singleton_row[k]];
        for (int q = 1; q <= p; ++q) sum -= (Wide)a[dense_column[q]] * v[q];
        work.x[k] = divided(sum, f.singleton_value[k]);
    }
}

// y := B^-T c_B by data row.
void solve_duals(LpFinishWork& work, const LpSnapshot& s, const Real* objective)
{
    const BasisFactor& f = work.factor;
    const int p = f.dense_count;
    Wide* y = work.y;
    int singles = 0;
    int single_row[MAX_LP_ROWS + 1];  // the singleton rows in the order of the tableau rows
    for (int k = 1; k <= f.m; ++k) {
        const int i = f.singleton_row[k];
        if (i == 0) continue;
        y[i] = divided(objective[f.basis[k]], f.singleton_value[k]);
        single_row[singles++] = i;
    }
    // Right-hand side of the dense block: c of the dense columns less what the
    // singleton rows already account for (two columns at a time, so that
    // their chains of subtractions overlap); then U^T and L^T in turn.
    Wide v[MAX_LP_ROWS + 1];
    int q = 1;
    for (; q + 1 <= p; q += 2) {
        const int j0 = f.basis[f.dense_tableau_row[q]];
        const int j1 = f.basis[f.dense_tableau_row[q + 1]];
        Wide sum0 = objective[j0];
        Wide sum1 = objective[j1];
        for (int h = 0; h < singles; ++h) {
            const int i = single_row[h];
            const Wide yi = y[i];
            sum0 -= (Wide)entry(s, i, j0) * yi;
            sum1 -= (Wide)entry(s, i, j1) * yi;
        }
        v[q] = sum0;
        v[q + 1] = sum1;
    }
    if (q <= p) {
        const int j = f.basis[f.dense_tableau_row[q]];
        Wide sum = objective[j];
        for (int h = 0; h < singles; ++h)
            sum -= (Wide)entry(s, single_row[h], j) * y[single_row[h]];
        v[q] = sum;
    }
    for (q = 1; q <= p; ++q) {
        Wide sum = v[q];
        for (int r = 1; r < q; ++r) sum -= f.lu[r][q] * v[r];
        v[q] = sum / f.lu[q][q];
    }
    for (q = p; q >= 1; --q) {
        Wide sum = v[q];
        for (int r = q + 1; r <= p; ++r) sum -= f.lu[r][q] * v[r];
        v[q] = sum;
    }
    for (int r = 1; r <= p; ++r) y[f.dense_data_row[r]] = v[r];
}

// d := c - y A with the magnitude of the terms of each criterion. The duals
// come from the extended solve; rounding them and summing in double adds
// errors far below the tolerances. Over the columns from entry 0 up to `width`.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
price_columns(LpFinishWork& work, const LpSnapshot& s, const Real* objective,
              const Real* rounded_y, int width)
{
    const std::int64_t sign_off = 0x7fffffffffffffffLL;
    const LaneBits magnitude_bits = {sign_off, sign_off, sign_off, sign_off};
    for (int j0 = 0; j0 < width; j0 += GROUP_COLUMNS) {
        Lanes d[2], terms[2];
        for (int h = 0; h < 2; ++h) {
            std::memcpy(&d[h], objective + j0 + 4 * h, sizeof d[h]);
            terms[h] = (Lanes)((LaneBits)d[h] & magnitude_bits);
        }
        for (int i = 1; i <= work.m; ++i) {
            const Real yi = rounded_y[i];
            if (yi == 0) continue;
            const Lanes y_lanes = {yi, yi, yi, yi};
            for (int h = 0; h < 2; ++h) {
                Lanes a;
                std::memcpy(&a, s.rows[i] + j0 + 4 * h, sizeof a);
                const Lanes term = y_lanes * a;
                d[h] -= term;
                terms[h] += (Lanes)((LaneBits)term & magnitude_bits);
            }
        }
        for (int h = 0; h < 2; ++h) {
            std::memcpy(work.d + j0 + 4 * h, &d[h], sizeof d[h]);
            std::memcpy(work.d_terms + j0 + 4 * h, &terms[h], sizeof terms[h]);
        }
    }
}

// Whether the criteria of the deviation columns of s (see LpSnapshot) follow
// from their one entry, +-1: the duals are finite, so that every product with
// a zero entry is a zero, and each of those columns has an objective that is
// neither zero nor a NaN, which subtracting a zero leaves as it is (and a
// criterion of zero that a zero follows is +0 either way).
bool deviations_priced_directly(const LpFinishWork& work, const LpSnapshot& s,
                                const Real* objective, const Real* rounded_y)
{
    if (!s.deviation_pairs || s.row_count != work.m || s.column_count != work.n) return false;
    bool finite = true;
    for (int i = 1; i <= work.m; ++i) finite &= std::isfinite(rounded_y[i]);
    for (int j = work.n - 2 * work.m + 1; j <= work.n; ++j) {
        finite &= objective[j] != 0 && objective[j] == objective[j];
    }
    return finite;
}

// d := c - y A; for the deviation columns of s, when their criteria follow
// from their one entry (see deviations_priced_directly), from that entry.
void price(LpFinishWork& work, const LpSnapshot& s, const Real* objective)
{
    const int m = work.m;
    const int n = work.n;
    const int e = n - 2 * m;
    Real rounded_y[MAX_LP_ROWS + 1];
    rounded_y[0] = 0;
    for (int i = 1; i <= m; ++i) rounded_y[i] = (Real)work.y[i];
    const bool direct = deviations_priced_directly(work, s, objective, rounded_y);
    price_columns(work, s, objective, rounded_y, lp_row_width(direct ? e : n));
    if (!direct) return;
    // (y * 1 is y and y * -1 is -y exactly, the duals being finite; a dual
    // of zero, whose row the sums leave out, gives a term of zero, which
    // leaves both as they are.)
    // (The positive deviations of the rows, then the negative ones.)
    for (int half = 0; half < 2; ++half) {
        const int first = e + half * m;
        for (int i = 1; i <= m; ++i) {
            const Real yi = rounded_y[i];
            const Real term = s.basis[i] == first + i ? yi : -yi;
            work.d[first + i] = objective[first + i] - term;
            work.d_terms[first + i] = std::fabs(objective[first + i]) + std::fabs(term);
        }
    }
}

}  // namespace

// The fresh basic solution, duals and criteria of the factorised basis.
void compute_fresh_values(LpFinishWork& work, const LpSnapshot& s, const Real* objective)
{
    solve_basic_values(work, s);
    solve_duals(work, s, objective);
    price(work, s, objective);
    for (int j = 1; j <= work.n; ++j) work.is_basic[j] = false;
    for (int k = 1; k <= work.m; ++k) {
        work.is_basic[work.factor.basis[k]] = true;
        work.d[work.factor.basis[k]] = 0;
    }
}

bool fresh_feasible(const LpFinishWork& work)
{
    for (int k = 1; k <= work.m; ++k) {
        if (work.x[k] < -FEASIBLE_TOLERANCE * value_scale_of_row(work, k)) return false;
    }
    return true;
}

bool fresh_optimal(const LpFinishWork& work)
{
    for (int j = 1; j <= work.n; ++j) {
        if (improving(work, j, work.d[j])) return false;
    }
    return true;
}
// ---- the tableau against the fresh values ---------------------------------------------

namespace {

// worst raised, row by row in turn, to the share of its terms by which the
// starting basis columns of each row (which hold B^-1) fail to reproduce the
// row's basic value. Each row's terms are summed in the order of the rows of
// the inverse, in two chains (odd and even rows), so that the additions
// overlap; four rows at a time, a row in each lane (the last row stands in
// for the rows beyond m).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) Real
inverse_disagreement(const LpTableau& t, const LpSnapshot& s, int m, Real worst)
{
    const std::int64_t sign_off = 0x7fffffffffffffffLL;
    const LaneBits magnitude_bits = {sign_off, sign_off, sign_off, sign_off};
    for (int i0 = 1; i0 <= m; i0 += 4) {
        const Real* row[4];
        Real value[4];
        for (int q = 0; q < 4; ++q) {
            const int i = i0 + q <= m ? i0 + q : m;
            row[q] = t.rows[i];
            value[q] = t.rhs[i];
        }
        Lanes w[2] = {};
        Lanes w_terms[2] = {};
        std::memcpy(&w_terms[0], value, sizeof w_terms[0]);
        w_terms[0] = (Lanes)((LaneBits)w_terms[0] & magnitude_bits);
        int r = 1;
        for (; r + 1 <= m; r += 2) {
            const int j0 = s.basis[r];
            const int j1 = s.basis[r + 1];
            const Lanes a0 = {row[0][j0], row[1][j0], row[2][j0], row[3][j0]};
            const Lanes a1 = {row[0][j1], row[1][j1], row[2][j1], row[3][j1]};
            const Lanes term0 = a0 * s.rhs[r];
            const Lanes term1 = a1 * s.rhs[r + 1];
            w[0] += term0;
            w[1] += term1;
            w_terms[0] += (Lanes)((LaneBits)term0 & magnitude_bits);
            w_terms[1] += (Lanes)((LaneBits)term1 & magnitude_bits);
        }
        if (r <= m) {
            const int j = s.basis[r];
            const Lanes a = {row[0][j], row[1][j], row[2][j], row[3][j]};
            const Lanes term = a * s.rhs[r];
            w[0] += term;
            w_terms[0] += (Lanes)((LaneBits)term & magnitude_bits);
        }
        const Lanes sum = w[0] + w[1];
        const Lanes terms = w_terms[0] + w_terms[1];
        for (int q = 0; q < 4 && i0 + q <= m; ++q) {
            raise_to_share(worst, sum[q] - value[q], terms[q]);
        }
    }
    return worst;
}

}  // namespace

// How far the tableau is from the fresh values, as the largest share of its
// terms by which (1) its basic values fail the starting equations B x = b,
// (2) its criteria differ from the fresh ones, (3) the inverse held in its
// starting basis columns fails to reproduce its basic values.
Real tableau_disagreement(const LpFinishWork& work, const LpTableau& t, const LpSnapshot& s)
{
    // Sums in double: their rounding stays far below the tolerance.
    const int m = work.m;
    const ColumnTable& c = work.column;
    Real worst = 0;
    Real residual[MAX_LP_ROWS + 1];
    Real terms[MAX_LP_ROWS + 1];
    for (int i = 1; i <= m; ++i) {
        residual[i] = s.rhs[i];
        terms[i] = std::fabs(s.rhs[i]);
    }
    for (int k = 1; k <= m; ++k) {
        const int j = t.basis[k];
        const Real value = t.rhs[k];
        if (value == 0) continue;
        if (c.nonzeros[j] == 1) {
            const Real term = c.single_value[j] * value;
            residual[c.single_row[j]] -= term;
            terms[c.single_row[j]] += std::fabs(term);
            continue;
        }
        for (int i = 1; i <= m; ++i) {
            const Real term = s.rows[i][j] * value;
            residual[i] -= term;
            terms[i] += std::fabs(term);
        }
    }
    for (int i = 1; i <= m; ++i) raise_to_share(worst, residual[i], terms[i]);

    for (int j = 1; j <= work.n; ++j) {
        raise_to_share(worst, t.criteria[j] - work.d[j], work.d_terms[j]);
    }

    // The accuracy check of the results recomputes the basic values from the
    // starting basis columns of the tableau, which hold B^-1 (they were unit
    // columns): its figure must stay at the rounding of its terms too.
    return inverse_disagreement(t, s, m, worst);
}

// ---- the fresh tableau -----------------------------------------------------------------

namespace {

Real zero_if_tiny(Wide value, Real scale)
{
    return std::fabs(value) <= ZERO_TOLERANCE * scale ? 0.0 : (Real)value;
}

// The columns the fresh tableau is written in, in ascending order: all of
// them, or for a final write of a tableau that is not shown only those the
// results read (the starting basis columns, which hold B^-1).
int wanted_columns(const LpFinishWork& work, const LpSnapshot& s, bool final, bool* wanted,
                   int* list)
{
    const int n = work.n;
    const bool whole = !final || work.whole_tableau;
    for (int j = 1; j <= n; ++j) wanted[j] = whole;
    for (int k = 1; k <= work.m; ++k) wanted[s.basis[k]] = true;
    int count = 0;
    for (int j = 1; j <= n; ++j) {
        list[count] = j;
        count += wanted[j] ? 1 : 0;
    }
    return count;
}

// The dense part: the wanted columns with entries in the free rows, and
// B^-1 restricted to them for the dense rows, solved in double.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) int
solve_dense_part(LpFinishWork& work, const LpSnapshot& s, const bool* wanted)
{
    const BasisFactor& f = work.factor;
    const ColumnTable& c = work.column;
    const int n = work.n;
    const int p = f.dense_count;
    bool free_row[MAX_LP_ROWS + 1] = {};
    for (int r = 1; r <= p; ++r) free_row[f.dense_data_row[r]] = true;
    int dense = 0;
    for (int j = 1; j <= n; ++j) {
        if (!wanted[j]) continue;
        if (c.nonzeros[j] > 1 || (c.nonzeros[j] == 1 && free_row[c.single_row[j]])) {
            work.dense_columns[++dense] = j;
        }
    }
    const int* columns = work.dense_columns;
    auto& z = work.dense_part;
    for (int r = 1; r <= p; ++r) {
        const Real* a = s.rows[f.dense_data_row[r]];
        for (int q = 1; q <= dense; ++q) z[r][q] = a[columns[q]];
        for (int col = 1; col < r; ++col) {
            const Real l = (Real)f.lu[r][col];
            if (l == 0) continue;
            for (int q = 1; q <= dense; ++q) z[r][q] -= l * z[col][q];
        }
    }
    for (int r = p; r >= 1; --r) {
        for (int col = r + 1; col <= p; ++col) {
            const Real u = (Real)f.lu[r][col];
            if (u == 0) continue;
            for (int q = 1; q <= dense; ++q) z[r][q] -= u * z[col][q];
        }
        const Real diagonal = (Real)f.lu[r][r];
        for (int q = 1; q <= dense; ++q) z[r][q] /= diagonal;
    }
    return dense;
}

}  // namespace

void divide_listed(Real* row, const Real* a, Real alpha, const int* list, int listed)
{
    if (alpha == 1 || alpha == -1) {
        // x / 1 is x and x / -1 is -x exactly (a NaN is passed on as it is):
        // the singleton values of a LAD task.
        const bool negate = alpha < 0;
        for (int q = 0; q < listed; ++q) {
            const Real x = a[list[q]];
            row[list[q]] = negate && x == x ? -x : x;
        }
    } else if (alpha != 0 && alpha == alpha) {
        // Most entries of a starting row are zeros: their quotient is a
        // zero with the sign of the quotient, written without the division.
        const Real signed_zero = std::signbit(alpha) ? -0.0 : 0.0;
        for (int q = 0; q < listed; ++q) {
            const Real x = a[list[q]];
            if (x != 0) {
                row[list[q]] = x / alpha;
            } else {
                row[list[q]] = std::signbit(x) ? -signed_zero : signed_zero;
            }
        }
    } else {
        for (int q = 0; q < listed; ++q) row[list[q]] = a[list[q]] / alpha;
    }
}

namespace {

// The rows of the tableau in the wanted columns (`list`, `listed` of them,
// all n when whole): the dense rows from the dense part, each singleton row
// from its starting row and the dense rows.
// When the wanted columns are many, a row's entries there are written four at
// a time over the padded width, with the wanted columns as a mask (entry 0,
// the padding and the other columns kept as they are).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
write_fresh_rows(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, const bool* wanted,
                 const int* list, int listed, int dense)
{
    const BasisFactor& f = work.factor;
    const int m = work.m;
    const int n = work.n;
    const int p = f.dense_count;
    const bool whole = listed == n;
    const bool masked = !whole && 4 * listed >= n;
    const int width = lp_row_width(n);
    std::int64_t wanted_bits[LP_ROW_STRIDE] = {};  // all ones in a wanted column
    for (int j = 1; j <= n; ++j) wanted_bits[j] = wanted[j] ? -1 : 0;
    const int* columns = work.dense_columns;
    const auto& z = work.dense_part;
    for (int r = 1; r <= p; ++r) {
        Real* row = t.rows[f.dense_tableau_row[r]];
        if (whole) {
            for (int j = 1; j <= n; ++j) row[j] = 0;
        } else if (masked) {
            for (int j0 = 0; j0 < width; j0 += 4) {
                Lanes v;
                LaneBits clear;
                std::memcpy(&v, row + j0, sizeof v);
                std::memcpy(&clear, wanted_bits + j0, sizeof clear);
                v = (Lanes)((LaneBits)v & ~clear);
                std::memcpy(row + j0, &v, sizeof v);
            }
        } else {
            for (int q = 0; q < listed; ++q) row[list[q]] = 0;
        }
        for (int q = 1; q <= dense; ++q) row[columns[q]] = z[r][q];
    }
    Real sum[MAX_LP_COLUMNS + 1];
    for (int k = 1; k <= m; ++k) {
        const int i = f.singleton_row[k];
        if (i == 0) continue;
        const Real* a = s.rows[i];
        const Real alpha = f.singleton_value[k];
        Real* row = t.rows[k];
        if (whole) {
            for (int j = 1; j <= n; ++j) row[j] = a[j] / alpha;
        } else if (masked && (alpha == 1 || alpha == -1)) {
            // x / 1 is x and x / -1 is -x exactly (a NaN is passed on as it
            // is), as divide_listed has them.
            const bool negate = alpha < 0;
            for (int j0 = 0; j0 < width; j0 += 4) {
                Lanes x;
                Lanes v;
                LaneBits take;
                std::memcpy(&x, a + j0, sizeof x);
                std::memcpy(&v, row + j0, sizeof v);
                std::memcpy(&take, wanted_bits + j0, sizeof take);
                const Lanes quotient = negate ? (x == x ? -x : x) : x;
                v = take ? quotient : v;
                std::memcpy(row + j0, &v, sizeof v);
            }
        } else {
            divide_listed(row, a, alpha, list, listed);
        }
        for (int q = 1; q <= dense; ++q) sum[q] = 0;
        for (int r = 1; r <= p; ++r) {
            const Real coupling = a[f.basis[f.dense_tableau_row[r]]];
            if (coupling == 0) continue;
            for (int q = 1; q <= dense; ++q) sum[q] += coupling * z[r][q];
        }
        for (int q = 1; q <= dense; ++q) row[columns[q]] = (a[columns[q]] - sum[q]) / alpha;
    }
}

// Entries of the wanted columns negligible beside their row's and column's
// sizes become 0. Over all columns at once, the others kept as they are, when
// the wanted ones are many (the loop then runs on whole groups of entries).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
clear_negligible(const LpFinishWork& work, LpTableau& t, const bool* wanted, const int* list,
                 int listed)
{
    const BasisFactor& f = work.factor;
    const ColumnTable& c = work.column;
    const int n = work.n;
    const bool all_columns = listed == n;
    const bool masked = !all_columns && 4 * listed >= n;
    const int width = lp_row_width(n);
    Real negligible[LP_ROW_STRIDE] = {};
    std::int64_t wanted_bits[LP_ROW_STRIDE] = {};  // all ones in a wanted column
    for (int j = 1; j <= n; ++j) {
        negligible[j] = ZERO_TOLERANCE * c.size[j];
        wanted_bits[j] = wanted[j] ? -1 : 0;
    }
    const std::int64_t sign_off = 0x7fffffffffffffffLL;
    const LaneBits magnitude_bits = {sign_off, sign_off, sign_off, sign_off};
    for (int k = 1; k <= work.m; ++k) {
        Real* row = t.rows[k];
        const Real row_size = c.size[f.basis[k]];
        if (all_columns) {
            for (int j = 1; j <= n; ++j) {
                const Real v = row[j];
                row[j] = std::fabs(v) * row_size <= negligible[j] ? 0.0 : v;
            }
        } else if (masked) {
            // Four entries at a time over the padded width: outside the wanted
            // columns (entry 0 and the padding too) the mask keeps them.
            const Lanes size = {row_size, row_size, row_size, row_size};
            for (int j0 = 0; j0 < width; j0 += 4) {
                Lanes v;
                Lanes limit;
                LaneBits keep_out;
                std::memcpy(&v, row + j0, sizeof v);
                std::memcpy(&limit, negligible + j0, sizeof limit);
                std::memcpy(&keep_out, wanted_bits + j0, sizeof keep_out);
                const Lanes magnitude = (Lanes)((LaneBits)v & magnitude_bits);
                const LaneBits clear = (magnitude * size <= limit) & keep_out;
                v = (Lanes)((LaneBits)v & ~clear);
                std::memcpy(row + j0, &v, sizeof v);
            }
        } else {
            for (int q = 0; q < listed; ++q) {
                const int j = list[q];
                const Real v = row[j];
                row[j] = std::fabs(v) * row_size <= negligible[j] ? 0.0 : v;
            }
        }
    }
}

}  // namespace

// Writes B^-1 A, B^-1 b and c - c_B B^-1 A of the factorised basis (whose
// fresh values are computed) over the tableau: the whole body, or for a
// final write of a tableau that is not shown, only its wanted columns.
void write_fresh_tableau(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, bool final)
{
    const BasisFactor& f = work.factor;
    const int m = work.m;
    const int n = work.n;
    for (int k = 1; k <= m; ++k) t.basis[k] = f.basis[k];
    bool wanted[MAX_LP_COLUMNS + 1] = {};
    int list[MAX_LP_COLUMNS + 1];
    const int listed = wanted_columns(work, s, final, wanted, list);
    const int dense = solve_dense_part(work, s, wanted);
    write_fresh_rows(work, t, s, wanted, list, listed, dense);
    clear_negligible(work, t, wanted, list, listed);
    // The basis columns are unit columns (written row by row: the basis has
    // no column twice).
    for (int other = 1; other <= m; ++other) {
        Real* row = t.rows[other];
        for (int k = 1; k <= m; ++k) row[f.basis[k]] = 0;
        row[f.basis[other]] = 1;
    }
    for (int k = 1; k <= m; ++k) t.rhs[k] = zero_if_tiny(work.x[k], value_scale_of_row(work, k));
    for (int j = 1; j <= n; ++j) {
        t.criteria[j] = work.is_basic[j] ? 0.0 : zero_if_tiny(work.d[j], work.d_terms[j]);
    }
}

// Factorises `basis`, computes its fresh values and writes its tableau
// (final: the finish ends with it).
bool refresh(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, const int* basis, bool final)
{
    if (!factorise(work, s, basis)) return false;
    compute_fresh_values(work, s, t.objective);
    write_fresh_tableau(work, t, s, final);
    return true;
}
