#include "lad/lp_finish.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "lad/lad.h"

namespace {

using Wide = LpWide;
using ColumnTable = LpColumnTable;
using BasisFactor = LpBasisFactor;

// The passes over whole starting rows work on groups of four Reals (the
// compiler's vector extension), eight columns at a time from entry 0 up to
// lp_row_width(column_count), which every row has room for; the sums of a
// group stay in registers while the rows go by. (Groups are never passed to
// or returned from a function: that would depend on the vector registers.)
typedef Real Lanes __attribute__((vector_size(4 * sizeof(Real))));
typedef std::int64_t LaneBits __attribute__((vector_size(4 * sizeof(Real))));
constexpr int GROUP_COLUMNS = 8;
static_assert(GROUP_COLUMNS == LP_ROW_LANES, "a row's width is a whole number of groups");

// Every tolerance is a share of the magnitude of the terms that make up the
// quantity tested, so that the tests do not depend on the units of the data.
//
// A criterion above this share of its terms improves the objective.
constexpr Real OPTIMAL_TOLERANCE = 1e-10;
// A basic value below minus this share of its variable's scale is infeasible.
constexpr Real FEASIBLE_TOLERANCE = 1e-10;
// A tableau value that differs from the fresh one by more than this share of
// its terms is inaccurate: well beyond the rounding of a sound elimination.
constexpr Real AGREEMENT_TOLERANCE = 1e-12;
// A pivot element, scaled by the sizes of the two variables it links, below
// this is too small to pivot on.
constexpr Real PIVOT_TOLERANCE = 1e-9;
// An elimination pivot below this share of its column's size makes the
// basis matrix singular.
constexpr Real SINGULAR_TOLERANCE = 1e-14;
// A fresh value within this share of its scale is zero.
constexpr Real ZERO_TOLERANCE = 1e-13;
// Ratios within this relative distance of the smallest count as equal.
constexpr Real RATIO_TIE_TOLERANCE = 1e-12;

// Pivots of the finish between two fresh tableaux.
constexpr int REFRESH_INTERVAL = 50;
// Degenerate pivots in a row after which the finish switches to Bland's rule.
constexpr int DEGENERATE_RUN_LIMIT = 10;
// Fresh checks that may send the finish on again before it accepts the basis.
constexpr int MAX_FRESH_ROUNDS = 20;


Real entry(const LpSnapshot& s, int i, int j) { return s.rows[i][j]; }

Real larger(Real a, Real b) { return a > b ? a : b; }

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
    if (std::fabs(difference) < worst * terms * MARGIN) return;
    worst = larger(worst, share(difference, terms));
}

// ---- the starting data -----------------------------------------------------------

// The twin of every column: a singleton column's among the singletons of its
// row, another column's among its neighbours.
void find_twins(LpFinishWork& work, const LpSnapshot& s)
{
    ColumnTable& c = work.column;
    constexpr int KEPT = 4;  // singletons remembered per row
    int singles[MAX_LP_ROWS + 1][KEPT];
    int single_count[MAX_LP_ROWS + 1] = {};
    for (int j = 1; j <= work.n; ++j) {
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
            for (int i = 1; i <= work.m && negated; ++i) negated = s.rows[i][j - 1] == -s.rows[i][j];
            if (negated) {
                c.twin[j - 1] = j;
                c.twin[j] = j - 1;
            }
        }
    }
}

// Gathers the facts of every column in one pass over the starting rows: the
// number of nonzero entries, and the sums of the row numbers and of the
// values of the nonzero entries, which are the row and the value of the one
// entry of a singleton column. The size of a column is the sum of its
// magnitudes.
__attribute__((target_clones("avx2", "default")))
void survey_columns(LpFinishWork& work, const LpSnapshot& s)
{
    work.pivot_tolerance = PIVOT_TOLERANCE;
    work.singular_tolerance = SINGULAR_TOLERANCE;
    const int n = work.n;
    const int width = lp_row_width(n);
    Real b_size = 0;
    for (int i = 1; i <= work.m; ++i) b_size = larger(b_size, std::fabs(s.rhs[i]));
    work.b_size = b_size > 0 ? b_size : 1;
    Real count[LP_ROW_STRIDE];
    Real row_sum[LP_ROW_STRIDE];
    Real value_sum[LP_ROW_STRIDE];
    Real size[LP_ROW_STRIDE];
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
    ColumnTable& c = work.column;
    for (int j = 1; j <= n; ++j) {
        c.nonzeros[j] = (int)count[j];
        c.single_row[j] = c.nonzeros[j] == 1 ? (int)row_sum[j] : 0;
        c.single_value[j] = c.nonzeros[j] == 1 ? value_sum[j] : 0;
        c.size[j] = size[j];
        c.value_scale[j] = size[j] > 0 ? work.b_size / size[j] : work.b_size;
    }
    find_twins(work, s);
}

// ---- the factorisation -------------------------------------------------------------

// Factorises the basis matrix of `basis`; false when it is singular. The
// dense columns are eliminated in the order of their rows in the basis, or
// with columns_in_order in the order of the columns: in a LAD task the
// intercept first, whose entries of +-1 make the first elimination step
// exact, so that the others work on differences of the data (as about a
// centre) however far the data lie from their origin.
bool factorise(LpFinishWork& work, const LpSnapshot& s, const int* basis,
               bool columns_in_order = false)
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
    for (int q = 1; q <= p; ++q) {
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
        for (int r = q + 1; r <= p; ++r) {
            const Wide factor = f.lu[r][q] / pivot;
            f.lu[r][q] = factor;
            if (factor == 0) continue;
            for (int col = q + 1; col <= p; ++col) f.lu[r][col] -= factor * f.lu[q][col];
        }
    }
    return true;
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
    for (int q = 1; q <= p; ++q) work.x[f.dense_tableau_row[q]] = v[q];
    for (int k = 1; k <= f.m; ++k) {
        const int i = f.singleton_row[k];
        if (i == 0) continue;
        Wide sum = s.rhs[i];
        for (int q = 1; q <= p; ++q) sum -= (Wide)entry(s, i, f.basis[f.dense_tableau_row[q]]) * v[q];
        work.x[k] = sum / f.singleton_value[k];
    }
}

