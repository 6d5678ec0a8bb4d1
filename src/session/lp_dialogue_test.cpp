// The dialogue around the engine: the progress line of every tableau, the
// displays of the first and the optimal tableau, the unbounded end and the
// guard's message, each in a child whose screen and report are captured.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lad/lad.h"
#include "lad/lad_test_support.h"
#include "report/report_writer.h"
#include "session/lp_dialogue.h"
#include "support/exit_actions.h"

namespace {

using lad_test::Engine;
using lad_test::shape;

// A solve with the session's observer: progress lines on the screen,
// displays into `out`.
LpOptions lp_dialogue_options(ReportOutput& out, int display = LP_DISPLAY_NONE, bool finish = false)
{
    // The defaults give progress lines without displays. The observer keeps the address of out, so
    // out must live until solve_lp returns.
    LpOptions options;
    options.finish = finish;
    options.display = display;
    options.observer = lp_dialogue_observer(out);
    return options;
}

// 1 row, column 2 improving with no positive entry.
void unbounded_task(LpTableau& t)
{
    // Column 1 is basic with value 1. Column 2 has a positive criterion and so can enter, but its
    // single entry is -1: the row reads x1 - x2 = 1, and x1 = 1 + x2 grows with x2 without a
    // limit.
    shape(t, 1, 2);
    t.rows[1][1] = 1;
    t.rows[1][2] = -1;
    t.rhs[1] = 1;
    t.basis[1] = 1;
    t.criteria[2] = 1;
}

TEST(LpDialogue, UnboundedTaskReportsItsTableau)
{
    for (int mode : {LP_DISPLAY_NONE, LP_DISPLAY_FIRST_AND_OPTIMAL}) {
        lad_test::ChildRun run = lad_test::run_in_child([mode](const std::string& path) {
            Engine e;
            ReportOutput out;
            // Status 99 marks a report file that could not be opened.
            if (!lad_test::open_file_report(out, path)) end_program(99);
            unbounded_task(e.tableau());
            LpStatus status = solve_lp(e.tableau(), e.work.lad.snapshot,
                                       lp_dialogue_options(out, mode), e.lad(), e.result());
            if (status == LpStatus::Unbounded) {
                // Tableau numbers start at 1 and a pivot leads to the next, so the current one is
                // pivot_count + 1. Here no pivot is possible and the number is 1.
                report_unbounded(e.tableau(), e.result().pivot_count + 1,
                                 mode == LP_DISPLAY_FIRST_AND_OPTIMAL, out);
            }
            close_report_stream(out);
            // The child's variables are out of the parent's reach, so the status travels as the
            // exit code.
            end_program(lad_test::exit_code_of(status));
        });
        SCOPED_TRACE(mode);
        EXPECT_EQ(run.status, lad_test::exit_code_of(LpStatus::Unbounded));
        EXPECT_NE(run.screen.find("FOUND AN UNBOUNDED MAXIMUM\n"), std::string::npos) << run.screen;
        std::size_t line = run.report.find("*** UNBOUNDED MAXIMUM (IN TABLEAU 1) ***\n");
        EXPECT_NE(line, std::string::npos) << run.report;
        std::size_t display = run.report.find("SIMPLEX-TABLEAU 1\n");
        if (mode == LP_DISPLAY_NONE) {
            EXPECT_EQ(display, std::string::npos);
            EXPECT_NE(run.screen.find("COMPUTED LINEAR PROGRAMMING TABLEAU 1\n"),
                      std::string::npos);
        } else {
            // The first tableau, and the same one again before the line.
            std::size_t again = run.report.find("SIMPLEX-TABLEAU 1\n", display + 1);
            // A heading not found gives npos, the largest size_t, so a missing first or second
            // display makes one of these comparisons fail.
            EXPECT_LT(display, again);
            EXPECT_LT(again, line);
        }
    }
}

TEST(LpDialogue, LevelFailureEndsTheProgramWithTheGuardsMessage)
{
    lad_test::ChildRun run =
        lad_test::run_in_child([](const std::string&) { report_level_failure(); });
    EXPECT_EQ(run.status, EXIT_STATUS_FAILURE);
    // The \a is the attention signal, which comes before the message.
    EXPECT_EQ(run.screen, "\aPROGRAM FAILURE IN MODULE ruzu_avainsarake\n");
}

TEST(LpDialogue, ProgressLineForEveryTableau)
{
    lad_test::ChildRun run = lad_test::run_in_child([](const std::string&) {
        Engine e;
        lad_test::load_data_text(
            lad_test::read_text_file(lad_test::engine_data_path("stackloss.dat")), e.data);
        lad_test::set_model(e, "STACKLOSS", {"AIRFLOW", "WATERTEMP", "ACIDCONC"});
        build_lp_task(e.data, e.model(), e.tableau());
        take_lp_snapshot(e.tableau(), e.work.lad.snapshot);
        ReportOutput out;
        solve_lp(e.tableau(), e.work.lad.snapshot, lp_dialogue_options(out), e.lad(), e.result());
        end_program(e.result().pivot_count);
    });
    ASSERT_GT(run.status, 0);
    std::vector<std::string> lines = lad_test::lines_of(run.screen);
    // One line for the starting tableau and one for each pivot: 4 pivots would give 5 lines,
    // numbered 1 to 5. ASSERT_GT above makes sure that there was a pivot to count.
    ASSERT_EQ(static_cast<int>(lines.size()), run.status + 1);
    for (int i = 0; i <= run.status; ++i) {
        EXPECT_EQ(lines[static_cast<std::size_t>(i)],
                  "COMPUTED LINEAR PROGRAMMING TABLEAU " + std::to_string(i + 1));
    }
}

TEST(LpDialogue, DisplayOfTheFirstAndTheOptimalTableau)
{
    // The small task has no positive criterion, so its first tableau is already optimal; the stack
    // loss data need pivots. This covers a first and an optimal tableau that are the same and two
    // that differ.
    for (bool optimal_at_once : {true, false}) {
        lad_test::ChildRun run = lad_test::run_in_child([optimal_at_once](const std::string& path) {
            Engine e;
            if (optimal_at_once) {
                shape(e.tableau(), 1, 2);
                e.tableau().rows[1][1] = 1;
                e.tableau().rhs[1] = 3;
                e.tableau().basis[1] = 1;
                e.tableau().criteria[2] = -1;
            } else {
                lad_test::load_data_text(
                    lad_test::read_text_file(lad_test::engine_data_path("stackloss.dat")), e.data);
                lad_test::set_model(e, "STACKLOSS", {"AIRFLOW", "WATERTEMP", "ACIDCONC"});
                build_lp_task(e.data, e.model(), e.tableau());
                // The display prints the names of columns, rows and levels, so they are set here,
                // unlike in the test with progress lines alone.
                name_lp_task(e.data, e.model(), e.tableau());
            }
            take_lp_snapshot(e.tableau(), e.work.lad.snapshot);
            ReportOutput out;
            if (!lad_test::open_file_report(out, path)) end_program(99);
            LpStatus status = solve_lp(e.tableau(), e.work.lad.snapshot,
                                       lp_dialogue_options(out, LP_DISPLAY_FIRST_AND_OPTIMAL),
                                       e.lad(), e.result());
            close_report_stream(out);
            // 98 stands for a solve that did not end with Ok, next to 99 for the file. ASSERT_LT
            // below rejects both, so that neither is taken for a pivot count.
            end_program(status == LpStatus::Ok ? e.result().pivot_count : 98);
        });
        SCOPED_TRACE(optimal_at_once ? "optimal at once" : "stack loss");
        ASSERT_LT(run.status, 98);
        const int last = run.status + 1;
        EXPECT_EQ(optimal_at_once, last == 1);
        std::vector<std::string> headings;
        for (const std::string& line : lad_test::lines_of(run.report)) {
            if (line.rfind("SIMPLEX-TABLEAU ", 0) == 0) headings.push_back(line);
        }
        // Two headings are expected even when last is 1: the tableau is then displayed once as the
        // first and once as the optimal one.
        EXPECT_EQ(headings, (std::vector<std::string>{"SIMPLEX-TABLEAU 1",
                                                      "SIMPLEX-TABLEAU " + std::to_string(last)}));
        // The display takes the place of the first progress line.
        std::vector<std::string> expected;
        // With last = 4 the lines for 2, 3 and 4 are expected, with last = 1 none at all.
        for (int n = 2; n <= last; ++n) {
            expected.push_back("COMPUTED LINEAR PROGRAMMING TABLEAU " + std::to_string(n));
        }
        EXPECT_EQ(lad_test::lines_of(run.screen), expected);
    }
}

TEST(LpDialogue, EachStandardErrorsNoteHasItsLine)
{
    struct Case {
        StdErrorsNote note;
        const char* screen;
    };
    // None is among the cases because it must leave the screen empty.
    const Case cases[] = {
        {StdErrorsNote::None, ""},
        {StdErrorsNote::NotEnoughObservations,
         "** NOT ENOUGH OBSERVATIONS FOR CALCULATING STANDARD ERRORS **\n"},
        {StdErrorsNote::TooManyObservations,
         "** TOO MANY OBSERVATIONS FOR CALCULATING STANDARD ERRORS **\n"},
    };
    for (const Case& c : cases) {
        lad_test::ChildRun run =
            lad_test::run_in_child([&c](const std::string&) { report_std_errors_note(c.note); });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.screen, c.screen);
    }
}

}  // namespace
