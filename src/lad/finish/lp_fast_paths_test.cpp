// The short cuts of the task build and of the final check against the plain
// computations they stand for, bit for bit: the deviation pairs a snapshot
// records, the facts of the starting columns and their twins, the fresh
// values and criteria, the disagreement of a tableau with them, the quick
// test of data near their origin, and the starting criteria of a built task.
// On tasks built from random data (zeros of both signs, negative values,
// variables with one nonzero value or none, repeated variables, values of
// very different sizes, missing values) and on tableaux that are nearly LAD
// tasks but not quite (an entry too many or too few among the deviations, a
// zero or a NaN where a deviation belongs, deviations that are not opposite,
// not +-1 or infinite, the -1 of a row basic, entries in the padding, no
// coefficient columns, rows beyond the task).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "lad/lad_test_support.h"
#include "lad/lad.h"
#include "lad/finish/lp_finish.h"
#include "lad/finish/lp_finish_parts.h"

namespace {

bool same_bits(Real a, Real b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The same bits, or both a NaN (whose payload the compiler's order of the
// operands of an addition may choose).
bool same_value(Real a, Real b) { return same_bits(a, b) || (a != a && b != b); }

// ---- the plain computations ------------------------------------------------------------

// The definition of the deviation pairs (see LpSnapshot), entry by entry.
bool plain_deviation_pairs(const LpSnapshot& s)
{
    const int m = s.row_count;
    const int n = s.column_count;
    const int e = n - 2 * m;
    if (m < 1 || m > MAX_LP_ROWS || n > MAX_LP_COLUMNS || e < 0) return false;
    for (int i = 1; i <= m; ++i) {
        const int basic = s.basis[i];
        if (basic != e + i && basic != e + m + i) return false;
        for (int j = e + 1; j < lp_row_width(n); ++j) {
            const Real a = s.rows[i][j];
            const bool own = j == e + i || j == e + m + i;
            if (own && a != (j == basic ? 1.0 : -1.0)) return false;
            if (!own && a != 0) return false;
        }
    }
    return true;
}

// The facts of every column from one pass over all the starting rows, and
// the twins, as the survey has always found them.
void plain_survey(const LpSnapshot& s, int m, int n, ColumnTable& c, Real& b_size)
{
    b_size = 0;
    for (int i = 1; i <= m; ++i) b_size = std::max(b_size, (Real)std::fabs(s.rhs[i]));
    b_size = b_size > 0 ? b_size : 1;
    for (int j = 1; j <= n; ++j) {
        Real count = 0, row_sum = 0, value_sum = 0, size = 0;
        for (int i = 1; i <= m; ++i) {
            const Real a = s.rows[i][j];
            const Real taken = a != 0 ? 1.0 : 0.0;
            count += taken;
            row_sum += taken * (Real)i;
            value_sum += a;
            size += std::fabs(a);
        }
        c.nonzeros[j] = (int)count;
        c.single_row[j] = c.nonzeros[j] == 1 ? (int)row_sum : 0;
        c.single_value[j] = c.nonzeros[j] == 1 ? value_sum : 0;
        c.size[j] = size;
        c.value_scale[j] = size > 0 ? b_size / size : b_size;
    }
    std::vector<std::vector<int>> singles(m + 1);
    for (int j = 1; j <= n; ++j) {
        c.twin[j] = 0;
        if (c.nonzeros[j] == 1) {
            std::vector<int>& kept = singles[c.single_row[j]];
            for (const int other : kept) {
                if (c.twin[other] == 0 && c.single_value[other] == -c.single_value[j]) {
                    c.twin[other] = j;
                    c.twin[j] = other;
                    break;
                }
            }
            if (kept.size() < 4) kept.push_back(j);
        } else if (c.nonzeros[j] > 1 && j > 1 && c.twin[j - 1] == 0 &&
                   c.nonzeros[j - 1] == c.nonzeros[j] && c.size[j - 1] == c.size[j]) {
            bool negated = true;
            for (int i = 1; i <= m && negated; ++i) negated = s.rows[i][j - 1] == -s.rows[i][j];
            if (negated) {
                c.twin[j - 1] = j;
                c.twin[j] = j - 1;
            }
        }
    }
}

// d = c - y A over every row with a dual that is not zero, in the order of
// the rows, with the magnitude of its terms; 0 for the basic columns.
void plain_criteria(const LpFinishWork& work, const LpSnapshot& s, const Real* objective,
                    std::vector<Real>& d, std::vector<Real>& terms)
{
    d.assign(work.n + 1, 0);
    terms.assign(work.n + 1, 0);
    for (int j = 1; j <= work.n; ++j) {
        d[j] = objective[j];
        terms[j] = std::fabs(objective[j]);
        for (int i = 1; i <= work.m; ++i) {
            const Real yi = (Real)work.y[i];
            if (yi == 0) continue;
            const Real term = yi * s.rows[i][j];
            d[j] -= term;
            terms[j] += std::fabs(term);
        }
    }
    for (int k = 1; k <= work.m; ++k) d[work.factor.basis[k]] = 0;
}

// x = B^-1 b by tableau row and y = B^-T c_B by data row, dividing by
// every singleton value.
void plain_solves(const LpFinishWork& work, const LpSnapshot& s, const Real* objective,
                  std::vector<LpWide>& x, std::vector<LpWide>& y)
{
    const BasisFactor& f = work.factor;
    const int p = f.dense_count;
    x.assign(work.m + 1, 0);
    y.assign(work.m + 1, 0);
    std::vector<LpWide> v(p + 1);
    for (int r = 1; r <= p; ++r) {
        LpWide sum = s.rhs[f.dense_data_row[r]];
        for (int col = 1; col < r; ++col) sum -= f.lu[r][col] * v[col];
        v[r] = sum;
    }
    for (int r = p; r >= 1; --r) {
        LpWide sum = v[r];
        for (int col = r + 1; col <= p; ++col) sum -= f.lu[r][col] * v[col];
        v[r] = sum / f.lu[r][r];
    }
    for (int q = 1; q <= p; ++q) x[f.dense_tableau_row[q]] = v[q];
    for (int k = 1; k <= f.m; ++k) {
        const int i = f.singleton_row[k];
        if (i == 0) continue;
        LpWide sum = s.rhs[i];
        for (int q = 1; q <= p; ++q)
            sum -= (LpWide)s.rows[i][f.basis[f.dense_tableau_row[q]]] * v[q];
        x[k] = sum / f.singleton_value[k];
    }
    for (int k = 1; k <= f.m; ++k) {
        const int i = f.singleton_row[k];
        if (i != 0) y[i] = (LpWide)objective[f.basis[k]] / f.singleton_value[k];
    }
    for (int q = 1; q <= p; ++q) {
        const int j = f.basis[f.dense_tableau_row[q]];
        LpWide sum = objective[j];
        for (int k = 1; k <= f.m; ++k) {
            const int i = f.singleton_row[k];
            if (i != 0) sum -= (LpWide)s.rows[i][j] * y[i];
        }
        v[q] = sum;
    }
    for (int q = 1; q <= p; ++q) {
        LpWide sum = v[q];
        for (int r = 1; r < q; ++r) sum -= f.lu[r][q] * v[r];
        v[q] = sum / f.lu[q][q];
    }
    for (int q = p; q >= 1; --q) {
        LpWide sum = v[q];
        for (int r = q + 1; r <= p; ++r) sum -= f.lu[r][q] * v[r];
        v[q] = sum;
    }
    for (int r = 1; r <= p; ++r) y[f.dense_data_row[r]] = v[r];
}

// The 80 bits of an extended value, or both a NaN.
bool same_wide(LpWide a, LpWide b) { return std::memcmp(&a, &b, 10) == 0 || (a != a && b != b); }

// Whether every variable's largest magnitude is at most 4.9 times its range,
// variable by variable.
bool plain_near_origin(const LpSnapshot& s, const LadShape& shape)
{
    for (int column = 0; 2 * column < shape.coefficient_columns; ++column) {
        Real lowest = 0;
        Real highest = 0;
        for (int i = 1; i <= s.row_count; ++i) {
            const Real v = shape.sign[i] * (column == 0 ? s.rhs[i] : s.rows[i][2 * column + 1]);
            if (i == 1 || v < lowest) lowest = v;
            if (i == 1 || v > highest) highest = v;
        }
        if (!(larger(std::fabs(lowest), std::fabs(highest)) <= 4.9 * (highest - lowest)))
            return false;
    }
    return true;
}

Real plain_share(LpWide difference, LpWide terms)
{
    const LpWide size = std::fabs(difference);
    if (size == 0) return 0;
    return terms > 0 ? (Real)(size / terms) : (Real)INFINITY;
}

void plain_raise(Real& worst, Real difference, Real terms)
{
    constexpr Real MARGIN = 1 - 1e-12;
    if (std::fabs(difference) < worst * terms * MARGIN) return;
    worst = larger(worst, plain_share(difference, terms));
}

// The disagreement of the tableau with the fresh values, row by row.
Real plain_disagreement(const LpFinishWork& work, const LpTableau& t, const LpSnapshot& s)
{
    const int m = work.m;
    const ColumnTable& c = work.column;
    Real worst = 0;
    std::vector<Real> residual(m + 1), terms(m + 1);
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
    for (int i = 1; i <= m; ++i) plain_raise(worst, residual[i], terms[i]);
    for (int j = 1; j <= work.n; ++j)
        plain_raise(worst, t.criteria[j] - work.d[j], work.d_terms[j]);
    for (int i = 1; i <= m; ++i) {
        Real w[2] = {0, 0};
        Real w_terms[2] = {std::fabs(t.rhs[i]), 0};
        for (int r = 1; r <= m; ++r) {
            const Real term = t.rows[i][s.basis[r]] * s.rhs[r];
            w[(r - 1) % 2] += term;
            w_terms[(r - 1) % 2] += std::fabs(term);
        }
        plain_raise(worst, (w[0] + w[1]) - t.rhs[i], w_terms[0] + w_terms[1]);
    }
    return worst;
}

// ---- random tasks ----------------------------------------------------------------------

Real random_value(std::mt19937& rng)
{
    std::uniform_int_distribution<int> kind(0, 11);
    std::uniform_real_distribution<Real> value(-4, 4);
    switch (kind(rng)) {
    case 0:
    case 1: return 0.0;
    case 2: return -0.0;
    case 3: return 1.0;
    case 4: return -1.0;
    case 5: return value(rng) * 1e-9;
    case 6: return value(rng) * 1e7;
    default: return value(rng);
    }
}

// Data of k explaining variables and a dependent one over `count`
// observations, some missing; now and then a variable with one nonzero value
// or none, or a copy of another.
void random_observations(std::mt19937& rng, DataMatrix& data, int k, int count)
{
    std::uniform_int_distribution<int> one_in(0, 7);
    data.variable_count = k + 1;
    data.observation_count = count;
    for (int v = 1; v <= k + 1; ++v) {
        const int kind = one_in(rng);
        std::uniform_int_distribution<int> any(1, count);
        const int only = any(rng);
        for (int o = 1; o <= count; ++o) {
            Real x = random_value(rng);
            if (kind == 0) x = o == only ? (x == 0 ? 2.5 : x) : 0.0;
            if (kind == 1) x = 0;
            if (kind == 2 && v > 1) x = -data_value(data, v - 1, o);
            if (kind == 3 && v > 1) x = data_value(data, v - 1, o);
            data_value(data, v, o) = x;
            data_missing(data, v, o) = one_in(rng) == 0 && one_in(rng) == 0;
        }
    }
}

void set_random_model(lad_test::Engine& e, int k)
{
    ModelSpec& model = e.model();
    for (int v = 1; v <= MAX_VARIABLES; ++v) model.used_variables[v] = -1;
    for (int j = 1; j <= k + 1; ++j) model.used_variables[j] = j;
    model.explaining_count = k;
    model.dependent_index = k + 1;
    mark_incomplete_observations(e.data, model);
    count_complete_observations(e.data, model);
}

// A task of m rows and n columns shaped as a LAD task (its last 2m columns
// the deviation pairs, the rows' signs random), then spoilt in one of several
// ways; its starting basis is random or the deviations of the rows.
void random_near_lad_tableau(std::mt19937& rng, LpTableau& t, int variant)
{
    std::uniform_int_distribution<int> rows_of(1, 30);
    const int m = rows_of(rng);
    std::uniform_int_distribution<int> coefficients_of(0, 12);
    const int e = variant == 6 ? 0 : coefficients_of(rng);
    const int n = std::min(e + 2 * m, MAX_LP_COLUMNS);
    lad_test::shape(t, m, n);
    if (variant == 7) {
        t.filled_rows = MAX_LP_ROWS;
        t.filled_width = LP_ROW_STRIDE;
    }
    std::uniform_int_distribution<int> any_row(1, m);
    std::uniform_int_distribution<int> any_column(1, n);
    std::uniform_int_distribution<int> coin(0, 1);
    for (int i = 1; i <= m; ++i) {
        for (int j = 1; j <= e; ++j) t.rows[i][j] = random_value(rng);
        const Real sign = coin(rng) == 0 ? 1.0 : -1.0;
        t.rows[i][e + i] = sign;
        t.rows[i][e + m + i] = -sign;
        t.rhs[i] = random_value(rng);
        t.basis[i] = sign > 0 ? e + i : e + m + i;
        t.objective[e + i] = t.objective[e + m + i] = -1;
    }
    const int i = any_row(rng);
    switch (variant) {
    case 0: break;  // a LAD task as it is
    case 1: t.rows[i][e + 1 + any_row(rng) % (2 * m)] += 3; break;  // one entry too many
    case 2: t.rows[i][e + i] = coin(rng) == 0 ? 0.0 : -0.0; break;  // a deviation missing
    case 3: t.rows[i][e + m + i] = std::numeric_limits<Real>::quiet_NaN(); break;
    case 4: t.rows[i][e + m + i] = coin(rng) == 0 ? t.rows[i][e + i] : 2.0; break;
    case 14: t.basis[i] = t.basis[i] == e + i ? e + m + i : e + i; break;  // the -1 basic
    case 15:
        // Opposite deviations other than +-1.
        t.rows[i][e + i] *= 2;
        t.rows[i][e + m + i] *= 2;
        break;
    case 5:
        if (lp_row_width(n) > n + 1) t.rows[i][n + 1] = 1;  // an entry in the padding
        break;
    case 8: t.rows[i][e + 1 + any_row(rng) % (2 * m)] = -0.0; break;  // a zero of the other sign
    case 13:
        // Infinite deviations: a dual of zero, and products of infinities and zeros.
        t.rows[i][e + i] = std::numeric_limits<Real>::infinity();
        t.rows[i][e + m + i] = -std::numeric_limits<Real>::infinity();
        break;
    case 9:
        // Singleton coefficient columns in one row, more than the twin search keeps.
        for (int j = 1; j <= e; ++j) {
            for (int r = 1; r <= m; ++r) t.rows[r][j] = r == i ? (j % 2 == 0 ? 1.0 : -1.0) : 0.0;
        }
        break;
    case 10:
        for (int k = 1; k <= m; ++k) t.basis[k] = any_column(rng);
        break;
    case 11:
        t.objective[e + i] = coin(rng) == 0 ? 0.0 : std::numeric_limits<Real>::quiet_NaN();
        break;
    default: break;
    }
    for (int j = 1; j <= e; ++j) t.objective[j] = random_value(rng);
    if (variant == 12) {
        // Coefficient columns of one entry each, of objective zero.
        for (int j = 1; j <= e; ++j) {
            const int row = any_row(rng);
            for (int r = 1; r <= m; ++r) t.rows[r][j] = r == row ? 1.5 + j : 0.0;
            t.objective[j] = 0;
        }
    }
}

// A basis of the task: p coefficient columns (mostly one of each pair) and a
// deviation of each other row, in a random order.
std::vector<int> random_basis(std::mt19937& rng, int m, int n)
{
    const int e = n - 2 * m;
    std::uniform_int_distribution<int> coin(0, 1);
    std::vector<int> coefficient_columns, rows;
    const bool pairs = std::uniform_int_distribution<int>(0, 4)(rng) != 0;
    for (int j = 1; j <= e; ++j) {
        if (!pairs || j % 2 == 1)
            coefficient_columns.push_back(j + (pairs && j < e ? coin(rng) : 0));
    }
    for (int i = 1; i <= m; ++i) rows.push_back(i);
    std::shuffle(coefficient_columns.begin(), coefficient_columns.end(), rng);
    std::shuffle(rows.begin(), rows.end(), rng);
    const int most = std::min((int)coefficient_columns.size(), m);
    const int p = std::uniform_int_distribution<int>(0, most)(rng);
    std::vector<int> columns;
    for (int q = 0; q < p; ++q) columns.push_back(coefficient_columns[q]);
    for (int q = 0; q < m - p; ++q) columns.push_back(e + rows[q] + (coin(rng) == 0 ? 0 : m));
    std::shuffle(columns.begin(), columns.end(), rng);
    std::vector<int> basis(m + 1, 0);
    for (int k = 1; k <= m; ++k) basis[k] = columns[k - 1];
    return basis;
}

int kind_of_basis(std::mt19937& rng) { return std::uniform_int_distribution<int>(0, 1)(rng); }

// ---- the checks ------------------------------------------------------------------------

struct Counts {
    int pairs = 0;            // snapshots with the deviation pairs
    int no_pairs = 0;         // ... without
    int priced = 0;           // fresh values compared
    int priced_by_entry = 0;  // ... where the deviations' criteria follow from their entry
    int disagreeing = 0;      // disagreements above zero compared
};

// The survey, the fresh criteria and the disagreement of the snapshot s of t
// against the plain computations; the starting basis and objective are t's.
void check_snapshot(std::mt19937& rng, LpFinishWork& work, LpTableau& t, const LpSnapshot& s,
                    Counts& counts, int trial)
{
    ASSERT_EQ(s.deviation_pairs, plain_deviation_pairs(s)) << "trial " << trial;
    LadShape shape;
    if (lad_layout(t, s, shape)) {
        ASSERT_EQ(plainly_near_origin(s, shape), plain_near_origin(s, shape)) << "trial " << trial;
    }
    (s.deviation_pairs ? counts.pairs : counts.no_pairs)++;
    const int m = s.row_count;
    const int n = s.column_count;
    work.m = m;
    work.n = n;
    survey_columns(work, s);
    ColumnTable plain;
    Real b_size = 0;
    plain_survey(s, m, n, plain, b_size);
    ASSERT_TRUE(same_bits(work.b_size, b_size)) << "trial " << trial;
    const ColumnTable& c = work.column;
    for (int j = 1; j <= n; ++j) {
        ASSERT_EQ(c.nonzeros[j], plain.nonzeros[j]) << "trial " << trial << " column " << j;
        ASSERT_EQ(c.single_row[j], plain.single_row[j]) << "trial " << trial << " column " << j;
        ASSERT_TRUE(same_value(c.single_value[j], plain.single_value[j])) << "trial " << trial;
        ASSERT_TRUE(same_value(c.size[j], plain.size[j])) << "trial " << trial << " column " << j;
        ASSERT_TRUE(same_value(c.value_scale[j], plain.value_scale[j])) << "trial " << trial;
        ASSERT_EQ(c.twin[j], plain.twin[j]) << "trial " << trial << " column " << j;
    }
    if (n <= 2 * m) return;

    // The fresh values of a random basis: its criteria, then the tableau's
    // disagreement with them (its values and criteria near the fresh ones,
    // some equal, its inverse columns random).
    std::vector<int> basis = random_basis(rng, m, n);
    // A coefficient column with one entry and an objective of zero in the
    // basis for its row gives that row a dual of zero.
    for (int j = 1; j <= n - 2 * m; ++j) {
        if (c.nonzeros[j] != 1 || t.objective[j] != 0 || kind_of_basis(rng) != 0) continue;
        for (int k = 1; k <= m; ++k) {
            const int other = basis[k];
            if (other > n - 2 * m && (other - (n - 2 * m) - 1) % m + 1 == c.single_row[j]) {
                basis[k] = j;
            }
        }
        break;
    }
    if (factorise(work, s, basis.data())) {
        compute_fresh_values(work, s, t.objective);
        std::vector<LpWide> x, y;
        plain_solves(work, s, t.objective, x, y);
        for (int k = 1; k <= m; ++k) {
            ASSERT_TRUE(same_wide(work.x[k], x[k])) << "trial " << trial << " row " << k;
            ASSERT_TRUE(same_wide(work.y[k], y[k])) << "trial " << trial << " row " << k;
        }
        std::vector<Real> d, terms;
        plain_criteria(work, s, t.objective, d, terms);
        for (int j = 1; j <= n; ++j) {
            ASSERT_TRUE(same_value(work.d[j], d[j])) << "trial " << trial << " column " << j;
            ASSERT_TRUE(same_value(work.d_terms[j], terms[j])) << "trial " << trial;
        }
        ++counts.priced;
        bool by_entry = s.deviation_pairs;
        for (int i = 1; i <= m; ++i) by_entry = by_entry && std::isfinite((Real)work.y[i]);
        for (int j = n - 2 * m + 1; j <= n; ++j) {
            by_entry = by_entry && t.objective[j] != 0 && t.objective[j] == t.objective[j];
        }
        if (by_entry) ++counts.priced_by_entry;
    } else {
        for (int j = 1; j <= n; ++j) {
            work.d[j] = random_value(rng);
            work.d_terms[j] = std::fabs(random_value(rng));
        }
    }
    std::uniform_int_distribution<int> kind(0, 3);
    for (int k = 1; k <= m; ++k) {
        t.basis[k] = basis[k];
        t.rhs[k] = kind(rng) == 0 ? 0.0 : (Real)work.x[k] * (1 + 1e-13 * kind(rng));
    }
    for (int j = 1; j <= n; ++j) {
        const int how = kind(rng);
        t.criteria[j] = how == 0 ? work.d[j] : how == 1 ? random_value(rng) : work.d[j] + 1e-15;
    }
    for (int i = 1; i <= m; ++i) {
        for (int r = 1; r <= m; ++r)
            t.rows[i][s.basis[r]] = kind(rng) == 0 ? 0.0 : random_value(rng);
    }
    const Real fast = tableau_disagreement(work, t, s);
    ASSERT_TRUE(same_value(fast, plain_disagreement(work, t, s))) << "trial " << trial;
    if (fast > 0) ++counts.disagreeing;
}

}  // namespace

TEST(LpFastPaths, BuiltTasksAreTheirPlainComputationsBitForBit)
{
    lad_test::Engine e;
    ASSERT_TRUE(e.reserved);
    LpFinishWork& work = e.lad().finish->work;
    std::mt19937 rng(20270102);
    Counts counts;
    for (int trial = 0; trial < 400; ++trial) {
        const int k = std::uniform_int_distribution<int>(1, trial % 10 == 0 ? 19 : 5)(rng);
        const int count = std::uniform_int_distribution<int>(3, OBSERVATION_SLOTS - 1)(rng);
        random_observations(rng, e.data, k, count);
        set_random_model(e, k);
        LpTableau& t = e.tableau();
        if (build_lp_task(e.data, e.model(), t) != LpStatus::Ok) continue;
        // The starting criteria, column by column down the rows.
        for (int j = 0; j < lp_row_width(t.column_count); ++j) {
            Real criterion = t.objective[j];
            for (int i = 1; i <= t.row_count; ++i)
                criterion = criterion - t.rows[i][j] * t.objective[t.basis[i]];
            ASSERT_TRUE(same_bits(t.criteria[j], j == 0 ? 0.0 : criterion))
                << "trial " << trial << " column " << j;
        }
        LpSnapshot& s = e.lad().snapshot;
        take_lp_snapshot(t, s);
        // Every built task has its deviation pairs.
        ASSERT_TRUE(s.deviation_pairs) << "trial " << trial;
        check_snapshot(rng, work, t, s, counts, trial);
    }
    EXPECT_GT(counts.pairs, 300);
    EXPECT_GT(counts.priced_by_entry, 150);
    EXPECT_GT(counts.disagreeing, 200);
}

TEST(LpFastPaths, NearlyLadTasksAreTheirPlainComputationsBitForBit)
{
    lad_test::Engine e;
    ASSERT_TRUE(e.reserved);
    LpFinishWork& work = e.lad().finish->work;
    std::mt19937 rng(20270103);
    Counts counts;
    constexpr int VARIANTS = 16;
    for (int trial = 0; trial < 1600; ++trial) {
        LpTableau& t = e.tableau();
        random_near_lad_tableau(rng, t, trial % VARIANTS);
        LpSnapshot& s = e.lad().snapshot;
        take_lp_snapshot(t, s);
        check_snapshot(rng, work, t, s, counts, trial);
    }
    // Both kinds of snapshot were met, many times each.
    EXPECT_GT(counts.pairs, 300);
    EXPECT_GT(counts.no_pairs, 300);
    EXPECT_GT(counts.priced, 300);
}