// y := B^-T c_B by data row.
void solve_duals(LpFinishWork& work, const LpSnapshot& s, const Real* objective)
{
    const BasisFactor& f = work.factor;
    const int p = f.dense_count;
    Wide* y = work.y;
    for (int k = 1; k <= f.m; ++k) {
        const int i = f.singleton_row[k];
        if (i != 0) y[i] = (Wide)objective[f.basis[k]] / f.singleton_value[k];
    }
    // Right-hand side of the dense block: c of the dense columns less what the
    // singleton rows already account for; then U^T and L^T in turn.
    Wide v[MAX_LP_ROWS + 1];
    for (int q = 1; q <= p; ++q) {
        const int j = f.basis[f.dense_tableau_row[q]];
        Wide sum = objective[j];
        for (int k = 1; k <= f.m; ++k) {
            const int i = f.singleton_row[k];
            if (i != 0) sum -= (Wide)entry(s, i, j) * y[i];
        }
        v[q] = sum;
    }
    for (int q = 1; q <= p; ++q) {
        Wide sum = v[q];
        for (int r = 1; r < q; ++r) sum -= f.lu[r][q] * v[r];
        v[q] = sum / f.lu[q][q];
    }
    for (int q = p; q >= 1; --q) {
        Wide sum = v[q];
        for (int r = q + 1; r <= p; ++r) sum -= f.lu[r][q] * v[r];
        v[q] = sum;
    }
    for (int r = 1; r <= p; ++r) y[f.dense_data_row[r]] = v[r];
}

// d := c - y A with the magnitude of the terms of each criterion. The duals
// come from the extended solve; rounding them and summing in double adds
// errors far below the tolerances.
__attribute__((target_clones("avx2", "default")))
void price_columns(LpFinishWork& work, const LpSnapshot& s, const Real* objective)
{
    const int width = lp_row_width(work.n);
    Real rounded_y[MAX_LP_ROWS + 1];
    for (int i = 1; i <= work.m; ++i) rounded_y[i] = (Real)work.y[i];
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

// The fresh basic solution, duals and criteria of the factorised basis.
void compute_fresh_values(LpFinishWork& work, const LpSnapshot& s, const Real* objective)
{
    solve_basic_values(work, s);
    solve_duals(work, s, objective);
    price_columns(work, s, objective);
    for (int j = 1; j <= work.n; ++j) work.is_basic[j] = false;
    for (int k = 1; k <= work.m; ++k) {
        work.is_basic[work.factor.basis[k]] = true;
        work.d[work.factor.basis[k]] = 0;
    }
}

Real value_scale_of_row(const LpFinishWork& work, int k) { return work.column.value_scale[work.factor.basis[k]]; }

bool fresh_feasible(const LpFinishWork& work)
{
    for (int k = 1; k <= work.m; ++k) {
        if (work.x[k] < -FEASIBLE_TOLERANCE * value_scale_of_row(work, k)) return false;
    }
    return true;
}

bool improving(const LpFinishWork& work, int j, Real criterion)
{
    const int twin = work.column.twin[j];
    return !work.is_basic[j] && !(twin != 0 && work.is_basic[twin]) &&
           criterion > OPTIMAL_TOLERANCE * work.d_terms[j];
}

bool fresh_optimal(const LpFinishWork& work)
{
    for (int j = 1; j <= work.n; ++j) {
        if (improving(work, j, work.d[j])) return false;
    }
    return true;
}

// ---- the tableau against the fresh values ---------------------------------------------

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
    for (int i = 1; i <= m; ++i) {
        const Real* row = t.rows[i];
        // Two chains of sums, so that the additions overlap.
        Real w[2] = {0, 0};
        Real w_terms[2] = {std::fabs(t.rhs[i]), 0};
        int r = 1;
        for (; r + 1 <= m; r += 2) {
            const Real term0 = row[s.basis[r]] * s.rhs[r];
            const Real term1 = row[s.basis[r + 1]] * s.rhs[r + 1];
            w[0] += term0;
            w[1] += term1;
            w_terms[0] += std::fabs(term0);
            w_terms[1] += std::fabs(term1);
        }
        if (r <= m) {
            const Real term = row[s.basis[r]] * s.rhs[r];
            w[0] += term;
            w_terms[0] += std::fabs(term);
        }
        raise_to_share(worst, (w[0] + w[1]) - t.rhs[i], w_terms[0] + w_terms[1]);
    }
    return worst;
}

// ---- the fresh tableau -----------------------------------------------------------------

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
__attribute__((target_clones("avx2", "default")))
int solve_dense_part(LpFinishWork& work, const LpSnapshot& s, const bool* wanted)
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

