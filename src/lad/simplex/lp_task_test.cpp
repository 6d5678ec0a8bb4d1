// The goal-programming task: its layout, negated rows, starting criteria,
// statuses, and the clear and snapshot that touch only the filled part.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lad/lad.h"
#include "lad/lad_test_support.h"

namespace {

using lad_test::Engine;

using lad_test::load;

std::vector<std::string> column_names(const LpTableau& t)
{
    std::vector<std::string> names;
    for (int j = 1; j <= t.column_count; ++j) names.push_back(t.column_names[j]);
    return names;
}

std::vector<Real> row_of(const LpTableau& t, int r)
{
    return std::vector<Real>(t.rows[r] + 1, t.rows[r] + 1 + t.column_count);
}

TEST(LpTask, LayoutOfASmallTask)
{
    Engine e;
    // The second observation is negated (y < 0); the third (y = 0) is not.
    load(e, "X Y\n1.5 2\n2 -1\n0 0\n", "Y", {"X"});
    LpTableau& t = e.tableau();
    ASSERT_EQ(build_lp_task(e.data, e.model(), t), LpStatus::Ok);
    name_lp_task(e.data, e.model(), t);

    EXPECT_EQ(t.row_count, 3);
    EXPECT_EQ(t.column_count, 10);
    EXPECT_EQ(t.level_count, 1);
    EXPECT_EQ(t.level_names[1], "C1");
    EXPECT_EQ(column_names(t), (std::vector<std::string>{"AP", "AN", "BP1", "BN1", "P1", "P2", "P3",
                                                         "N1", "N2", "N3"}));
    EXPECT_EQ(t.row_names[1], "E1");
    EXPECT_EQ(t.row_names[3], "E3");

    EXPECT_EQ(row_of(t, 1), (std::vector<Real>{1, -1, 1.5, -1.5, 1, 0, 0, -1, 0, 0}));
    EXPECT_EQ(row_of(t, 2), (std::vector<Real>{-1, 1, -2, 2, 0, -1, 0, 0, 1, 0}));
    EXPECT_EQ(row_of(t, 3), (std::vector<Real>{1, -1, 0, 0, 0, 0, 1, 0, 0, -1}));
    EXPECT_EQ(t.rhs[1], 2);
    EXPECT_EQ(t.rhs[2], 1);
    EXPECT_EQ(t.rhs[3], 0);
    EXPECT_EQ(t.basis[1], 5);  // P1
    EXPECT_EQ(t.basis[2], 9);  // N2: the negated row starts from its negative deviation
    EXPECT_EQ(t.basis[3], 7);  // P3: y = 0 keeps the positive one

    std::vector<Real> objective(t.objective + 1, t.objective + 11);
    EXPECT_EQ(objective, (std::vector<Real>{0, 0, 0, 0, -1, -1, -1, -1, -1, -1}));
    // c[j] plus the column sum: 0 for the basic columns, -2 for their partners,
    // AP = rows kept - rows negated.
    std::vector<Real> criteria(t.criteria + 1, t.criteria + 11);
    EXPECT_EQ(criteria, (std::vector<Real>{1, -1, -0.5, 0.5, 0, -2, 0, -2, 0, -2}));
}

TEST(LpTask, DeviationColumnsCarryTheObservationNumbers)
{
    Engine e;
    load(e, "X Y Z\n1 1 1\n2 # 2\n3 4 #\n4 3 4\n5 6 5\n", "Y", {"X"});
    LpTableau& t = e.tableau();
    ASSERT_EQ(build_lp_task(e.data, e.model(), t), LpStatus::Ok);
    name_lp_task(e.data, e.model(), t);
    EXPECT_EQ(t.row_count, 4);  // Z, not used, does not make observation 3 incomplete
    EXPECT_EQ(column_names(t), (std::vector<std::string>{"AP", "AN", "BP1", "BN1", "P1", "P3", "P4",
                                                         "P5", "N1", "N3", "N4", "N5"}));
    EXPECT_EQ(t.row_names[4], "E4");
    EXPECT_EQ(t.rhs[2], 4);  // row 2 holds observation 3
    EXPECT_EQ(t.criteria[1], 4);
    EXPECT_EQ(t.criteria[2], -4);
}

TEST(LpTask, StatusesOfTasksThatDoNotFit)
{
    struct Case {
        int observations;
        LpStatus expected;
    };
    const Case cases[] = {
        {2, LpStatus::TooFew}, {3, LpStatus::Ok}, {80, LpStatus::Ok}, {81, LpStatus::TooMany}};
    for (const Case& c : cases) {
        Engine e;
        std::string text = "X Y\n";
        for (int i = 1; i <= c.observations; ++i) {
            text += std::to_string(i) + " " + std::to_string(i % 7) + "\n";
        }
        load(e, text, "Y", {"X"});
        EXPECT_EQ(build_lp_task(e.data, e.model(), e.tableau()), c.expected) << c.observations;
        if (c.expected != LpStatus::Ok) {
            EXPECT_EQ(e.tableau().row_count, 0);
            EXPECT_EQ(e.tableau().column_count, 0);
        }
    }
}

TEST(LpTask, NoNegativeZeroEntersTheTableau)
{
    Engine e;
    load(e, "X W Y\n0 -0 -3\n-0 0 2\n0 1 -1\n5 0 0\n", "Y", {"X", "W"});
    LpTableau& t = e.tableau();
    ASSERT_EQ(build_lp_task(e.data, e.model(), t), LpStatus::Ok);
    for (int r = 1; r <= t.row_count; ++r) {
        for (int j = 0; j < LP_ROW_STRIDE; ++j) {
            EXPECT_FALSE(std::signbit(t.rows[r][j]) && t.rows[r][j] == 0) << r << "," << j;
        }
        EXPECT_FALSE(std::signbit(t.rhs[r]) && t.rhs[r] == 0) << r;
    }
    for (int j = 0; j < LP_ROW_STRIDE; ++j) {
        EXPECT_FALSE(std::signbit(t.criteria[j]) && t.criteria[j] == 0) << j;
    }
}

// A large task, then a small one: the clear and the snapshot leave nothing of
// the large one anywhere in the rows.
TEST(LpTask, SmallTaskAfterLargeOneIsClean)
{
    Engine e;
    std::string big = "A B C D Y\n";
    for (int i = 1; i <= 40; ++i) {
        big += std::to_string(i) + " " + std::to_string(i * 3 % 11) + " " + std::to_string(i % 5) +
               " " + std::to_string(i * i % 13) + " " + std::to_string(i * 7 % 17 - 8) + "\n";
    }
    load(e, big, "Y", {"A", "B", "C", "D"});
    ASSERT_EQ(lad_test::run_regression(e, false), LpStatus::Ok);
    name_lp_task(e.data, e.model(), e.tableau());

    load(e, "X Y\n1 3\n2 5\n3 8\n", "Y", {"X"});
    ASSERT_EQ(build_lp_task(e.data, e.model(), e.tableau()), LpStatus::Ok);
    name_lp_task(e.data, e.model(), e.tableau());
    take_lp_snapshot(e.tableau(), e.work.lad.snapshot);
    const LpTableau& t = e.tableau();
    const LpSnapshot& s = e.work.lad.snapshot;
    EXPECT_EQ(s.row_count, 3);
    EXPECT_EQ(s.column_count, 10);
    for (int r = 1; r <= MAX_LP_ROWS; ++r) {
        for (int j = 0; j < LP_ROW_STRIDE; ++j) {
            bool inside = r <= t.row_count && j >= 1 && j <= t.column_count;
            if (!inside) {
                EXPECT_EQ(t.rows[r][j], 0) << "tableau " << r << "," << j;
                EXPECT_EQ(s.rows[r][j], 0) << "snapshot " << r << "," << j;
            } else {
                EXPECT_EQ(s.rows[r][j], t.rows[r][j]) << r << "," << j;
            }
        }
        EXPECT_EQ(s.rhs[r], t.rhs[r]);
        EXPECT_EQ(s.basis[r], t.basis[r]);
    }
    for (int r = 4; r <= MAX_LP_ROWS; ++r) {
        EXPECT_EQ(t.rhs[r], 0);
        EXPECT_EQ(t.basis[r], 0);
    }
    for (int j = t.column_count + 1; j < LP_ROW_STRIDE; ++j) EXPECT_EQ(t.criteria[j], 0);
    // The names are the small task's own, and none of the large one's is left.
    const char* const columns[] = {"",   "AP", "AN", "BP1", "BN1", "P1",
                                   "P2", "P3", "N1", "N2",  "N3"};
    for (int j = 1; j <= 10; ++j) EXPECT_EQ(t.column_names[j], columns[j]) << j;
    for (int j = 11; j <= MAX_LP_COLUMNS; ++j) EXPECT_TRUE(t.column_names[j].empty()) << j;
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(t.row_names[r], "E" + std::to_string(r));
    for (int r = 4; r <= MAX_LP_ROWS; ++r) EXPECT_TRUE(t.row_names[r].empty()) << r;
    EXPECT_EQ(t.level_names[1], "C1");

    // A refused task leaves no names behind.
    load(e, "X Y\n1 3\n2 5\n", "Y", {"X"});
    EXPECT_EQ(build_lp_task(e.data, e.model(), e.tableau()), LpStatus::TooFew);
    for (int j = 1; j <= MAX_LP_COLUMNS; ++j) EXPECT_TRUE(t.column_names[j].empty()) << j;
    for (int r = 1; r <= MAX_LP_ROWS; ++r) EXPECT_TRUE(t.row_names[r].empty()) << r;
}

}  // namespace

