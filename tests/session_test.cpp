// The session's own sequence of questions, through the real program with scripted keys.

#include <gtest/gtest.h>

#include <string>

#include "run_binary.h"

namespace {

// Builds the path from the compile-time source directory, so the example is found whatever
// directory the test itself runs in.
std::string example_path(const std::string& name)
{
    return std::string(KOVRAMEL_SOURCE_DIR) + "/examples/" + name;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Position of `part` in `text` at or after `from`; npos when absent.
std::size_t find_after(const std::string& text, const std::string& part, std::size_t from)
{
    // An npos start is handed straight back, so the result of a failed search can be fed into the
    // next one without a check in between.
    return from == std::string::npos ? std::string::npos : text.find(part, from);
}

// True when the parts occur in this order.
bool in_order(const std::string& text, std::initializer_list<std::string> parts)
{
    // `at` is the position just past the previous match, and the next search starts there. Other
    // text may lie between two parts. Taking the earliest match each time leaves the most text for
    // the parts that follow, so an order that exists is not missed.
    std::size_t at = 0;
    for (const auto& p : parts) {
        at = find_after(text, p, at);
        if (at == std::string::npos) return false;
        // Stepping over the whole match lets a caller list the same part twice to demand two
        // separate occurrences. With the text "ab ab" and the parts "ab", "ab", the first is found
        // at 0, the search resumes at 2 and the second is found at 3. With the text "ab" the
        // second search fails.
        at += p.size();
    }
    return true;
}

using namespace dialogue;

}  // namespace

TEST(Session, StartUpScreenInPlainOutput)
{
    // The script stops at the first question, so whatever is printed up to there is the start-up
    // screen, followed by the closing line.
    RunResult r = run_kovramel({.dialogue = keys_end_at("INPUT FROM FILE (n,Y)?")});
    EXPECT_EQ(r.unanswered, "");
    EXPECT_EQ(r.status, 2);  // the keys ran out at the first question
    auto lines = output_lines(r.out);
    // An ASSERT rather than an EXPECT: the checks below index lines[0] to lines[7], and going on
    // with fewer lines would read past the end of the vector.
    ASSERT_GE(lines.size(), 8u) << r.out;
    EXPECT_EQ(lines[0], "Vernaluxis: LAD-Regression, Ver 1.6 by the kovramel maintainers");
    EXPECT_EQ(lines[1], "The kovramel project, free software  10-Oct-95");
    EXPECT_EQ(lines[2], std::string(80, '-'));
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The figures on this line are not compared, just the two labels around the first of
    // them.
    EXPECT_EQ(lines[3].rfind("HEAP AVAILABLE: ", 0), 0u);
    EXPECT_NE(lines[3].find(", REQUIRED: "), std::string::npos);
    // The frame characters take several bytes each in UTF-8 and the comparison is byte by byte, so
    // the encoding of this source file has to agree with what the program prints.
    EXPECT_EQ(lines[4], "╔═══════════════════════════════════════════╗");
    EXPECT_EQ(lines[5], "║ Enter ? for information on any item below ║");
    EXPECT_EQ(lines[6], "╚═══════════════════════════════════════════╝");
    EXPECT_EQ(lines[7].rfind("INPUT FROM FILE (n,Y)? ", 0), 0u);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "plain output has no escape sequences";
    // The closing line: one blank, DATE: date time, three blanks, ELAPSED: hh:mm:ss.hh
    const std::string& last = lines.back();
    EXPECT_EQ(last.rfind(" DATE: ", 0), 0u) << last;
    // Hours and minutes are fixed at zero and the seconds are left open, so a run that takes a
    // minute or longer fails here.
    EXPECT_NE(last.find("   ELAPSED: 00:00:"), std::string::npos) << last;
}

TEST(Session, AbortConfirmation)
{
    // Ctrl-C, then a key other than TAB: the same question again; then Ctrl-C and TAB.
    const std::string confirm = "Press TAB to confirm, any other key to cancel";
    // \x03 is the byte that Ctrl-C sends. The first round cancels with x, the second confirms with
    // TAB, and each key is tied to the question it answers.
    const Script script = keys_at("INPUT FROM FILE (n,Y)?", "\x03") + keys_at(confirm, "x") +
                          keys_at("INPUT FROM FILE (n,Y)?", "\x03") + keys_at(confirm, "\t");
    RunResult r = run_kovramel({.dialogue = script});
    EXPECT_EQ(r.unanswered, "") << r.out;
    // A confirmed abort ends with status 0, unlike the status 2 of a run whose keys ran out.
    EXPECT_EQ(r.status, 0);
    // The question and both abort lines are listed twice, so the check passes only if the
    // cancelled abort really led back to the same question and the second abort went through the
    // confirmation again.
    EXPECT_TRUE(in_order(r.out, {"INPUT FROM FILE (n,Y)? \n", "You requested program abort\n",
                                 "Press TAB to confirm, any other key to cancel\n",
                                 "INPUT FROM FILE (n,Y)? \n", "You requested program abort\n",
                                 "Press TAB to confirm, any other key to cancel\n", " DATE: "}))
        << r.out;
    // Abort goes directly to the closing line and does not pass through any of the AGAIN
    // questions.
    EXPECT_FALSE(contains(r.out, "AGAIN"));
}

TEST(Session, MissingInputFileAndAgainFromBeginning)
{
    TempDir dir;
    // No such file; no directory; start again: now the field starts empty; then give up.
    const Script script = input_file("") + directory("") + again_from_beginning("") +
                          input_file("\x1b[A") +  // Cursor-Up
                          directory("") + again_from_beginning("n");
    // The /i argument fills in the file name beforehand, so the empty first answer accepts
    // NOSUCH.DAT. The scratch directory is the working directory and holds no such file.
    RunResult r = run_kovramel({.args = {"/iNOSUCH.DAT"}, .dialogue = script, .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "");
    EXPECT_EQ(r.status, 0);
    // The name has to appear after INPUT FILE NAME? in both rounds although it is never typed in
    // the script: first it comes from the command line, then from Cursor-Up. The second NOT FOUND
    // shows that the recalled name was really used.
    EXPECT_TRUE(
        in_order(r.out, {"INPUT FILE NAME? NOSUCH.DAT\n",
                         "FILE " + dir.path + "/NOSUCH.DAT NOT FOUND\n", "DIRECTORY (N,y)? \n",
                         "AGAIN (from beginning) (n,Y)? \n", "INPUT FROM FILE (n,Y)? \n",
                         // Cursor-Up brings back the last name typed
                         "INPUT FILE NAME? NOSUCH.DAT\n", "NOT FOUND",
                         "AGAIN (from beginning) (n,Y)? n\n", " DATE: "}))
        << r.out;
}

TEST(Session, RegressionToAReportFile)
{
    TempDir dir;
    // The example is copied into the scratch directory, so the input and the report lie side by
    // side there and the source tree is not written to.
    write_file(dir.file("STACKLOS.DAT"), read_file(example_path("STACKLOS.DAT")));
    // The file named on the command line; STACKLOSS on the three other variables.
    const Script script = from_file("") + report_to("out.lis") +
                          regression("STACKLOSS", "AIRFLOW WATERTEMP ACIDCONC") + to_the_end();
    RunResult r = run_kovramel({.args = {"/iSTACKLOS.DAT"}, .dialogue = script, .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    std::string out_name = dir.path + "/out.lis";
    // This list follows one complete pass from the file name to the closing line. An entry that
    // ends in "? \n" is a question answered with Enter alone, so it also shows the default marked
    // by the capital letter. The repeated "Multiple regression analysis" line shows that the
    // program asks for another model after the first, and END leaves that loop.
    EXPECT_TRUE(
        in_order(r.out, {"INPUT FILE NAME? STACKLOS.DAT\n",
                         "VARIABLE NAMES ALREADY IN INPUT FILE (n,Y)? \n",
                         "ECHO INPUT ON SCREEN (N,y)? \n",
                         "Wait....\n",
                         "OUTPUT FILE NAME? out.lis\n",
                         "ALL OUTPUT FROM NOW ON WILL BE DIRECTED TO FILE " + out_name + "\n",
                         "FORMFEED TO SEPARATE PAGES (N,y)? \n",
                         "LEFT MARGIN (DEFAULT = 0)? \n",
                         "PRINT OBSERVATIONS (N,y)? \n",
                         "      AIRFLOW    WATERTEMP     ACIDCONC    STACKLOSS\n",
                         "Multiple regression analysis; To exit type END\n",
                         "NAME DEPENDENT VARIABLE? STACKLOSS\n",
                         "NAME THE EXPLAINING\n",
                         "DISPLAY LP-TASK (Warning: May produce extensive output) (N,y)? \n",
                         "COMPUTED LINEAR PROGRAMMING TABLEAU 1\n",
                         "LP SOLUTION FOUND\n",
                         "LAD REGRESSION ESTIMATES WRITTEN TO FILE " + out_name + "\n",
                         "PRINT THE RESIDUALS (N,y)? \n",
                         "DRAW LOW-RESOLUTION SCATTER DIAGRAMS (N,y)? \n",
                         "DRAW HIGH-RESOLUTION SCATTER DIAGRAMS ON THE SCREEN (N,y)? \n",
                         "Multiple regression analysis; To exit type END\n",
                         "NAME DEPENDENT VARIABLE? END\n",
                         "FILE " + out_name + " READY, SIZE ",
                         " BYTES\n",
                         "AGAIN (from the beginning of the program) (N,y)? \n",
                         " DATE: "}))
        << r.out;

    std::string report = read_file(out_name);
    // The header names the input file as it is on disk (the scratch directory's name is lower
    // case).
    std::string input_path = dir.path + "/STACKLOS.DAT";
    EXPECT_TRUE(file_exists_at(input_path));
    // The coefficient entries stop after the first number of each row, so standard errors,
    // t-values and probabilities are not compared. The inaccuracy of the solution is likewise
    // checked by its label alone.
    EXPECT_TRUE(in_order(
        report,
        {"\n\n\n\nVernaluxis: LAD-Regression for PC compatibles by ", "\n" + input_path + "\n",
         " Stack loss of a plant oxidising ammonia to nitric acid (Brownlee, 1965)\n",
         "LAD REGRESSION ANALYSIS ESTIMATION RESULTS\n",
         "     VARIABLE         COEFF       STD.ERR       t-VALUE      Prob>|t|\n",
         "    INTERCEPT      -39.6899", "      AIRFLOW        0.8319",
         "    WATERTEMP        0.5739", "     ACIDCONC       -0.0609", "DEPENDENT VARIABLE\n",
         "    STACKLOSS\n", "NUMBER OF EXPLAINING VARIABLES      =             3\n",
         "NUMBER OF OBSERVATIONS              =            21\n",
         "INACCURACY OF THE LP SOLUTION       = ", "READY\n"}))
        << report;
    // The size on the screen is the size of the file.
    EXPECT_TRUE(contains(r.out, "READY, SIZE " + std::to_string(report.size()) + " BYTES\n"));
}

TEST(Session, KeyboardDataGoToTheScreen)
{
    // Data typed at the keyboard: no output question; the report appears on the screen.
    const Script script = from_keyboard("X Y", {"1 3", "2 5", "3 7", "4 9", "5 20"}) + listing() +
                          regression("Y", "X") + to_the_end();
    RunResult r = run_kovramel({.dialogue = script});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(contains(r.out, "OUTPUT FILE NAME"));
    EXPECT_FALSE(contains(r.out, "VARIABLE NAMES ALREADY IN INPUT FILE"));
    EXPECT_FALSE(contains(r.out, "ECHO INPUT ON SCREEN"));
    // The first four points lie exactly on Y = 1 + 2X and the fifth, 20 instead of 11, is an
    // outlier. The least absolute deviations line ignores it and gives 1.0000 and 2.0000, whereas
    // least squares would give -2.6 and 3.8, so these numbers tell the two methods apart. END is
    // typed at prompt 006 because five observations came before it.
    EXPECT_TRUE(in_order(r.out, {"INPUT FROM FILE (n,Y)? n\n", "VARIABLES> X Y\n",
                                 "After the last observation write END\n", "OBSERV001> 1 3\n",
                                 "OBSERV006> END\n", "PRINT OBSERVATIONS (N,y)? \n",
                                 "NAME DEPENDENT VARIABLE? Y\n", "LP SOLUTION FOUND\n",
                                 "LAD REGRESSION ANALYSIS ESTIMATION RESULTS\n",
                                 "    INTERCEPT        1.0000", "            X        2.0000",
                                 "NUMBER OF OBSERVATIONS              =             5\n",
                                 "PRINT THE RESIDUALS (N,y)? \n"}))
        << r.out;
    EXPECT_FALSE(contains(r.out, "WRITTEN TO FILE"));
}

TEST(Session, DependentVariableAnswers)
{
    // N is refused, an unknown name is refused, too few observations for the model return to
    // the variable list, END leaves the loop.
    const Script script = from_keyboard("A B C", {"1 2 3", "2 3 5", "4 4 4"}) + listing() +
                          Script{{"NAME DEPENDENT VARIABLE?", "N"},
                                 {"NAME DEPENDENT VARIABLE?", "Q"},
                                 {"NAME DEPENDENT VARIABLE?", "A"},
                                 {"VARIABLES>", "B C"}} +
                          to_the_end();
    RunResult r = run_kovramel({.dialogue = script});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    // N is looked up as a variable name and not taken as a "no". A on B and C has three
    // coefficients counting the intercept, and at least one observation more than that is
    // demanded: 4, while the data has 3. After the refusal the program returns to the model
    // question, where END still works.
    EXPECT_TRUE(
        in_order(r.out, {"NAME DEPENDENT VARIABLE? N\n", "VARIABLE N NOT FOUND\n",
                         "NAME DEPENDENT VARIABLE? Q\n", "VARIABLE Q NOT FOUND\n",
                         "NAME DEPENDENT VARIABLE? A\n", "INSUFFICIENT DEGREES OF FREEDOM\n",
                         "AT LEAST 4 COMPLETE OBSERVATIONS NEEDED FOR THE ANALYSIS REQUESTED\n",
                         "Multiple regression analysis; To exit type END\n",
                         "NAME DEPENDENT VARIABLE? END\n",
                         "AGAIN (from the beginning of the program) (N,y)? \n"}))
        << r.out;
}

TEST(Session, AgainKeepsTheAnswersAsDefaults)
{
    TempDir dir;
    // The file has no line of names, which is why the names must come from the keyboard in both
    // passes.
    write_file(dir.file("A.DAT"), "1 2\n2 3\n3 5\n");
    // Names from the keyboard, echo on, the report on the screen, END at once, again.
    const Script first_pass = input_file("A.DAT") + names_from_keyboard("X Y", "y") +
                              report_to_screen() + end_regressions() + start_again("y");
    // The second pass asks with the first one's answers as its defaults; the
    // keys run out at the echo question.
    const Script second_pass =
        input_file("A.DAT") +
        Script{{"VARIABLE NAMES ALREADY IN INPUT FILE (N,y)?", ""}, {"VARIABLES>", "X Y"}} +
        keys_end_at("ECHO INPUT ON SCREEN (n,Y)?");
    // The capital letter in a question marks its default. The answer n turns (n,Y) into (N,y) for
    // the variable names, and the answer y turns (N,y) into (n,Y) for the echo. The script looks
    // for the changed wording, so a default that was not kept would leave questions unanswered.
    RunResult r = run_kovramel({.dialogue = first_pass + second_pass, .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 2);
    // In the second pass the names question gets an empty answer, yet the "from the keyboard" line
    // must appear again: Enter took over the earlier n.
    EXPECT_TRUE(in_order(r.out, {"VARIABLE NAMES ALREADY IN INPUT FILE (n,Y)? n\n",
                                 "You have chosen to give the variable names from the keyboard\n",
                                 "VARIABLES> X Y\n", "ECHO INPUT ON SCREEN (N,y)? y\n",
                                 "OBSERV001> 1 2\n", "OUTPUT DIRECTED TO SCREEN\n",
                                 "AGAIN (from the beginning of the program) (N,y)? y\n",
                                 "INPUT FROM FILE (n,Y)? \n", "INPUT FILE NAME? A.DAT\n",
                                 "VARIABLE NAMES ALREADY IN INPUT FILE (N,y)? \n",
                                 "You have chosen to give the variable names from the keyboard\n",
                                 "VARIABLES> X Y\n", "ECHO INPUT ON SCREEN (n,Y)? "}))
        << r.out;
}

TEST(Session, NoToAgainFromOutputChoiceCreatesNoReport)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), "X Y\n1 2\n2 3\n3 5\n");
    write_file(dir.file("OLD.LIS"), "keep me\n");
    // The existing file is not overwritten (default N), and the again-question is answered N.
    const Script script = from_file("A.DAT") + output_to("OLD.LIS") +
                          overwrite(dir.file("OLD.LIS"), "") + again_from_output_choice("n");
    RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        in_order(r.out, {"FILE " + dir.path + "/OLD.LIS ALREADY EXISTS\n", "OVERWRITE (N,y)? \n",
                         "AGAIN (from output choice) (n,Y)? n\n", " DATE: "}))
        << r.out;
    // The old contents must be unchanged to the byte, so merely choosing an existing file must not
    // open it in a way that empties it.
    EXPECT_EQ(read_file(dir.file("OLD.LIS")), "keep me\n");
}

TEST(Session, EndAtOnceStillCompletesTheReport)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), "X Y\n1 2\n2 3\n3 5\n");
    RunResult r = run_kovramel(
        {.dialogue = from_file("A.DAT") + report_to("R.LIS") + to_the_end(), .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    std::string report = read_file(dir.file("R.LIS"));
    // With no regression and no listing the report has no header, just the closing line: five
    // letters and a newline, hence SIZE 6 below.
    EXPECT_EQ(report, "READY\n");
    EXPECT_TRUE(contains(r.out, "FILE " + dir.path + "/R.LIS READY, SIZE 6 BYTES\n")) << r.out;
}

TEST(Session, ConfirmedAbortKeepsWhatTheReportHolds)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), "X Y\n1 2\n2 3\n3 5\n");
    // The observations are listed into the report, then the program is
    // aborted (Ctrl-C, TAB) at the first model question.
    const Script script = from_file("A.DAT") + output_to("R.LIS") + page_layout() + listing("y") +
                          keys_at("NAME DEPENDENT VARIABLE?", "\x03\t");
    RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(in_order(r.out, {"OBSERVATIONS WRITTEN TO FILE ", "NAME DEPENDENT VARIABLE? \n",
                                 "You requested program abort\n", " DATE: "}))
        << r.out;
    std::string report = read_file(dir.file("R.LIS"));
    // The listing was written before the abort, and the last of the three observations must be in
    // the file, so nothing already reported is lost.
    EXPECT_TRUE(contains(report, "OBSERVATION 3\n")) << report;
    EXPECT_FALSE(contains(report, "READY")) << "the report is not completed";
}