// The rows of the tableau in the wanted columns (`list`, `listed` of them,
// all n when whole): the dense rows from the dense part, each singleton row
// from its starting row and the dense rows.
__attribute__((target_clones("avx2", "default")))
void write_fresh_rows(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, const int* list,
                      int listed, int dense)
{
    const BasisFactor& f = work.factor;
    const int m = work.m;
    const int n = work.n;
    const int p = f.dense_count;
    const bool whole = listed == n;
    const int* columns = work.dense_columns;
    const auto& z = work.dense_part;
    for (int r = 1; r <= p; ++r) {
        Real* row = t.rows[f.dense_tableau_row[r]];
        if (whole) {
            for (int j = 1; j <= n; ++j) row[j] = 0;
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
        for (int q = 1; q <= dense; ++q) sum[q] = 0;
        for (int r = 1; r <= p; ++r) {
            const Real coupling = a[f.basis[f.dense_tableau_row[r]]];
            if (coupling == 0) continue;
            for (int q = 1; q <= dense; ++q) sum[q] += coupling * z[r][q];
        }
        for (int q = 1; q <= dense; ++q) row[columns[q]] = (a[columns[q]] - sum[q]) / alpha;
    }
}

// Entries of the wanted columns negligible beside their row's and column's sizes become 0.
__attribute__((target_clones("avx2", "default")))
void clear_negligible(const LpFinishWork& work, LpTableau& t, const int* list, int listed)
{
    const BasisFactor& f = work.factor;
    const ColumnTable& c = work.column;
    const int n = work.n;
    for (int k = 1; k <= work.m; ++k) {
        Real* row = t.rows[k];
        const Real row_size = c.size[f.basis[k]];
        if (listed == n) {
            for (int j = 1; j <= n; ++j) {
                const Real v = row[j];
                row[j] = std::fabs(v) * row_size <= ZERO_TOLERANCE * c.size[j] ? 0.0 : v;
            }
            continue;
        }
        for (int q = 0; q < listed; ++q) {
            const int j = list[q];
            const Real v = row[j];
            row[j] = std::fabs(v) * row_size <= ZERO_TOLERANCE * c.size[j] ? 0.0 : v;
        }
    }
}

// Writes B^-1 A, B^-1 b and c - c_B B^-1 A of the factorised basis (whose
// fresh values are computed) over the tableau: the whole body, or for a
// final write of a tableau that is not shown, only its wanted columns.
__attribute__((target_clones("avx2", "default")))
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
    write_fresh_rows(work, t, s, list, listed, dense);
    clear_negligible(work, t, list, listed);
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
bool refresh(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, const int* basis,
             bool final = false)
{
    if (!factorise(work, s, basis)) return false;
    compute_fresh_values(work, s, t.objective);
    write_fresh_tableau(work, t, s, final);
    return true;
}

// ---- the finish --------------------------------------------------------------------

void write_progress_line(LpFinishWork& work, const LpTableau& t, int& tableau_number)
{
    ++tableau_number;
    ++work.report.extra_pivots;
    notify(work.observer, LpEvent::Progress, t, tableau_number);
}

// A column equal to minus column j in the starting data (the other half of a
// split variable or deviation pair), not in the basis; 0 when there is none.
int twin_column(const LpFinishWork& work, const LpSnapshot& s, int j)
{
    const ColumnTable& c = work.column;
    for (int other = 1; other <= work.n; ++other) {
        if (other == j || work.is_basic[other]) continue;
        if (c.nonzeros[other] != c.nonzeros[j] || c.size[other] != c.size[j]) continue;
        bool negated = true;
        for (int i = 1; i <= work.m && negated; ++i) negated = s.rows[i][other] == -s.rows[i][j];
        if (negated) return other;
    }
    return 0;
}

// Makes an infeasible basis feasible by exchanging every basic variable of
// negative value for its twin, whose value is the same with the sign changed.
// Each exchange is a pivot. False when some variable has no twin.
bool swap_in_twins(LpFinishWork& work, const LpTableau& t, const LpSnapshot& s, int* basis,
                   int& tableau_number)
{
    int twins[MAX_LP_ROWS + 1];
    for (int k = 1; k <= work.m; ++k) {
        twins[k] = 0;
        if (work.x[k] >= -FEASIBLE_TOLERANCE * value_scale_of_row(work, k)) continue;
        twins[k] = twin_column(work, s, basis[k]);
        if (twins[k] == 0) return false;
    }
    for (int k = 1; k <= work.m; ++k) {
        if (twins[k] == 0) continue;
        basis[k] = twins[k];
        write_progress_line(work, t, tableau_number);
    }
    return true;
}

Real scaled_entry(const LpFinishWork& work, const LpTableau& t, int k, int j)
{
    const Real size = work.column.size[j];
    return size > 0 ? t.rows[k][j] * work.column.size[t.basis[k]] / size : 0.0;
}

// One Gauss-Jordan step on row r and column c (no cleaning).
void finish_pivot(LpFinishWork& work, LpTableau& t, int r, int c)
{
    const int m = work.m;
    const int n = work.n;
    Real* pivot_row = t.rows[r];
    const Real pivot = pivot_row[c];
    for (int j = 1; j <= n; ++j) {
        if (j != c) pivot_row[j] /= pivot;
    }
    t.rhs[r] /= pivot;
    pivot_row[c] = 1;
    for (int i = 1; i <= m; ++i) {
        if (i == r) continue;
        Real* row = t.rows[i];
        const Real f = row[c];
        if (f == 0) continue;
        for (int j = 1; j <= n; ++j) row[j] -= f * pivot_row[j];
        row[c] = 0;
        t.rhs[i] -= f * t.rhs[r];
    }
    const Real f = t.criteria[c];
    for (int j = 1; j <= n; ++j) t.criteria[j] -= f * pivot_row[j];
    t.criteria[c] = 0;
    work.is_basic[t.basis[r]] = false;
    work.is_basic[c] = true;
    t.basis[r] = c;
    for (int k = 1; k <= m; ++k) {
        const Real scale = work.column.value_scale[t.basis[k]];
        if (t.rhs[k] < 0 && t.rhs[k] >= -FEASIBLE_TOLERANCE * scale) t.rhs[k] = 0;
        if (std::fabs(t.rhs[k]) <= ZERO_TOLERANCE * scale) t.rhs[k] = 0;
    }
}

int choose_entering(const LpFinishWork& work, const LpTableau& t, bool bland)
{
    int best = 0;
    for (int j = 1; j <= work.n; ++j) {
        if (!improving(work, j, t.criteria[j])) continue;
        if (bland) return j;
        if (best == 0 || t.criteria[j] > t.criteria[best]) best = j;
    }
    return best;
}

// Entries of a column against its largest one that are more than rounding
// (the conditioned form raises it to its precision).
constexpr Real RELATIVE_LEAVING_TOLERANCE = 16 * 2.220446049250313e-16;

// The leaving row for column c; 0 when no row limits it. `ratio` gets the step.
int choose_leaving(const LpFinishWork& work, const LpTableau& t, int c, bool bland, Real& ratio)
{
    Real smallest = 0;
    bool found = false;
    for (int k = 1; k <= work.m; ++k) {
        if (!(scaled_entry(work, t, k, c) > work.pivot_tolerance)) continue;
        const Real q = std::fmax(t.rhs[k], 0.0) / t.rows[k][c];
        if (!found || q < smallest) smallest = q;
        found = true;
    }
    Real tolerance = work.pivot_tolerance;
    if (!found && work.relative_leaving) {
        // A direction the data hold exactly but small beside the column's
        // size: entries against the column's largest one.
        Real largest = 0;
        for (int k = 1; k <= work.m; ++k) largest = std::fmax(largest, std::fabs(t.rows[k][c]));
        tolerance = std::fmax(work.conditioned.precision, RELATIVE_LEAVING_TOLERANCE) * largest;
        for (int k = 1; k <= work.m; ++k) {
            if (!(t.rows[k][c] > tolerance)) continue;
            const Real q = std::fmax(t.rhs[k], 0.0) / t.rows[k][c];
            if (!found || q < smallest) smallest = q;
            found = true;
        }
        if (!found) return 0;
        const Real limit = smallest + RATIO_TIE_TOLERANCE * smallest;
        int chosen = 0;
        for (int k = 1; k <= work.m; ++k) {
            if (!(t.rows[k][c] > tolerance)) continue;
            const Real q = std::fmax(t.rhs[k], 0.0) / t.rows[k][c];
            if (q > limit) continue;
            if (chosen == 0 || (bland ? t.basis[k] < t.basis[chosen] : t.rows[k][c] > t.rows[chosen][c])) chosen = k;
        }
        ratio = smallest;
        return chosen;
    }
    if (!found) return 0;
    const Real limit = smallest + RATIO_TIE_TOLERANCE * smallest;
    int chosen = 0;
    for (int k = 1; k <= work.m; ++k) {
        if (!(scaled_entry(work, t, k, c) > work.pivot_tolerance)) continue;
        const Real q = std::fmax(t.rhs[k], 0.0) / t.rows[k][c];
        if (q > limit) continue;
        if (chosen == 0) {
            chosen = k;
        } else if (bland ? t.basis[k] < t.basis[chosen]
                         : scaled_entry(work, t, k, c) > scaled_entry(work, t, chosen, c)) {
            chosen = k;
        }
    }
    ratio = smallest;
    return chosen;
}

enum class FinishEnd { Optimal, Unbounded, Lost, Exhausted };

// Pivots on from the fresh tableau of the current basis until a fresh check
// confirms the basis optimal.
FinishEnd run_finish(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, int& tableau_number)
{
    const long pivot_limit = (long)LP_GUARD_PIVOTS_PER_SIZE * (work.m + work.n);
    long pivots = 0;
    int since_refresh = 0;
    int degenerate_run = 0;
    int fresh_rounds = 0;
    bool bland = false;
    for (;;) {
        const int entering = choose_entering(work, t, bland);
        if (entering == 0) {
            if (!factorise(work, s, t.basis)) return FinishEnd::Lost;
            compute_fresh_values(work, s, t.objective);
            const bool optimal = fresh_feasible(work) && fresh_optimal(work);
            write_fresh_tableau(work, t, s, optimal);
            since_refresh = 0;
            if (optimal) return FinishEnd::Optimal;
            if (!fresh_feasible(work)) return FinishEnd::Lost;
            if (++fresh_rounds > MAX_FRESH_ROUNDS) return FinishEnd::Exhausted;
            continue;
        }
        Real ratio = 0;
        const int leaving = choose_leaving(work, t, entering, bland, ratio);
        if (leaving == 0) {
            if (since_refresh == 0) return FinishEnd::Unbounded;
            if (!refresh(work, t, s, t.basis)) return FinishEnd::Lost;
            since_refresh = 0;
            continue;
        }
        if (++pivots > pivot_limit) return FinishEnd::Exhausted;
        finish_pivot(work, t, leaving, entering);
        write_progress_line(work, t, tableau_number);
        if (ratio > 0) {
            degenerate_run = 0;
            bland = false;
        } else if (++degenerate_run >= DEGENERATE_RUN_LIMIT) {
            bland = true;
        }
        if (++since_refresh >= REFRESH_INTERVAL) {
            if (!refresh(work, t, s, t.basis)) return FinishEnd::Lost;
            since_refresh = 0;
            if (!fresh_feasible(work)) return FinishEnd::Lost;
        }
    }
}


// ---- the well-conditioned form of a LAD task ---------------------------------------
//
// A LAD task whose explaining variables are large beside their spread (years,
// identifiers, populations) has nearly parallel coefficient columns: its basis
// matrices are so ill-conditioned that no tolerance can tell a small pivot from
// rounding. The same fit is the solution of the task on centred and scaled
// data, y' = (y - cy) / sy and x' = (x - cj) / sj, whose coefficients map back
// exactly (b = b' sy / sj, a = cy + sy a' - sum b cj) and whose observations on
// the fit are the same. That task is solved from its starting basis, and its
// basis, mapped to the columns of the original task, gives the final tableau.

// The shape of a LAD task: columns 1..e hold the coefficient pairs (a column
// and its negation), then a positive and a negative deviation column per row;
// every row carries its sign s = +-1 in the first column and the deviations.
struct LadShape {
    int coefficient_columns = 0;  // e
    Real sign[MAX_LP_ROWS + 1] = {};
};

bool lad_shape(const LpTableau& t, const LpSnapshot& s, LadShape& shape)
{
    const int m = t.row_count;
    const int e = t.column_count - 2 * m;
    if (t.level_count != 1 || e < 2 || e % 2 != 0) return false;
    if (m < 1 || m > MAX_LP_ROWS || t.column_count > MAX_LP_COLUMNS || s.row_count != m ||
        s.column_count != t.column_count) {
        return false;
    }
    for (int j = 1; j <= t.column_count; ++j) {
        if (t.objective[j] != (j <= e ? 0.0 : -1.0)) return false;
    }
    for (int i = 1; i <= m; ++i) {
        const Real* a = s.rows[i];
        const Real sign = a[1];
        if (sign != 1 && sign != -1) return false;
        for (int j = 1; j <= e; j += 2) {
            if (a[j + 1] != -a[j]) return false;
        }
        for (int r = 1; r <= m; ++r) {
            if (a[e + r] != (r == i ? sign : 0.0) || a[e + m + r] != (r == i ? -sign : 0.0)) return false;
        }
        shape.sign[i] = sign;
    }
    shape.coefficient_columns = e;
    return true;
}


// A generous multiple of the rounding of a stored value (2^-52 of it).
constexpr Real DATA_ROUNDING = 64 * 2.220446049250313e-16;
// Data whose centres lie within this many scales of their origin are near it.
constexpr Real NEAR_ORIGIN = 10;

// Surveys the conditioned task and raises the tolerances to its precision.
void use_conditioned_task(LpFinishWork& work, const LpSnapshot& cs)
{
    survey_columns(work, cs);
    work.pivot_tolerance = larger(PIVOT_TOLERANCE, work.conditioned.precision);
    work.singular_tolerance = larger(SINGULAR_TOLERANCE, work.conditioned.precision);
}

Real median_of(Real* values, int count)
{
    std::sort(values + 1, values + count + 1);
    const int h = count / 2;
    return count % 2 != 0 ? values[h + 1] : (values[h] + values[h + 1]) / 2;
}

// Centre and scale of the values: their median, and the largest distance from
// it (1 for constant values).
void centre_and_scale(const Real* values, int count, Wide& centre, Wide& scale)
{
    Real sorted[MAX_LP_ROWS + 1];
    for (int i = 1; i <= count; ++i) sorted[i] = values[i];
    centre = median_of(sorted, count);
    Wide largest = 0;
    for (int i = 1; i <= count; ++i) {
        const Wide distance = std::fabs((Wide)values[i] - centre);
        if (distance > largest) largest = distance;
    }
    scale = largest > 0 ? largest : 1;
}

// The centres and scales of the map, and the precision of the conditioned
// data. Returns how far the data lie from their origin: the largest
// |centre| / scale of y and the explaining variables.
Real measure_conditioned_map(LpFinishWork& work, const LpSnapshot& s, const LadShape& shape)
{
    LpConditionedTask& c = work.conditioned;
    const int m = s.row_count;
    const int e = shape.coefficient_columns;
    Real values[MAX_LP_ROWS + 1] = {};
    for (int i = 1; i <= m; ++i) values[i] = shape.sign[i] * s.rhs[i];
    centre_and_scale(values, m, c.y_centre, c.y_scale);
    c.centre[0] = 0;
    c.scale[0] = 1;
    c.precision = 0;
    for (int pair = 1; 2 * pair < e; ++pair) {
        Real largest = 0;
        for (int i = 1; i <= m; ++i) {
            values[i] = shape.sign[i] * s.rows[i][2 * pair + 1];
            largest = larger(largest, std::fabs(values[i]));
        }
        centre_and_scale(values, m, c.centre[pair], c.scale[pair]);
        c.precision = larger(c.precision, (Real)(DATA_ROUNDING * largest / c.scale[pair]));
    }
    Real distance = (Real)(std::fabs(c.y_centre) / c.y_scale);
    for (int pair = 1; 2 * pair < e; ++pair) {
        distance = larger(distance, (Real)(std::fabs(c.centre[pair]) / c.scale[pair]));
    }
    return distance;
}

// Builds the conditioned task of the LAD task s (its map measured) in the
// layout of s: the same columns, each row signed so that its right-hand side
// is not negative, and the starting basis of its deviation columns.
void build_conditioned_task(LpFinishWork& work, const LpSnapshot& s, const LadShape& shape,
                            LpTableau& ct, LpSnapshot& cs)
{
    LpConditionedTask& c = work.conditioned;
    const int m = s.row_count;
    const int n = s.column_count;
    const int e = shape.coefficient_columns;
    for (int i = 1; i <= m; ++i) {
        Real* a = c.start_rows[i];
        for (int j = 0; j < LP_ROW_STRIDE; ++j) a[j] = 0;
        const Wide y = ((Wide)shape.sign[i] * s.rhs[i] - c.y_centre) / c.y_scale;
        const Real sign = y < 0 ? -1.0 : 1.0;
        for (int pair = 0; 2 * pair < e; ++pair) {
            const Real x = pair == 0 ? 1.0
                                     : (Real)(((Wide)shape.sign[i] * s.rows[i][2 * pair + 1] -
                                               c.centre[pair]) / c.scale[pair]);
            a[2 * pair + 1] = x == 0 ? 0.0 : sign * x;
            a[2 * pair + 2] = x == 0 ? 0.0 : -sign * x;
        }
        a[e + i] = sign;
        a[e + m + i] = -sign;
        c.start_rhs[i] = (Real)(sign * y);
        c.start_basis[i] = sign > 0 ? e + i : e + m + i;
        c.start_row_refs[i] = a;
        c.row_refs[i] = c.rows[i];
    }
    for (int j = 0; j < LP_ROW_STRIDE; ++j) c.objective[j] = j >= 1 && j <= n && j > e ? -1.0 : 0.0;

    cs.rows = c.start_row_refs;
    cs.rhs = c.start_rhs;
    cs.basis = c.start_basis;
    cs.row_count = m;
    cs.column_count = n;
    cs.filled_rows = m;
    cs.filled_width = lp_row_width(n);

    ct.row_count = m;
    ct.column_count = n;
    ct.level_count = 1;
    ct.rows = c.row_refs;
    ct.rhs = c.rhs;
    ct.objective = c.objective;
    ct.criteria = c.criteria;
    ct.basis = c.basis;
    for (int i = 1; i <= m; ++i) ct.basis[i] = c.start_basis[i];
}

bool is_coefficient_column(int j, int e) { return j >= 1 && j <= e; }
int twin_of_coefficient_column(int j) { return j % 2 != 0 ? j + 1 : j - 1; }

// Turns every basic coefficient column of negative value into its twin (the
// row negated), so that the coefficients can move freely.
void free_coefficient_signs(LpFinishWork& work, LpTableau& t, int e)
{
    for (int k = 1; k <= work.m; ++k) {
        const int j = t.basis[k];
        if (!is_coefficient_column(j, e) || !(t.rhs[k] < 0)) continue;
        Real* row = t.rows[k];
        for (int col = 1; col <= work.n; ++col) row[col] = row[col] == 0 ? 0.0 : -row[col];
        t.rhs[k] = -t.rhs[k];
        const int twin = twin_of_coefficient_column(j);
        work.is_basic[j] = false;
        work.is_basic[twin] = true;
        t.basis[k] = twin;
    }
}

// At an optimum every coefficient pair left out of the basis has criteria of
// about 0; each enters, at no cost, in the direction some deviation limits,
// so that the basis passes through k + 1 observations. A pair that no
// deviation limits is a combination of the others (collinear) and stays out.
void enter_free_coefficients(LpFinishWork& work, LpTableau& t, int e, int& tableau_number)
{
    for (int j = 1; j < e; j += 2) {
        if (work.is_basic[j] || work.is_basic[j + 1]) continue;
        int best_row = 0;
        int best_column = 0;
        Real best_ratio = 0;
        for (int k = 1; k <= work.m; ++k) {
            if (is_coefficient_column(t.basis[k], e)) continue;
            const Real scaled = scaled_entry(work, t, k, j);
            if (!(std::fabs(scaled) > work.pivot_tolerance)) continue;
            const Real ratio = std::fmax(t.rhs[k], 0.0) / std::fabs(t.rows[k][j]);
            if (best_row == 0 || ratio < best_ratio) {
                best_row = k;
                best_column = scaled > 0 ? j : j + 1;
                best_ratio = ratio;
            }
        }
        if (best_row == 0) continue;
        // Moving in the direction of the row found, no other deviation may
        // pass zero first: take the smallest ratio among the rows limiting
        // that direction.
        for (int k = 1; k <= work.m; ++k) {
            if (is_coefficient_column(t.basis[k], e)) continue;
            if (!(scaled_entry(work, t, k, best_column) > work.pivot_tolerance)) continue;
            const Real ratio = std::fmax(t.rhs[k], 0.0) / t.rows[k][best_column];
            if (ratio < best_ratio) {
                best_row = k;
                best_ratio = ratio;
            }
        }
        finish_pivot(work, t, best_row, best_column);
        write_progress_line(work, t, tableau_number);
        free_coefficient_signs(work, t, e);
    }
}

// The final basis of t in the columns of the conditioned task (each
// coefficient by the half that makes its value positive), factorised with
// its fresh values. False when it is singular there.
bool factorise_in_conditioned_form(LpFinishWork& work, const LpTableau& t, const LpSnapshot& cs,
                                   int e, int* basis)
{
    for (int k = 1; k <= work.m; ++k) {
        const int j = t.basis[k];
        basis[k] = is_coefficient_column(j, e) && j % 2 == 0 ? j - 1 : j;
    }
    if (!factorise(work, cs, basis)) return false;
    compute_fresh_values(work, cs, work.conditioned.objective);
    bool turned = false;
    for (int k = 1; k <= work.m; ++k) {
        if (is_coefficient_column(basis[k], e) && work.x[k] < 0) {
            basis[k] = twin_of_coefficient_column(basis[k]);
            turned = true;
        }
    }
    if (!turned) return true;
    if (!factorise(work, cs, basis)) return false;
    compute_fresh_values(work, cs, work.conditioned.objective);
    return true;
}

enum class ConditionedEnd { NotLad, Confirmed, Solved, Failed };

// The body of finish_in_conditioned_form (whole_final: how the final
// tableau of s is written).
ConditionedEnd solve_conditioned(LpFinishWork& work, LpTableau& t, const LpSnapshot& s,
                                 LpTableau& ct, const LpSnapshot& cs, const LadShape& shape,
                                 int& tableau_number, bool trust_final_basis, bool whole_final)
{
    const int e = shape.coefficient_columns;
    const int m = s.row_count;

    int start[MAX_LP_ROWS + 1];
    bool started = false;
    if (factorise_in_conditioned_form(work, t, cs, e, start)) {
        if (fresh_feasible(work)) {
            if (fresh_optimal(work)) {
                survey_columns(work, s);
                return ConditionedEnd::Confirmed;
            }
            write_fresh_tableau(work, ct, cs, false);
            started = true;
        }
    } else if (trust_final_basis) {
        // Singular within the precision of the centred data: the basis
        // rests on directions below it (collinear variables told apart only
        // by their origins). The checks of the task as stated decide.
        survey_columns(work, s);
        return ConditionedEnd::Confirmed;
    }
    if (!started && (!refresh(work, ct, cs, cs.basis) || !fresh_feasible(work))) return ConditionedEnd::Failed;
    bool optimal = false;
    for (int round = 0; round < 3 && !optimal; ++round) {
        if (run_finish(work, ct, cs, tableau_number) != FinishEnd::Optimal) return ConditionedEnd::Failed;
        enter_free_coefficients(work, ct, e, tableau_number);
        if (!refresh(work, ct, cs, ct.basis)) return ConditionedEnd::Failed;
        optimal = fresh_feasible(work) && fresh_optimal(work);
    }
    if (!optimal) return ConditionedEnd::Failed;

    // The coefficients of the conditioned fit, mapped back.
    const LpConditionedTask& c = work.conditioned;
    Wide value[MAX_LP_COLUMNS / 2 + 1] = {};
    bool basic_pair[MAX_LP_COLUMNS / 2 + 1] = {};
    for (int k = 1; k <= m; ++k) {
        const int j = ct.basis[k];
        if (!is_coefficient_column(j, e)) continue;
        const int pair = (j - 1) / 2;
        basic_pair[pair] = true;
        value[pair] = j % 2 != 0 ? work.x[k] : -work.x[k];
    }
    if (!basic_pair[0]) return ConditionedEnd::Failed;
    Wide b[MAX_LP_COLUMNS / 2 + 1] = {};
    Wide a = c.y_centre + c.y_scale * value[0];
    for (int pair = 1; 2 * pair < e; ++pair) {
        b[pair] = value[pair] * c.y_scale / c.scale[pair];
        a -= b[pair] * c.centre[pair];
    }
    b[0] = a;

    // The same basis in the columns of s: each coefficient by the sign of its
    // value, the deviations as they are.
    int basis[MAX_LP_ROWS + 1];
    for (int k = 1; k <= m; ++k) {
        const int j = ct.basis[k];
        if (!is_coefficient_column(j, e)) {
            basis[k] = j;
            continue;
        }
        const int pair = (j - 1) / 2;
        basis[k] = b[pair] < 0 ? 2 * pair + 2 : 2 * pair + 1;
    }
    survey_columns(work, s);
    work.whole_tableau = whole_final;
    if (!factorise(work, s, basis, true)) return ConditionedEnd::Failed;
    compute_fresh_values(work, s, t.objective);

    // The basic values from the mapped fit: each coefficient's magnitude, and
    // each deviation's part of the residual y - a - sum b x of its row.
    for (int k = 1; k <= m; ++k) {
        const int j = basis[k];
        if (is_coefficient_column(j, e)) {
            work.x[k] = std::fabs(b[(j - 1) / 2]);
            continue;
        }
        const int row = j - e <= m ? j - e : j - e - m;
        const Real sign = shape.sign[row];
        Wide residual = (Wide)sign * s.rhs[row] - a;
        for (int pair = 1; 2 * pair < e; ++pair) {
            residual -= b[pair] * ((Wide)sign * s.rows[row][2 * pair + 1]);
        }
        Wide deviation = j - e <= m ? residual : -residual;
        // A deviation of the wrong sign is rounding of an observation on the fit.
        if (deviation < 0) deviation = 0;
        work.x[k] = deviation;
    }
    write_fresh_tableau(work, t, s, true);
    return ConditionedEnd::Solved;
}

// Checks the final basis of the LAD task s in the task's conditioned form,
// where rounding cannot hide an improving column. When it is optimal there,
// t stays as it is. Otherwise the conditioned task is solved, from that basis
// when it is feasible there and else from the start, and the tableau of its
// optimal basis, mapped to the columns of s, is written over t. On failure t
// is unchanged. trust_final_basis: the checks of the task as stated accepted
// the basis.
ConditionedEnd finish_in_conditioned_form(LpFinishWork& work, LpTableau& t, const LpSnapshot& s,
                                          int& tableau_number, bool trust_final_basis)
{
    LadShape shape;
    if (!lad_shape(t, s, shape)) return ConditionedEnd::NotLad;
    work.m = t.row_count;
    work.n = t.column_count;
    // Data near their origin make the task as stated as well-conditioned as
    // its conditioned form: a basis its checks accepted stands.
    if (measure_conditioned_map(work, s, shape) <= NEAR_ORIGIN && trust_final_basis) {
        return ConditionedEnd::Confirmed;
    }
    LpTableau ct;
    LpSnapshot cs;
    build_conditioned_task(work, s, shape, ct, cs);
    use_conditioned_task(work, cs);
    // The conditioned tableaux are worked on whole.
    const bool whole_tableau = work.whole_tableau;
    work.whole_tableau = true;
    work.relative_leaving = true;
    const ConditionedEnd end = solve_conditioned(work, t, s, ct, cs, shape, tableau_number,
                                                 trust_final_basis, whole_tableau);
    work.relative_leaving = false;
    work.whole_tableau = whole_tableau;
    return end;
}

}  // namespace

