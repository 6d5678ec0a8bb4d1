// The quick test that a LAD task's data lie near their origin stands for the
// measure by medians: whenever it says near, the medians say so too, on
// random tasks at every distance from the origin (so that both the quick test
// and the medians decide some of them).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "lad/finish/lp_finish_parts.h"
#include "lad/lad_test_support.h"

namespace {

TEST(NearOrigin, TheQuickTestNeverSaysNearWhereTheMediansSayFar)
{
    std::mt19937_64 random(2412);
    std::uniform_real_distribution<double> unit(-1, 1);
    lad_test::Engine e;
    ASSERT_TRUE(e.reserved);
    int quick = 0;
    int medians_near = 0;
    int far = 0;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int m = 3 + static_cast<int>(random() % 78);
        const int k = 1 + static_cast<int>(random() % 4);
        std::vector<double> offset(k + 1), spread(k + 1);
        for (int j = 0; j <= k; ++j) {
            spread[j] = random() % 5 == 0 ? 0 : std::pow(10.0, static_cast<int>(random() % 7) - 3);
            // From the origin to 12 spreads away, where the two tests meet.
            offset[j] =
                (random() % 4 == 0 ? 0 : 12 * unit(random)) * (spread[j] > 0 ? spread[j] : 1);
        }
        std::string text;
        for (int j = 1; j <= k; ++j) text += "X" + std::to_string(j) + " ";
        text += "Y\n";
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j <= k; ++j) {
                char value[40];
                std::snprintf(value, sizeof value, "%.4f", offset[j] + spread[j] * unit(random));
                text += value;
                text += j < k ? " " : "\n";
            }
        }
        ASSERT_TRUE(lad_test::load_data_text(text, e.data)) << text;
        std::vector<std::string> explaining;
        for (int j = 1; j <= k; ++j) explaining.push_back("X" + std::to_string(j));
        ASSERT_TRUE(lad_test::set_model(e, "Y", explaining));
        ASSERT_EQ(build_lp_task(e.data, e.model(), e.tableau()), LpStatus::Ok);
        take_lp_snapshot(e.tableau(), e.work.lad.snapshot);
        LadShape shape;
        ASSERT_TRUE(lad_shape(e.tableau(), e.work.lad.snapshot, shape));
        LpFinishWork& work = e.work.lad.finish->work;
        const bool near_by_quick_test = plainly_near_origin(e.work.lad.snapshot, shape);
        const Real distance = measure_conditioned_map(work, e.work.lad.snapshot, shape);
        if (near_by_quick_test) {
            EXPECT_LE(distance, NEAR_ORIGIN) << text;
        }
        quick += near_by_quick_test ? 1 : 0;
        medians_near += !near_by_quick_test && distance <= NEAR_ORIGIN ? 1 : 0;
        far += distance > NEAR_ORIGIN ? 1 : 0;
    }
    EXPECT_GT(quick, 50);
    EXPECT_GT(medians_near, 20);
    EXPECT_GT(far, 50);
}

}  // namespace
