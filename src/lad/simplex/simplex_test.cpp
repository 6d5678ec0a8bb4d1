// The simplex: the pivot rules, the cleaning threshold, the fast step against
// the reference step, whole solves against the reference loop, the unbounded end,
// the level guard, the progress lines and the tableau display.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lad/lad.h"
#include "lad/lad_test_support.h"
#include "lad/simplex/lp_columns.h"
#include "lad/simplex/reference_step_test_support.h"
#include "report/report_writer.h"

namespace {

using lad_test::Engine;

// A hand-made tableau of the given size; criteria, names and extents set.
using lad_test::shape;

void copy_tableau(const LpTableau& from, LpTableau& to)
{
    shape(to, from.row_count, from.column_count);
    for (int r = 1; r <= from.row_count; ++r) {
        std::memcpy(to.rows[r], from.rows[r], sizeof(Real) * LP_ROW_STRIDE);
        to.rhs[r] = from.rhs[r];
        to.basis[r] = from.basis[r];
    }
    std::memcpy(to.criteria, from.criteria, sizeof(Real) * LP_ROW_STRIDE);
    std::memcpy(to.objective, from.objective, sizeof(Real) * LP_ROW_STRIDE);
}

// Bit for bit, every entry the solver may touch.
void expect_same_tableau(const LpTableau& a, const LpTableau& b)
{
    ASSERT_EQ(a.row_count, b.row_count);
    for (int r = 1; r <= a.row_count; ++r) {
        EXPECT_EQ(std::memcmp(a.rows[r], b.rows[r], sizeof(Real) * LP_ROW_STRIDE), 0)
            << "row " << r;
        EXPECT_EQ(std::memcmp(&a.rhs[r], &b.rhs[r], sizeof(Real)), 0) << "rhs " << r;
        EXPECT_EQ(a.basis[r], b.basis[r]) << "basis " << r;
    }
    EXPECT_EQ(std::memcmp(a.criteria, b.criteria, sizeof(Real) * LP_ROW_STRIDE), 0);
}

// The reference loop, with the plain step and the separate clean.
LpStatus reference_solve(LpTableau& t, int& tableau_number)
{
    tableau_number = 1;
    int level = 1;
    for (;;) {
        if (test_optimality(t)) return LpStatus::Ok;
        bool finished = false;
        int key = ruzu_avainsarake(t, level, finished);
        if (finished) continue;
        int row = ratio_test(t, key);
        if (row == 0) return LpStatus::Unbounded;
        reference_pivot(t, row, key, tableau_number);
        reference_clean_tableau(t);
    }
}

// A random tableau with zeros, ones, and entries around the cleaning threshold.
std::uniform_int_distribution<int> kind(0, 9);

void random_tableau(LpTableau& t, std::mt19937& rng, int rows, int columns)
{
    shape(t, rows, columns);
    std::uniform_real_distribution<Real> value(-3, 3);
    auto entry = [&]() -> Real {
        switch (kind(rng)) {
        case 0:
        case 1:
        case 2: return 0;
        case 3: return 1;
        case 4: return value(rng) * 2e-6;
        default: return value(rng);
        }
    };
    for (int r = 1; r <= rows; ++r) {
        for (int j = 1; j <= columns; ++j) t.rows[r][j] = entry();
        t.rhs[r] = std::fabs(entry());
        t.basis[r] = r;
    }
    for (int j = 1; j <= columns; ++j) t.criteria[j] = entry();
}

TEST(Simplex, FastStepEqualsTheStatedStep)
{
    Engine a;
    Engine b;
    std::mt19937 rng(2385);
    for (int trial = 0; trial < 200; ++trial) {
        const int rows = 2 + trial % 9;
        const int columns = 3 + (trial * 7) % 30;
        random_tableau(a.tableau(), rng, rows, columns);
        // Every second trial starts from a clean tableau, where zero rows may be skipped.
        const bool all_rows = trial % 2 == 0;
        if (!all_rows) reference_clean_tableau(a.tableau());
        // A pivot on a positive element of a column that has zeros elsewhere too.
        const int c = 1 + trial % columns;
        const int r = 1 + trial % rows;
        LpTableau& t = a.tableau();
        if (!all_rows) {
            // A sparse pivot row, as in a LAD task, so that groups are skipped.
            for (int j = 1; j <= columns; ++j) {
                if (kind(rng) < 8) t.rows[r][j] = 0;
            }
        }
        t.rows[r][c] = 0.5 + trial * 0.01;
        t.rows[1 + (r % rows)][c] = 0;
        // Infinite entries: in the pivot row, and in the key column of another row.
        const Real infinity = std::numeric_limits<Real>::infinity();
        if (trial % 10 == 3) t.rows[r][1 + (c % columns)] = infinity;
        if (trial % 10 == 7 && rows > 2) t.rows[1 + ((r + 1) % rows)][c] = -infinity;
        copy_tableau(t, b.tableau());

        int ta = 1;
        int tb = 1;
        reference_pivot(a.tableau(), r, c, ta);
        reference_clean_tableau(a.tableau());
        pivot_and_clean(b.tableau(), r, c, tb, all_rows);
        SCOPED_TRACE(trial);
        EXPECT_EQ(ta, tb);
        expect_same_tableau(a.tableau(), b.tableau());
    }
}

// A clean random tableau whose deviation-like block mirrors: columns
// e + 1 .. e + h and e + h + 1 .. e + 2h hold x and 0 - x in every row, and
// `tail` columns follow the block. Each row's basis column is its unit
// column (in the block its partner the negated one), as in a LAD task. With
// `large`, the entries are big enough that a - p * (a / p) leaves more than
// the clean removes, so that the key column's partner is not mirrored.
void random_mirrored_tableau(LpTableau& t, std::mt19937& rng, int rows, int e, int h, int tail,
                             bool large)
{
    const int columns = e + 2 * h + tail;
    random_tableau(t, rng, rows, columns);
    t.mirror_first = e + 1;
    t.mirror_count = h;
    const Real scale = large ? 3.3e12 : 1;
    for (int r = 1; r <= rows; ++r) {
        for (int j = e + 1; j <= e + h; ++j) {
            t.rows[r][j] *= scale;
            t.rows[r][j + h] = 0.0 - t.rows[r][j];
        }
    }
    std::vector<int> order;
    for (int j = 1; j <= columns; ++j) order.push_back(j);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<bool> taken(static_cast<std::size_t>(columns + 1), false);
    int k = 0;
    for (int j : order) {
        if (k == rows) break;
        const bool in_block = j > e && j <= e + 2 * h;
        const int partner = !in_block ? 0 : j <= e + h ? j + h : j - h;
        const auto at = [](int column) { return static_cast<std::size_t>(column); };
        if (taken[at(j)] || (partner != 0 && taken[at(partner)])) continue;
        ++k;
        taken[at(j)] = true;
        t.basis[k] = j;
        t.criteria[j] = 0;
        for (int r = 1; r <= rows; ++r) {
            t.rows[r][j] = r == k ? 1 : 0;
            if (partner != 0) t.rows[r][partner] = r == k ? -1 : 0;
        }
    }
    reference_clean_tableau(t);
}

// Whether the tableau's mirror block holds, bit for bit, in every row.
bool block_mirrors(const LpTableau& t)
{
    for (int r = 1; r <= t.row_count; ++r) {
        for (int j = t.mirror_first; j < t.mirror_first + t.mirror_count; ++j) {
            const Real mirrored = 0.0 - t.rows[r][j];
            if (std::memcmp(&mirrored, &t.rows[r][j + t.mirror_count], sizeof mirrored) != 0) {
                return false;
            }
        }
    }
    return true;
}

// A row with a positive entry in column c, preferring a large one; 0 when none.
int positive_row(const LpTableau& t, int c, std::mt19937& rng)
{
    int found = 0;
    for (int r = 1; r <= t.row_count; ++r) {
        if (t.rows[r][c] > 0.5 && (found == 0 || rng() % 2 == 0)) found = r;
    }
    return found;
}

TEST(Simplex, MirroredStepsInColumnsEqualTheStatedStep)
{
    Engine a;
    Engine b;
    LpColumnStore& store = *b.lad().columns;
    std::mt19937 rng(1985);
    int mirrored_steps = 0;
    int fallbacks = 0;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const int rows = 2 + trial % 9;
        const int e = 2 + trial % 5;
        const int h = rows + (trial * 3) % 5;
        const int tail = trial % 3;
        const bool large = trial % 5 == 4;
        random_mirrored_tableau(a.tableau(), rng, rows, e, h, tail, large);
        copy_tableau(a.tableau(), b.tableau());
        b.tableau().mirror_first = a.tableau().mirror_first;
        b.tableau().mirror_count = a.tableau().mirror_count;
        ASSERT_TRUE(block_mirrors(b.tableau()));
        bool in_columns = load_columns(b.tableau(), store);
        ASSERT_TRUE(in_columns);
        int ta = 1;
        int tb = 1;
        for (int step = 0; step < 8; ++step) {
            // Key columns in both halves of the block and outside it.
            const int c = 1 + static_cast<int>(rng() % static_cast<unsigned>(e + 2 * h + tail));
            const int r = positive_row(a.tableau(), c, rng);
            if (r == 0) continue;
            reference_pivot(a.tableau(), r, c, ta);
            reference_clean_tableau(a.tableau());
            if (in_columns) {
                Real buffer[MAX_LP_ROWS + 1];
                const Real* key = stored_key_column(store, b.tableau(), c, buffer);
                for (int i = 1; i <= rows; ++i) {
                    EXPECT_EQ(std::memcmp(&key[i], &b.tableau().rows[i][c], sizeof(Real)), 0);
                }
                in_columns = pivot_in_columns(b.tableau(), store, r, c, tb, key);
                mirrored_steps += in_columns ? 1 : 0;
                fallbacks += in_columns ? 0 : 1;
            } else {
                pivot_and_clean(b.tableau(), r, c, tb, false);
            }
            // The rows written back, the tableaux agree bit for bit; the
            // steps go on in the store. After a fallback the rows are whole
            // and the store is no longer used.
            if (in_columns) store_columns(store, b.tableau());
            EXPECT_EQ(ta, tb);
            expect_same_tableau(a.tableau(), b.tableau());
        }
    }
    EXPECT_GT(mirrored_steps, 700);
    EXPECT_GT(fallbacks, 10);
}