// ---- the check and the finish -------------------------------------------------------------

namespace {

// A task the finish can take: one level, within the capacities, the snapshot of the same size.
bool finish_takes(const LpTableau& t, const LpSnapshot& s)
{
    return t.level_count == 1 && t.row_count >= 1 && t.row_count <= MAX_LP_ROWS &&
           t.column_count >= 1 && t.column_count <= MAX_LP_COLUMNS && s.row_count == t.row_count &&
           s.column_count == t.column_count;
}

// Pivots on to an optimal basis from `basis` (usable: factorised, fresh
// values computed and feasible), or from the starting basis when it is not.
int finish_from(LpFinishWork& work, LpTableau& t, const LpSnapshot& s, int* basis, bool usable,
                int& tableau_number, int specified_status)
{
    LpFinishOutcome outcome = LpFinishOutcome::Finished;
    if (!usable) {
        outcome = LpFinishOutcome::Restarted;
        for (int k = 1; k <= work.m; ++k) basis[k] = s.basis[k];
        if (!factorise(work, s, basis)) {
            work.report.outcome = LpFinishOutcome::GaveUp;
            return specified_status;
        }
        compute_fresh_values(work, s, t.objective);
        if (!fresh_feasible(work)) {
            work.report.outcome = LpFinishOutcome::GaveUp;
            return specified_status;
        }
    }
    write_fresh_tableau(work, t, s, false);
    FinishEnd end = run_finish(work, t, s, tableau_number);
    if (end == FinishEnd::Lost) {
        // The pivots drifted to a basis the fresh check cannot accept: go on
        // once more from the start.
        outcome = LpFinishOutcome::Restarted;
        for (int k = 1; k <= work.m; ++k) basis[k] = s.basis[k];
        if (!refresh(work, t, s, basis) || !fresh_feasible(work)) {
            work.report.outcome = LpFinishOutcome::GaveUp;
            return specified_status;
        }
        end = run_finish(work, t, s, tableau_number);
    }
    switch (end) {
    case FinishEnd::Unbounded:
        work.report.outcome = LpFinishOutcome::Unbounded;
        return LP_STATUS_UNBOUNDED;
    case FinishEnd::Lost:
        work.report.outcome = LpFinishOutcome::GaveUp;
        return LP_STATUS_OK;
    case FinishEnd::Exhausted:
        refresh(work, t, s, t.basis, true);
        break;
    case FinishEnd::Optimal:
        break;
    }
    work.report.outcome = outcome;
    return LP_STATUS_OK;
}

}  // namespace

