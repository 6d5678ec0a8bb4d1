// The descent from fit to fit through observations: on random tasks (ties,
// repeated observations, collinear and zero columns) it reaches the least sum
// of absolute residuals that the best fit through k observations has, and it
// ends the tasks whose LP pivots lose their way in rounding with their exact
// optimum (tests/data/descent, the figures of scripts/exact/lad_optimum.py).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lad/finish/lp_finish_parts.h"
#include "lad/lad_test_support.h"

namespace {

using Long = long double;

struct Task {
    int n = 0;
    int p = 0;                         // coefficients, the intercept first
    std::vector<std::vector<Long>> x;  // [i][q], x[i][0] = 1
    std::vector<Long> y;
    std::vector<bool> independent;  // the columns the reference fits use
};

Long objective(const Task& t, const std::vector<Long>& b)
{
    Long sum = 0;
    for (int i = 0; i < t.n; ++i) {
        Long fit = 0;
        for (int q = 0; q < t.p; ++q) fit += t.x[i][q] * b[q];
        sum += std::fabs(t.y[i] - fit);
    }
    return sum;
}

// The least objective over the fits through every set of as many
// observations as there are independent columns.
Long least_objective(const Task& t)
{
    std::vector<int> columns;
    for (int q = 0; q < t.p; ++q) {
        if (t.independent[q]) columns.push_back(q);
    }
    const int k = static_cast<int>(columns.size());
    std::vector<int> rows(k);
    for (int r = 0; r < k; ++r) rows[r] = r;
    Long best = INFINITY;
    for (;;) {
        std::vector<std::vector<Long>> a(k, std::vector<Long>(k + 1));
        for (int r = 0; r < k; ++r) {
            for (int c = 0; c < k; ++c) a[r][c] = t.x[rows[r]][columns[c]];
            a[r][k] = t.y[rows[r]];
        }
        bool regular = true;
        for (int c = 0; c < k && regular; ++c) {
            int pivot = c;
            for (int r = c + 1; r < k; ++r) {
                if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
            }
            regular = std::fabs(a[pivot][c]) > 1e-12L;
            if (!regular) break;
            std::swap(a[c], a[pivot]);
            for (int r = 0; r < k; ++r) {
                if (r == c) continue;
                const Long f = a[r][c] / a[c][c];
                for (int j = c; j <= k; ++j) a[r][j] -= f * a[c][j];
            }
        }
        if (regular) {
            std::vector<Long> b(t.p, 0);
            for (int c = 0; c < k; ++c) b[columns[c]] = a[c][k] / a[c][c];
            best = std::fmin(best, objective(t, b));
        }
        int r = k - 1;
        while (r >= 0 && rows[r] == t.n - k + r) --r;
        if (r < 0) break;
        ++rows[r];
        for (int s = r + 1; s < k; ++s) rows[s] = rows[s - 1] + 1;
    }
    return best;
}

// A small task drawn from a few values, so that ties and observations on a
// common line are frequent; now and then a column repeats the one before,
// is a multiple of it, or is all zeros.
Task random_task(std::mt19937_64& random)
{
    Task t;
    t.n = 3 + static_cast<int>(random() % 10);
    t.p = 2 + static_cast<int>(random() % 3);
    if (t.n < t.p + 1) t.n = t.p + 1;
    t.x.assign(t.n, std::vector<Long>(t.p, 0));
    t.y.assign(t.n, 0);
    t.independent.assign(t.p, true);
    std::vector<int> kind(t.p, 0);
    for (int q = 2; q < t.p; ++q) {
        const int draw = static_cast<int>(random() % 8);
        kind[q] = draw < 5 ? 0 : draw - 4;  // 1: a copy, 2: twice the one before, 3: zeros
        t.independent[q] = kind[q] == 0;
    }
    for (int i = 0; i < t.n; ++i) {
        t.x[i][0] = 1;
        for (int q = 1; q < t.p; ++q) {
            switch (kind[q]) {
            case 0: t.x[i][q] = static_cast<Long>(static_cast<int>(random() % 7) - 3); break;
            case 1: t.x[i][q] = t.x[i][q - 1]; break;
            case 2: t.x[i][q] = 2 * t.x[i][q - 1]; break;
            default: t.x[i][q] = 0; break;
            }
        }
        t.y[i] = static_cast<Long>(static_cast<int>(random() % 9) - 4) / 2;
    }
    // A column that is a combination of the ones before leaves the design
    // short of rank only where its values allow it; the reference then uses
    // the independent columns, which span the same fits.
    return t;
}

bool design_has_full_rank_in(const Task& t)
{
    // The independent columns must be independent in these values, or the
    // reference would miss fits: checked by elimination on all the rows.
    std::vector<std::vector<Long>> a;
    for (int i = 0; i < t.n; ++i) {
        std::vector<Long> row;
        for (int q = 0; q < t.p; ++q) {
            if (t.independent[q]) row.push_back(t.x[i][q]);
        }
        a.push_back(row);
    }
    const int k = static_cast<int>(a[0].size());
    int rank = 0;
    for (int c = 0; c < k; ++c) {
        int pivot = -1;
        for (int r = rank; r < t.n; ++r) {
            if (std::fabs(a[r][c]) > 1e-12L &&
                (pivot < 0 || std::fabs(a[r][c]) > std::fabs(a[pivot][c])))
                pivot = r;
        }
        if (pivot < 0) return false;
        std::swap(a[rank], a[pivot]);
        for (int r = 0; r < t.n; ++r) {
            if (r == rank) continue;
            const Long f = a[r][c] / a[rank][c];
            for (int j = c; j < k; ++j) a[r][j] -= f * a[rank][j];
        }
        ++rank;
    }
    return rank == k;
}

// The task as the descent's data, as they stand (no conditioning).
void load_descent(const Task& task, LpDescentWork& d)
{
    d.m = task.n;
    d.p = task.p;
    d.precision = 0;
    for (int i = 1; i <= task.n; ++i) {
        for (int q = 0; q < task.p; ++q) d.x[i][q] = task.x[i - 1][q];
        d.y[i] = task.y[i - 1];
    }
}

// Storage whose finish work area holds the descent's data.
struct DescentEngine {
    lad_test::Engine e;
    LpFinishWork& work() { return e.work.lad.finish->work; }
};

// The data text as the data, and the model Y on X1..Xk.
bool load_regression(lad_test::Engine& e, const std::string& text, int k)
{
    std::vector<std::string> explaining;
    for (int j = 1; j <= k; ++j) explaining.push_back("X" + std::to_string(j));
    return lad_test::load_data_text(text, e.data) && lad_test::set_model(e, "Y", explaining);
}

TEST(LadDescent, ReachesTheLeastSumOfAbsoluteResidualsOnRandomTasks)
{
    DescentEngine engine;
    ASSERT_TRUE(engine.e.reserved);
    LpFinishWork& work = engine.work();
    LpDescentWork& d = work.descent;
    LpTableau t;
    std::mt19937_64 random(20261224);
    int tasks = 0;
    int stepped = 0;
    for (int round = 0; round < 3000; ++round) {
        const Task task = random_task(random);
        if (!design_has_full_rank_in(task)) continue;
        ++tasks;
        load_descent(task, d);
        int tableau_number = 7;
        ASSERT_TRUE(descend_to_lad_fit(work, t, tableau_number));
        SCOPED_TRACE("round " + std::to_string(round));
        // One progress step per step, counting on.
        EXPECT_EQ(tableau_number, 7 + d.steps);
        stepped += d.steps > 0 ? 1 : 0;

        std::vector<Long> b(d.b, d.b + task.p);
        const Long least = least_objective(task);
        EXPECT_NEAR(static_cast<double>(objective(task, b)), static_cast<double>(least), 1e-12);
        EXPECT_NEAR(static_cast<double>(d.objective), static_cast<double>(least), 1e-12);
        // The columns left out are those that add nothing; the fit passes
        // through one observation per kept column, and every other
        // observation is counted on the side it lies.
        int kept = 0;
        for (int q = 0; q < task.p; ++q) kept += d.kept[q] ? 1 : 0;
        int independent = 0;
        for (int q = 0; q < task.p; ++q) independent += task.independent[q] ? 1 : 0;
        EXPECT_EQ(kept, independent);
        for (int c = 0; c < d.kept_count; ++c) EXPECT_EQ(d.residual[d.through[c]], 0);
        for (int i = 1; i <= task.n; ++i) {
            if (d.residual[i] != 0) {
                EXPECT_EQ(d.side[i], d.residual[i] > 0 ? 1 : -1) << "observation " << i;
            }
        }
    }
    EXPECT_GT(tasks, 1000);
    EXPECT_GT(stepped, tasks / 2);  // most tasks need steps beyond the first fit
}

// Many observations on the fit at once (a degenerate task): the steps that
// do not lower the objective end, and the fit is the best.
TEST(LadDescent, ObservationsOnOneLineDoNotMakeItGoRound)
{
    DescentEngine engine;
    ASSERT_TRUE(engine.e.reserved);
    LpFinishWork& work = engine.work();
    LpDescentWork& d = work.descent;
    LpTableau t;
    Task task;
    task.n = 40;
    task.p = 3;
    task.independent.assign(3, true);
    for (int i = 0; i < task.n; ++i) {
        const Long u = i % 5;
        const Long v = (i * 7) % 3;
        task.x.push_back({1, u, v});
        // Most observations lie on y = 1 + u - v; a few far off on both
        // sides, some of them where u is largest, where the first fit goes.
        const bool above = i % 9 == 0 || (i % 5 == 4 && i < 20);
        task.y.push_back(1 + u - v + (above ? 10 : i % 11 == 0 ? -6 : 0));
    }
    load_descent(task, d);
    int tableau_number = 0;
    ASSERT_TRUE(descend_to_lad_fit(work, t, tableau_number));
    EXPECT_GT(d.steps, 0);
    EXPECT_LT(d.steps, LP_GUARD_PIVOTS_PER_SIZE * (d.m + d.p));
    EXPECT_NEAR(static_cast<double>(d.objective), static_cast<double>(least_objective(task)),
                1e-12);
    EXPECT_NEAR(static_cast<double>(d.b[1]), 1.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(d.b[2]), -1.0, 1e-12);
}

// Full-size tasks (80 observations, 19 explaining variables, values of two
// decimals, so that ties occur): the descent, started from its own first
// fit, reaches the objective of the simplex and its finish.
TEST(LadDescent, FullSizeTasksReachTheSimplexObjective)
{
    std::mt19937_64 random(24122026);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int k = round == 0 ? 19 : 5 + 4 * round;
        std::string text;
        for (int j = 1; j <= k; ++j) text += "X" + std::to_string(j) + " ";
        text += "Y\n";
        for (int i = 0; i < 80; ++i) {
            int y = 0;
            for (int j = 1; j <= k; ++j) {
                const int v = static_cast<int>(random() % 2001) - 1000;
                y += (j % 3 - 1) * v;
                char value[16];
                std::snprintf(value, sizeof value, "%.2f ", v / 100.0);
                text += value;
            }
            y += static_cast<int>(random() % 4001) - 2000;
            text += std::to_string(y) + "\n";
        }
        lad_test::Engine e;
        ASSERT_TRUE(e.reserved);
        ASSERT_TRUE(load_regression(e, text, k));
        ASSERT_EQ(lad_test::run_regression(e), LpStatus::Ok);
        const Real simplex = e.result().sum_abs_residuals;

        LpFinishWork& work = e.work.lad.finish->work;
        LpDescentWork& d = work.descent;
        d.m = e.data.observation_count;
        d.p = k + 1;
        d.precision = 0;
        for (int i = 1; i <= d.m; ++i) {
            d.x[i][0] = 1;
            for (int j = 1; j <= k; ++j) d.x[i][j] = e.data.values[j * DATA_COLUMN_STRIDE + i];
            d.y[i] = e.data.values[(k + 1) * DATA_COLUMN_STRIDE + i];
        }
        LpTableau t;
        int tableau_number = 0;
        ASSERT_TRUE(descend_to_lad_fit(work, t, tableau_number));
        EXPECT_GT(d.steps, k);
        EXPECT_EQ(d.kept_count, k + 1);
        EXPECT_NEAR(static_cast<double>(d.objective), simplex, 1e-9 * simplex);
    }
}