// The column store holds every entry of the rows outside the block's second
// half, 0 at entry 0 and below the rows, and writes the rows back bit for
// bit: on tableaux of every height and width up to the largest, with the
// rows and columns that do not fill a block of four.
TEST(Simplex, ColumnStoreHoldsAndGivesBackEveryEntry)
{
    Engine a;
    Engine b;
    LpColumnStore& store = *b.lad().columns;
    std::mt19937 rng(2027);
    struct Size {
        int rows, e, h, tail;
    };
    std::vector<Size> sizes = {{MAX_LP_ROWS, 2, 100, 0}, {MAX_LP_ROWS, 40, 80, 2}, {1, 1, 1, 0}};
    // (Enough columns outside the second half for a basis of unit columns.)
    for (int trial = 0; trial < 120; ++trial) {
        const int rows = 1 + trial % 31;
        const int e = 1 + trial % 7;
        const int tail = trial % 4;
        sizes.push_back({rows, e, std::max(1 + (trial * 5) % 23, rows - e - tail), tail});
    }
    for (const Size& z : sizes) {
        SCOPED_TRACE(::testing::Message() << z.rows << " " << z.e << " " << z.h << " " << z.tail);
        random_mirrored_tableau(a.tableau(), rng, z.rows, z.e, z.h, z.tail, z.rows % 3 == 0);
        copy_tableau(a.tableau(), b.tableau());
        LpTableau& t = b.tableau();
        t.mirror_first = a.tableau().mirror_first;
        t.mirror_count = a.tableau().mirror_count;
        ASSERT_TRUE(load_columns(t, store));
        const int height = lp_column_height(z.rows);
        const int second = t.mirror_first + t.mirror_count;
        for (int j = 1; j <= t.column_count; ++j) {
            if (j >= second && j < second + t.mirror_count) continue;
            const Real* column = store.entries + j * height;
            for (int i = 0; i < height; ++i) {
                const Real want = i >= 1 && i <= z.rows ? t.rows[i][j] : 0.0;
                ASSERT_EQ(std::memcmp(&column[i], &want, sizeof want), 0) << i << " " << j;
            }
        }
        // Rows spoilt within the task's columns are whole again once stored back.
        for (int i = 1; i <= z.rows; ++i) {
            for (int j = 1; j <= t.column_count; ++j) t.rows[i][j] = -7.5;
        }
        store_columns(store, t);
        expect_same_tableau(a.tableau(), t);
    }
}