// A report that replaces a longer file leaves nothing of it, however the
// program ends: the regression and END, or a confirmed abort halfway.
TEST(Session, AReplacedReportLeavesNothingOfTheOldFile)
{
    std::string old_report;
    // The old file comes to 4692 bytes: 9 lines of 14, 90 of 15 and 201 of 16. It has to be longer
    // than either new report, or a leftover tail could not show.
    for (int i = 1; i <= 300; ++i) old_report += "AN OLD LINE " + std::to_string(i) + "\n";
    struct Case {
        const char* what;
        bool aborted;
    };
    for (const Case c : {Case{"to the end", false}, Case{"aborted", true}}) {
        SCOPED_TRACE(c.what);
        // Each case gets its own directory and a fresh old report, so the first run cannot
        // influence the second.
        TempDir dir;
        write_file(dir.file("A.DAT"), "X Y\n1 2\n2 3\n3 5\n");
        write_file(dir.file("R.LIS"), old_report);
        Script script = from_file("A.DAT") + output_to("R.LIS") +
                        overwrite(dir.file("R.LIS"), "y") + page_layout() + listing("y");
        // Both cases share the script up to the listing and part at the first model question.
        script = script + (c.aborted ? keys_at("NAME DEPENDENT VARIABLE?", "\x03\t")
                                     : regression("Y", "X") + to_the_end());
        RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path});
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        const std::string report = read_file(dir.file("R.LIS"));
        // This is the condition for the next check to mean anything: a new report as long as the
        // old file would cover all of it even if the file had not been shortened.
        ASSERT_LT(report.size(), old_report.size());
        EXPECT_FALSE(contains(report, "AN OLD LINE")) << report;
        EXPECT_TRUE(contains(report, "OBSERVATION 3\n")) << report;
        if (c.aborted) {
            EXPECT_FALSE(contains(report, "READY")) << report;
        } else {
            // READY must be the very end of the file, which also rules out old bytes after it.
            EXPECT_TRUE(report.ends_with("READY\n")) << report;
            EXPECT_TRUE(contains(r.out, "FILE " + dir.path + "/R.LIS READY, SIZE " +
                                            std::to_string(report.size()) + " BYTES\n"))
                << r.out;
        }
    }
}