// Tasks of up to 80 observations and 12 explaining variables whose columns
// mix magnitudes up to 12 powers of ten apart: every one has a fit, and the
// sum of absolute residuals reported is that of the coefficients reported.
TEST(LadDescent, LargeTasksOfMixedMagnitudesAlwaysHaveAFit)
{
    std::mt19937_64 random(7);
    int descended = 0;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int m = 10 + static_cast<int>(random() % 71);
        const int k = 1 + static_cast<int>(random() % 12);
        std::vector<int> magnitude(k + 2);
        for (int j = 1; j <= k + 1; ++j) magnitude[j] = static_cast<int>(random() % 13) - 6;
        std::string text;
        for (int j = 1; j <= k; ++j) text += "X" + std::to_string(j) + " ";
        text += "Y\n";
        for (int i = 0; i < m; ++i) {
            for (int j = 1; j <= k + 1; ++j) {
                const int v = random() % 5 == 0 ? 0 : static_cast<int>(random() % 50) - 25;
                const int power = std::min(6, random() % 6 == 0 ? magnitude[j] + 12 : magnitude[j]);
                char value[64];
                std::snprintf(value, sizeof value, "%.12f", v / 4.0 * std::pow(10.0, power));
                text += value;
                text += j <= k ? " " : "\n";
            }
        }
        lad_test::Engine e;
        ASSERT_TRUE(e.reserved);
        ASSERT_TRUE(load_regression(e, text, k));
        ASSERT_EQ(lad_test::run_regression(e), LpStatus::Ok);
        descended += e.work.lad.finish->work.descent.m != 0 ? 1 : 0;
        const LadResult& r = e.result();
        Long sum = 0;
        Long size = 0;
        for (int i = 1; i <= e.data.observation_count; ++i) {
            const Long y = e.data.values[(k + 1) * DATA_COLUMN_STRIDE + i];
            Long fit = r.intercept;
            size += std::fabs(y) + std::fabs((Long)r.intercept);
            for (int j = 1; j <= k; ++j) {
                const Long term =
                    (Long)r.coefficients[j] * e.data.values[j * DATA_COLUMN_STRIDE + i];
                fit += term;
                size += std::fabs(term);
            }
            sum += std::fabs(y - fit);
        }
        EXPECT_NEAR(static_cast<double>(sum), r.sum_abs_residuals,
                    static_cast<double>(1e-7L * size + 1e-30L));
    }
    EXPECT_GT(descended, 0);  // some of them come to the descent
}