// A tableau whose block does not mirror is never taken for one.
TEST(Simplex, BrokenMirrorIsNotUsed)
{
    Engine e;
    LpColumnStore& store = *e.lad().columns;
    std::mt19937 rng(77);
    for (int rows : {4, 7}) {
        SCOPED_TRACE(rows);
        random_mirrored_tableau(e.tableau(), rng, rows, 3, 8, 0, false);
        EXPECT_TRUE(load_columns(e.tableau(), store));
        // One entry of the second half off, in the last row and in the first.
        for (int r : {rows, 1}) {
            Real& entry = e.tableau().rows[r][3 + 8 + 2];
            entry += 1;
            EXPECT_FALSE(load_columns(e.tableau(), store)) << r;
            entry -= 1;
        }
        // -0 where the mirror of a zero is +0, bit for bit (in a pair with
        // no basis column).
        auto basic_pair = [&](int j) {
            for (int r = 1; r <= rows; ++r) {
                if (e.tableau().basis[r] == j || e.tableau().basis[r] == j + 8) return true;
            }
            return false;
        };
        int zero_at = 3 + 1;
        while (basic_pair(zero_at)) ++zero_at;
        e.tableau().rows[2][zero_at] = 0;
        e.tableau().rows[2][zero_at + 8] = 0;
        EXPECT_TRUE(load_columns(e.tableau(), store));
        e.tableau().rows[2][zero_at + 8] = -0.0;
        EXPECT_FALSE(load_columns(e.tableau(), store));
        e.tableau().rows[2][zero_at + 8] = 0;
        e.tableau().mirror_count = 20;  // beyond the columns
        EXPECT_FALSE(load_columns(e.tableau(), store));
    }
}

