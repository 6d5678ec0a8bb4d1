// The display of a tableau: the page header, the rows of names and values,
// and values too wide for their field.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lad/lad.h"
#include "lad/lad_test_support.h"
#include "report/report_writer.h"
#include "reports/reports.h"

namespace {

using lad_test::Engine;

// The display of the starting tableau of x = (1.5, 2, 123456789.5), y = (2, -1, 0).
const char* const SMALL_DISPLAY[] = {
    "SIMPLEX-TABLEAU 1",
    "           AP           AN          BP1          BN1           P1           P2",
    "           P3           N1           N2           N3",
    "COEFFICIENTS: OBJECTIVE MIN",
    "        0.000        0.000        0.000        0.000        1.000        1.000",
    "        1.000        1.000        1.000        1.000",
    "CONSTRAINT E1",
    "        1.000       -1.000        1.500       -1.500        1.000        0.000",
    "        0.000       -1.000        0.000        0.000",
    "CONSTRAINT E2",
    "       -1.000        1.000       -2.000        2.000        0.000       -1.000",
    "        0.000        0.000        1.000        0.000",
    "CONSTRAINT E3",
    "        1.000       -1.000 ********.*** ********.***        0.000        0.000",
    "        1.000        0.000        0.000       -1.000",
    "SIMPLEX CRITERIA: OBJECTIVE C1",
    "        1.000       -1.000 ********.*** ********.***        0.000       -2.000",
    "        0.000       -2.000        0.000       -2.000",
    "VARIABLES IN BASIS",
    "           P1           N2           P3",
    "        2.000        1.000        0.000",
    "",
};

TEST(TableauReport, DisplayLayout)
{
    lad_test::ChildRun run = lad_test::run_in_child([](const std::string& path) {
        Engine e;
        // Values too wide for the field in row 3 and in the criteria.
        lad_test::load_data_text("!! small task\nX Y\n1.5 2\n2 -1\n123456789.5 0\n", e.data);
        lad_test::set_model(e, "Y", {"X"});
        build_lp_task(e.data, e.model(), e.tableau());
        name_lp_task(e.data, e.model(), e.tableau());
        ReportOutput out;
        if (!lad_test::open_file_report(out, path)) end_program(99);
        display_tableau(e.tableau(), 1, out);
        close_report_stream(out);
    });
    ASSERT_EQ(run.status, 0) << run.screen;
    std::vector<std::string> lines = lad_test::lines_of(run.report);
    // The page header: four empty lines, title, date and time, input file, comment.
    ASSERT_GE(lines.size(), 8u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)], "");
    EXPECT_EQ(lines[5], "Tue-10-October-1995 10:00:00");
    EXPECT_EQ(lines[6], "test.dat");
    EXPECT_EQ(lines[7], " small task");
    std::vector<std::string> body(lines.begin() + 8, lines.end());
    std::vector<std::string> expected(std::begin(SMALL_DISPLAY), std::end(SMALL_DISPLAY));
    EXPECT_EQ(body, expected);
}

}  // namespace