namespace {

int check_and_finish(LpTableau& t, const LpSnapshot& s, int& tableau_number, int specified_status,
                     LpFinishWork& work)
{
    if (!finish_takes(t, s)) {
        work.report.outcome = LpFinishOutcome::GaveUp;
        return specified_status;
    }
    work.m = t.row_count;
    work.n = t.column_count;
    survey_columns(work, s);

    int basis[MAX_LP_ROWS + 1];
    for (int k = 1; k <= work.m; ++k) basis[k] = t.basis[k];
    bool usable = factorise(work, s, basis);
    if (usable) {
        compute_fresh_values(work, s, t.objective);
        if (fresh_feasible(work) && fresh_optimal(work)) {
            work.report.disagreement = tableau_disagreement(work, t, s);
            if (specified_status == LP_STATUS_OK && work.report.disagreement <= AGREEMENT_TOLERANCE) {
                work.report.outcome = LpFinishOutcome::Confirmed;
                return LP_STATUS_OK;
            }
            write_fresh_tableau(work, t, s, true);
            work.report.outcome = LpFinishOutcome::Refreshed;
            return LP_STATUS_OK;
        }
        if (!fresh_feasible(work)) {
            usable = swap_in_twins(work, t, s, basis, tableau_number) && factorise(work, s, basis);
            if (usable) {
                compute_fresh_values(work, s, t.objective);
                usable = fresh_feasible(work);
            }
        }
    }
    return finish_from(work, t, s, basis, usable, tableau_number, specified_status);
}

}  // namespace

int verify_and_finish_lp(LpTableau& t, const LpSnapshot& s, int& tableau_number,
                         int specified_status, const LpObserver& observer, LpFinishWork& work)
{
    work.report = LpFinishReport{};
    work.observer = observer;
    const int status = check_and_finish(t, s, tableau_number, specified_status, work);
    // A LAD task always has a fit, and the basis the checks above accept may
    // still be short of it where the task as stated is ill-conditioned: the
    // task's conditioned form confirms the basis or finds the fit.
    const bool accepted = status == LP_STATUS_OK && work.report.outcome != LpFinishOutcome::GaveUp;
    switch (finish_in_conditioned_form(work, t, s, tableau_number, accepted)) {
    case ConditionedEnd::NotLad:
    case ConditionedEnd::Failed:
        return status;
    case ConditionedEnd::Confirmed:
        if (accepted) return status;
        // An unbounded end or a basis given up on that is optimal after all:
        // its fresh tableau.
        if (!refresh(work, t, s, t.basis, true)) return status;
        break;
    case ConditionedEnd::Solved:
        break;
    }
    work.report.outcome = LpFinishOutcome::Conditioned;
    return LP_STATUS_OK;
}