// The column store takes a basis only of unit columns, one for each row.
TEST(Simplex, ColumnStoreRefusesABasisOfOtherColumns)
{
    Engine e;
    LpColumnStore& store = *e.lad().columns;
    std::mt19937 rng(78);
    LpTableau& t = e.tableau();
    const int h = 5;
    random_mirrored_tableau(t, rng, 4, 3, h, 1, false);
    EXPECT_TRUE(load_columns(t, store));
    const int second = t.mirror_first + h;

    // An entry off the unit column, in a row the column is not basic in
    // (mirrored, so that the block still holds).
    const int basic = t.basis[1];
    const int kept = basic >= second && basic < second + h ? basic - h : basic;
    const Real was = t.rows[2][kept];
    t.rows[2][kept] = 0.25;
    if (kept >= t.mirror_first && kept < second) t.rows[2][kept + h] = -0.25;
    EXPECT_TRUE(block_mirrors(t));
    EXPECT_FALSE(load_columns(t, store));
    t.rows[2][kept] = was;
    if (kept >= t.mirror_first && kept < second) t.rows[2][kept + h] = 0.0 - was;
    EXPECT_TRUE(load_columns(t, store));

    // One column basic in two rows, and a row without a basis column.
    const int second_basic = t.basis[2];
    t.basis[2] = t.basis[1];
    EXPECT_FALSE(load_columns(t, store));
    t.basis[2] = second_basic;
    t.basis[3] = 0;
    EXPECT_FALSE(load_columns(t, store));
}