// The starting criteria bit for bit as plainly written (each the objective
// less the rows' terms in the order of the rows, column by column), on
// random tasks of every size with zeros, negative and tiny values, and every
// entry beyond the columns +0.
TEST(LpTask, StartingCriteriaEqualThePlainSumsBitForBit)
{
    std::mt19937 rng(3141);
    std::uniform_real_distribution<Real> value(-30, 30);
    for (int trial = 0; trial < 80; ++trial) {
        SCOPED_TRACE(trial);
        const int k = 1 + trial % 19;
        const int n = std::min(MAX_LP_ROWS, k + 3 + static_cast<int>(rng() % 70));
        std::string text;
        for (int j = 1; j <= k; ++j) text += "X" + std::to_string(j) + " ";
        text += "Y\n";
        char number[40];
        for (int i = 0; i < n * (k + 1); ++i) {
            Real v = value(rng);
            if (rng() % 5 == 0) v = 0;
            if (rng() % 9 == 0) v *= 1e-7;
            std::snprintf(number, sizeof number, "%.12f%s", v, (i + 1) % (k + 1) == 0 ? "\n" : " ");
            text += number;
        }
        std::vector<std::string> explaining;
        for (int j = 1; j <= k; ++j) explaining.push_back("X" + std::to_string(j));
        Engine e;
        load(e, text, "Y", explaining);
        LpTableau& t = e.tableau();
        ASSERT_EQ(build_lp_task(e.data, e.model(), t), LpStatus::Ok);
        for (int j = 1; j <= t.column_count; ++j) {
            Real criterion = t.objective[j];
            for (int i = 1; i <= t.row_count; ++i)
                criterion = criterion - t.rows[i][j] * t.objective[t.basis[i]];
            EXPECT_EQ(std::memcmp(&criterion, &t.criteria[j], sizeof criterion), 0) << j;
        }
        const Real zero = 0;
        for (int j = t.column_count + 1; j < LP_ROW_STRIDE; ++j)
            EXPECT_EQ(std::memcmp(&zero, &t.criteria[j], sizeof zero), 0) << j;
        EXPECT_EQ(std::memcmp(&zero, &t.criteria[0], sizeof zero), 0);
    }
}