std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Tasks whose columns mix values near 1E7 with values near 1E-6 (found by
// the simplex fuzzer; in mixed9 two columns differ only where a third is not
// zero, so that one of them adds nothing), and one whose rows differ by
// 3.5E-6 beside 2500:
// the pivots of the original task and of its conditioned form lose their
// way, and the descent gives the fit with the exact least sum.
TEST(LadDescent, TasksWhosePivotsLoseTheirWayHaveTheirExactOptimum)
{
    const std::string folder = std::string(KOVRAMEL_SOURCE_DIR) + "/tests/data/descent/";
    const char* const names[] = {"mixed1", "mixed2", "mixed3", "mixed4", "mixed5",
                                 "mixed6", "mixed7", "mixed8", "mixed9", "nearly_parallel"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string text = read_text(folder + name + ".dat");
        std::istringstream expected(read_text(folder + name + ".expected"));
        long double least = 0;
        ASSERT_TRUE(expected >> least);
        lad_test::Engine e;
        ASSERT_TRUE(e.reserved);
        ASSERT_TRUE(lad_test::load_data_text(text, e.data));
        ASSERT_TRUE(lad_test::set_model(e, "Y", {"X1", "X2", "X3"}));
        ASSERT_EQ(lad_test::run_regression(e), LpStatus::Ok);
        const LpFinishWork& work = e.work.lad.finish->work;
        EXPECT_EQ(work.report.outcome, LpFinishOutcome::Conditioned);
        // The mixed tasks end with the descent; the other one with its
        // conditioned pivots started again.
        if (std::string(name).rfind("mixed", 0) == 0) {
            EXPECT_EQ(work.descent.m, e.data.observation_count) << "no descent";
        }
        const LadResult& r = e.result();
        // The sum of the fit the results report, recomputed from the data.
        long double sum = 0;
        for (int i = 1; i <= e.data.observation_count; ++i) {
            long double fit = r.intercept;
            for (int j = 1; j <= 3; ++j)
                fit += (long double)r.coefficients[j] * e.data.values[j * DATA_COLUMN_STRIDE + i];
            sum += std::fabs(e.data.values[4 * DATA_COLUMN_STRIDE + i] - fit);
        }
        EXPECT_NEAR(static_cast<double>(r.sum_abs_residuals), static_cast<double>(least),
                    1e-9 * least);
        EXPECT_NEAR(static_cast<double>(sum), static_cast<double>(least), 1e-6 * least);
    }
}

}  // namespace
