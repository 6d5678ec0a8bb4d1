// The factorisation of a basis, column by column, against the elimination it
// replaces (each pivot column eliminated from all later columns in turn), on
// random bases of random starting tableaux: singleton and dense columns, zeros
// of both signs, entries of very different sizes, repeated and singular rows.
// The factors, the row order and the verdict are the same bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "lad/finish/lp_finish_parts.h"

namespace {

// The reference elimination: the same selection of singleton and dense columns,
// then partial pivoting with each pivot column eliminated from all later ones.
bool reference_factorise(const LpFinishWork& work, BasisFactor& f, const LpSnapshot& s,
                         const int* basis, bool columns_in_order)
{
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
            f.lu[r][q] = s.rows[f.dense_data_row[r]][basis[f.dense_tableau_row[q]]];
        }
    }
    Real column_size[MAX_LP_ROWS + 1];
    for (int q = 1; q <= p; ++q) {
        Real size = 0;
        for (int r = 1; r <= p; ++r) size = std::max(size, (Real)std::fabs(f.lu[r][q]));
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

bool same_bits(Wide a, Wide b)
{
    // The 80 bits of the value; the padding of a long double is not compared.
    return std::memcmp(&a, &b, 10) == 0;
}

Real random_entry(std::mt19937& rng)
{
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<Real> value(-4, 4);
    switch (kind(rng)) {
    case 0: return 0.0;
    case 1: return -0.0;
    case 2: return 1.0;
    case 3: return -1.0;
    case 4: return value(rng) * 1e-9;
    case 5: return value(rng) * 1e7;
    default: return value(rng);
    }
}

// A starting tableau of m rows: singleton columns (one entry, as the deviation
// columns) and dense ones; some rows repeat another, and some columns are an
// exact multiple of another, so that singular bases occur too.
struct RandomTask {
    int m = 0;
    int n = 0;
    std::vector<std::vector<Real>> rows;
    std::vector<Real*> row_refs;
    std::vector<Real> rhs;
    LpSnapshot snapshot;
};

void make_task(std::mt19937& rng, RandomTask& task)
{
    std::uniform_int_distribution<int> rows_of(1, 40);
    const int m = rows_of(rng);
    std::uniform_int_distribution<int> dense_of(1, std::min(m + 3, 30));
    const int dense = dense_of(rng);
    const int n = std::min(dense + 2 * m, MAX_LP_COLUMNS);
    task.m = m;
    task.n = n;
    task.rows.assign(m + 1, std::vector<Real>(LP_ROW_STRIDE, 0.0));
    std::uniform_int_distribution<int> any_row(1, m);
    std::uniform_int_distribution<int> one_in(0, 9);
    for (int j = 1; j <= dense; ++j) {
        for (int i = 1; i <= m; ++i) task.rows[i][j] = random_entry(rng);
        if (j > 1 && one_in(rng) == 0) {
            for (int i = 1; i <= m; ++i) task.rows[i][j] = task.rows[i][j - 1] * 3;
        }
    }
    // The singleton of row i first, then more in random rows.
    for (int j = dense + 1; j <= n; ++j) {
        Real v = random_entry(rng);
        task.rows[j - dense <= m ? j - dense : any_row(rng)][j] = v == 0 ? 2.0 : v;
    }
    if (m > 1 && one_in(rng) == 0) task.rows[2] = task.rows[1];
    task.row_refs.assign(m + 1, nullptr);
    for (int i = 1; i <= m; ++i) task.row_refs[i] = task.rows[i].data();
    task.rhs.assign(m + 1, 0.0);
    for (int i = 1; i <= m; ++i) task.rhs[i] = random_entry(rng);
    task.snapshot.rows = task.row_refs.data();
    task.snapshot.rhs = task.rhs.data();
    task.snapshot.row_count = m;
    task.snapshot.column_count = n;
}

}  // namespace

TEST(LpFactorise, ColumnByColumnIsTheStatedEliminationBitForBit)
{
    std::mt19937 rng(20270101);
    auto area = std::make_unique<LpFinishArea>();
    LpFinishWork& work = area->work;
    int factorised = 0;
    int singular = 0;
    int largest_dense = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        RandomTask task;
        make_task(rng, task);
        work.m = task.m;
        work.n = task.n;
        survey_columns(work, task.snapshot);
        // A basis of m distinct columns: mostly p dense columns and the
        // singletons of m - p rows, in a random order; now and then any m columns.
        const int dense = task.n - 2 * task.m;
        std::vector<int> basis(task.m + 1, 0);
        std::vector<int> columns;
        if (trial % 5 == 0) {
            for (int j = 1; j <= task.n; ++j) columns.push_back(j);
            std::shuffle(columns.begin(), columns.end(), rng);
        } else {
            std::vector<int> dense_columns, rows;
            for (int j = 1; j <= dense; ++j) dense_columns.push_back(j);
            for (int i = 1; i <= task.m; ++i) rows.push_back(i);
            std::shuffle(dense_columns.begin(), dense_columns.end(), rng);
            std::shuffle(rows.begin(), rows.end(), rng);
            const int p = std::uniform_int_distribution<int>(0, std::min(dense, task.m))(rng);
            for (int q = 0; q < p; ++q) columns.push_back(dense_columns[q]);
            for (int i = 0; i < task.m - p; ++i) columns.push_back(dense + rows[i]);
            std::shuffle(columns.begin(), columns.end(), rng);
        }
        for (int k = 1; k <= task.m; ++k) basis[k] = columns[k - 1];
        const bool in_order = trial % 2 == 1;

        auto reference = std::make_unique<BasisFactor>();
        const bool reference_ok =
            reference_factorise(work, *reference, task.snapshot, basis.data(), in_order);
        const bool ok = factorise(work, task.snapshot, basis.data(), in_order);
        ASSERT_EQ(ok, reference_ok) << "trial " << trial;
        if (!ok) {
            ++singular;
            continue;
        }
        ++factorised;
        const BasisFactor& f = work.factor;
        const int p = f.dense_count;
        largest_dense = std::max(largest_dense, p);
        ASSERT_EQ(p, reference->dense_count) << "trial " << trial;
        for (int q = 1; q <= p; ++q) {
            ASSERT_EQ(f.dense_tableau_row[q], reference->dense_tableau_row[q]) << "trial " << trial;
            ASSERT_EQ(f.dense_data_row[q], reference->dense_data_row[q]) << "trial " << trial;
        }
        for (int k = 1; k <= task.m; ++k) {
            ASSERT_EQ(f.singleton_row[k], reference->singleton_row[k]) << "trial " << trial;
        }
        for (int r = 1; r <= p; ++r) {
            for (int q = 1; q <= p; ++q) {
                ASSERT_TRUE(same_bits(f.lu[r][q], reference->lu[r][q]))
                    << "trial " << trial << " entry " << r << ", " << q;
            }
        }
    }
    // Both verdicts, and dense blocks of many columns, were met.
    EXPECT_GT(factorised, 300);
    EXPECT_GT(singular, 300);
    EXPECT_GE(largest_dense, 20);
}