TEST(Session, ASecondDataSetReplacesTheFirstCompletely)
{
    TempDir dir;
    // The first set is larger in every respect: a title line, three variables and four
    // observations against two variables and three observations. Whatever survives into the second
    // pass would therefore show up in R2.LIS.
    write_file(dir.file("A.DAT"), "!! first set\nP Q R\n1 2 3\n4 5 6\n7 8 10\n9 9 9\n");
    write_file(dir.file("B.DAT"), "X Y\n1 2\n2 4\n3 7\n");
    // Each data set with its observations listed in its own report, END at once.
    auto pass = [](const std::string& data, const std::string& report) {
        // The script stops short of the AGAIN question, so the caller decides whether another data
        // set follows.
        return from_file(data) + output_to(report) + page_layout() + listing("y") +
               end_regressions();
    };
    const Script script =
        pass("A.DAT", "R1.LIS") + start_again("y") + pass("B.DAT", "R2.LIS") + start_again("n");
    RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    std::string first = read_file(dir.file("R1.LIS"));
    std::string second = read_file(dir.file("R2.LIS"));
    EXPECT_TRUE(contains(first, " first set\n")) << first;
    EXPECT_TRUE(contains(first, "OBSERVATION 4\n")) << first;
    EXPECT_FALSE(contains(second, "first set")) << second;
    EXPECT_FALSE(contains(second, "OBSERVATION 4")) << second;
    // The blanks in front make this match a right-aligned column heading and not just any capital
    // P in the report.
    EXPECT_FALSE(contains(second, "           P")) << second;
    // The last row expected is the third observation of B.DAT, 3 and 7, followed by the closing
    // line.
    EXPECT_TRUE(in_order(second, {"           X            Y\n", "OBSERVATION 3\n",
                                  "        3.000        7.000\n", "READY\n"}))
        << second;
}