TEST(Simplex, CleaningResetsBelowTheThresholdOnly)
{
    struct Case {
        Real leftover;
        bool reset;
    };
    const Case cases[] = {{4e-6, true}, {6e-6, false}, {-4e-6, true}, {-6e-6, false}};
    for (const Case& c : cases) {
        for (bool fast : {false, true}) {
            Engine e;
            LpTableau& t = e.tableau();
            shape(t, 2, 2);
            // Pivot on (1, 1): row 2 keeps 0.5 + leftover - 1 * 0.5 in column 2.
            t.rows[1][1] = 2;
            t.rows[1][2] = 1;
            t.rows[2][1] = 1;
            t.rows[2][2] = 0.5 + c.leftover;
            t.rhs[1] = 4;
            t.rhs[2] = 2 + c.leftover;
            t.basis[1] = 1;
            t.basis[2] = 2;
            int number = 1;
            if (fast) {
                pivot_and_clean(t, 1, 1, number, true);
            } else {
                reference_pivot(t, 1, 1, number);
                reference_clean_tableau(t);
            }
            SCOPED_TRACE(std::to_string(c.leftover) + (fast ? " fast" : " reference"));
            EXPECT_EQ(number, 2);
            EXPECT_EQ(t.rows[2][1], 0);
            EXPECT_EQ(t.rows[1][1], 1);
            EXPECT_EQ(t.rows[1][2], 0.5);
            if (c.reset) {
                EXPECT_EQ(t.rows[2][2], 0);
                EXPECT_EQ(t.rhs[2], 0);
            } else {
                EXPECT_NEAR(t.rows[2][2], c.leftover, 1e-15);
                EXPECT_NEAR(t.rhs[2], c.leftover, 1e-15);
            }
        }
    }
}

TEST(Simplex, EnteringColumnIsTheLargestCriterionLowestIndexOnTies)
{
    struct Case {
        std::vector<Real> criteria;
        int key;
        bool finished;
    };
    const Case cases[] = {
        {{0, 2, -1, 2, 1}, 2, false},
        {{3, 2, 3, 1, 0}, 1, false},
        {{-1, 0.5, 0.25, 0.5000001, 0}, 4, false},
        {{0, -1, 0, -2, 0}, 1, true},
    };
    for (const Case& c : cases) {
        Engine e;
        LpTableau& t = e.tableau();
        shape(t, 1, static_cast<int>(c.criteria.size()));
        for (int j = 1; j <= t.column_count; ++j) t.criteria[j] = c.criteria[j - 1];
        int level = 1;
        bool finished = false;
        EXPECT_EQ(ruzu_avainsarake(t, level, finished), c.key);
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(level, c.finished ? 2 : 1);
        EXPECT_EQ(test_optimality(t), c.finished);
    }
}

TEST(Simplex, LeavingRowIsTheMinimumRatioLowestRowOnTies)
{
    struct Case {
        std::vector<Real> column;
        std::vector<Real> rhs;
        int row;
    };
    const Case cases[] = {
        {{2, 1, 4}, {4, 2, 8}, 1},       // all ratios 2: the first row
        {{0, 1, 3}, {0, 5, 6}, 3},       // a zero entry is never taken
        {{-1, 2, 2}, {0, 3, 3}, 2},      // negative entries neither; tie of rows 2 and 3
        {{0, -2, 0}, {1, 1, 1}, 0},      // no positive entry: unbounded
        {{0.5, 0, 0}, {1e38, 0, 0}, 0},  // a ratio of 1E38 or more is never taken
    };
    for (const Case& c : cases) {
        Engine e;
        LpTableau& t = e.tableau();
        shape(t, static_cast<int>(c.column.size()), 2);
        for (int r = 1; r <= t.row_count; ++r) {
            t.rows[r][2] = c.column[r - 1];
            t.rhs[r] = c.rhs[r - 1];
        }
        EXPECT_EQ(ratio_test(t, 2), c.row);
    }
}

const char* const DATA_SETS[][3] = {
    {"stackloss.dat", "STACKLOSS", "AIRFLOW WATERTEMP ACIDCONC"},
    {"stackloss.dat", "STACKLOSS", "AIRFLOW"},
    {"missing.dat", "FERTILITY", "AGRICULT EDUCATION INFANTMORT"},
    {"collinear.dat", "Y", "X1 X2 X3"},
    {"perfect.dat", "Y", "X1 X2"},
    {"full.dat", "Y", "X1 X2 X3 X4 X5 X6 X7 X8 X9 X10 X11 X12 X13 X14 X15 X16 X17 X18 X19"},
};

std::vector<std::string> split(const std::string& words)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        out.push_back(words.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TEST(Simplex, SolveEqualsTheStatedLoopBitForBit)
{
    for (const auto& set : DATA_SETS) {
        SCOPED_TRACE(std::string(set[0]) + " " + set[2]);
        Engine fast;
        Engine reference;
        for (Engine* e : {&fast, &reference}) {
            ASSERT_TRUE(lad_test::load_data_text(
                lad_test::read_text_file(lad_test::engine_data_path(set[0])), e->data));
            ASSERT_TRUE(lad_test::set_model(*e, set[1], split(set[2])));
            ASSERT_EQ(build_lp_task(e->data, e->model(), e->tableau()), LpStatus::Ok);
            take_lp_snapshot(e->tableau(), e->work.lad.snapshot);
        }
        LpStatus status = solve_lp(fast.tableau(), fast.work.lad.snapshot,
                                   lad_test::quiet_options(false), fast.lad(), fast.result());
        int number = 0;
        EXPECT_EQ(reference_solve(reference.tableau(), number), status);
        EXPECT_EQ(status, LpStatus::Ok);
        EXPECT_GT(fast.result().pivot_count, 0);
        EXPECT_EQ(fast.result().pivot_count, number - 1);
        expect_same_tableau(fast.tableau(), reference.tableau());
    }
}

// Whole solves of random tasks, some with an explaining variable in small
// units: the same tableau as the reference loop, bit for bit.
TEST(Simplex, SolveOfRandomTasksEqualsTheStatedLoopBitForBit)
{
    std::mt19937 rng(4242);
    std::uniform_real_distribution<Real> value(-50, 50);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        const int n = 8 + trial % 30;
        const int tiny = trial % 4 == 3 ? 4 : 0;  // decimals of X1 beyond its own
        const Real scale = std::pow(10.0, -tiny);
        std::string text = "X1 X2 Y\n";
        for (int i = 0; i < n; ++i) {
            const Real x1 = std::round(value(rng) * 100) / 100;
            const Real x2 = std::round(value(rng) * 100) / 100;
            const Real y = std::round((2 * x1 - x2 + value(rng) / 5) * 100) / 100;
            char line[96];
            std::snprintf(line, sizeof line, "%.*f %.2f %.2f\n", 2 + tiny, x1 * scale, x2, y);
            text += line;
        }
        Engine fast;
        Engine reference;
        for (Engine* e : {&fast, &reference}) {
            ASSERT_TRUE(lad_test::load_data_text(text, e->data));
            ASSERT_TRUE(lad_test::set_model(*e, "Y", {"X1", "X2"}));
            ASSERT_EQ(build_lp_task(e->data, e->model(), e->tableau()), LpStatus::Ok);
            take_lp_snapshot(e->tableau(), e->work.lad.snapshot);
        }
        const LpStatus status = solve_lp(fast.tableau(), fast.work.lad.snapshot,
                                         lad_test::quiet_options(false), fast.lad(), fast.result());
        int number = 0;
        EXPECT_EQ(reference_solve(reference.tableau(), number), status);
        EXPECT_EQ(fast.result().pivot_count, number - 1);
        expect_same_tableau(fast.tableau(), reference.tableau());
    }
}

TEST(Simplex, LevelBeyondTheTaskIsAFailureStatus)
{
    Engine e;
    shape(e.tableau(), 1, 2);
    e.tableau().criteria[2] = 1;
    int level = 2;
    bool finished = false;
    EXPECT_EQ(ruzu_avainsarake(e.tableau(), level, finished), 0);
    // The solver returns the status; the session ends the program with its message.
    e.tableau().level_count = 0;
    EXPECT_EQ(solve_lp(e.tableau(), e.work.lad.snapshot, lad_test::quiet_options(false), e.lad(),
                       e.result()),
              LpStatus::LevelFailure);
}

TEST(Simplex, QuietSolveWritesNothing)
{
    lad_test::ChildRun run = lad_test::run_in_child([](const std::string&) {
        Engine e;
        lad_test::load_data_text(lad_test::read_text_file(lad_test::engine_data_path("full.dat")),
                                 e.data);
        lad_test::set_model(e, "Y", {"X1", "X2", "X3", "X4", "X5"});
        end_program(lad_test::exit_code_of(lad_test::run_regression(e)));
    });
    EXPECT_EQ(run.status, lad_test::exit_code_of(LpStatus::Ok));
    EXPECT_EQ(run.screen, "");
}

}  // namespace
