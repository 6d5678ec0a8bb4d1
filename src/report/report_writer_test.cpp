/*
 * Checks the report writer from the outside: reports are written to scratch files and read back
 * whole, so that margins, line ends and encoding are compared byte for byte. Whatever writes to
 * the screen, waits for a key or ends the program runs in a child process, whose output and exit
 * status are then examined. Write failures come from /dev/full, and the printer is a shell script
 * named lp placed first in PATH. Tests that use ReportOutput mostly share one order: prepare,
 * open, write, close, and only then read the file.
 */
#include "report/report_writer.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/spooler.h"
#include "report/report_test_support.h"
#include "support/exit_actions.h"
#include "support/runtime_error.h"

namespace {

using namespace report_test;

// Spelled out in full instead of being built from the writer's constants, so that a change to
// either part of the title line shows up here.
const std::string TITLE = "Vernaluxis: LAD-Regression for PC compatibles by the kovramel project "
                          "maintainers (see README)";
const std::string DATE_TIME = "Fri-13-October-1995 12:34:56";

// ---- the page header ---------------------------------------------------------------

TEST(PageHeader, SeparatorMarginAndCommentVariants)
{
    // Both page separators are tried with and without a comment, and with no margin, a small one
    // and the largest one allowed.
    const struct {
        int margin;
        bool formfeed;
        std::string comment;
    } cases[] = {
        {0, false, ""}, {0, true, ""}, {20, false, "Sales of 1994"}, {20, true, "Sales of 1994"},
        {3, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("margin " + std::to_string(c.margin) +
                     (c.formfeed ? " formfeed" : " blank lines") + " comment '" + c.comment + "'");
        ScratchDir dir;
        ReportOutput out;
        prepare_file_report(out, dir.file("out.lis"), c.margin, c.formfeed);
        // Lower-case letters and the national letters å ä ö (code page 437) are
        // shown as they are: the header names the file as it is on disk.
        out.input_file_name = "/home/u/k\x86r\x84\x94.dat";
        ASSERT_TRUE(open_report_stream(out));
        write_page_header(out, c.comment, DATE_TIME);
        ASSERT_TRUE(close_report_stream(out));

        const std::string m = blanks(c.margin);
        std::vector<std::string> expected;
        // The form feed stands on a line of its own after the margin, in place of the four blank
        // lines. Those lines carry the margin too, so at margin 20 they hold 20 blanks each and
        // are not empty.
        if (c.formfeed) {
            expected.push_back(m + "\f");
        } else {
            for (int i = 0; i < 4; ++i) expected.push_back(m);
        }
        expected.push_back(m + TITLE);
        expected.push_back(m + DATE_TIME);
        // The name's bytes are not valid UTF-8, so they are read as code page 437 and each of the
        // three letters comes out as two bytes.
        expected.push_back(m + "/home/u/k\xc3\xa5r\xc3\xa4\xc3\xb6.dat");  // UTF-8 å ä ö
        if (!c.comment.empty()) expected.push_back(m + c.comment);
        std::string text = slurp(dir.file("out.lis"));
        EXPECT_EQ(lines_of(text), expected);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find('\r'), std::string::npos);
    }
}

// ---- rows of items -------------------------------------------------------------------

struct RowCase {
    int margin;
    int items;
    std::vector<std::string> expected;  // the lines, then "NEXT" written with write_counted_line
};

TEST(RowsOfItems, BreakEveryColumnsPerRowAndKeepOneMargin)
{
    // Builds the text of one row: items(1, 3) gives " I1 I2 I3", with the leading blank that each
    // item carries.
    auto items = [](int from, int to) {
        std::string s;
        for (int i = from; i <= to; ++i) s += " I" + std::to_string(i);
        return s;
    };
    const std::string m = blanks(20);
    // Twelve items fill two rows, so end_row adds nothing and NEXT uses the margin that the last
    // item left behind. Thirteen leave one item in a third row, which end_row has to finish. With
    // no items, NEXT goes on the line that write_margin began, so no empty line appears.
    const RowCase cases[] = {
        {0, 12, {items(1, 6), items(7, 12), "NEXT"}},
        {0, 13, {items(1, 6), items(7, 12), items(13, 13), "NEXT"}},
        {0, 0, {"NEXT"}},
        {20, 12, {m + items(1, 6), m + items(7, 12), m + "NEXT"}},
        {20, 13, {m + items(1, 6), m + items(7, 12), m + items(13, 13), m + "NEXT"}},
        {20, 0, {m + "NEXT"}},
        {20, 5, {m + items(1, 5), m + "NEXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("margin " + std::to_string(c.margin) + ", " + std::to_string(c.items) +
                     " items");
        ScratchDir dir;
        ReportOutput out;
        prepare_file_report(out, dir.file("rows.lis"), c.margin);
        ASSERT_TRUE(open_report_stream(out));
        int counter = 0;
        // write_row_item writes a margin only after a full row, so the first row has to get its
        // margin here.
        write_margin(out);
        for (int i = 1; i <= c.items; ++i)
            write_row_item(out, i, " I" + std::to_string(i), counter);
        end_row(out, c.items, true, counter);
        write_counted_line(out, "NEXT", counter);
        ASSERT_TRUE(close_report_stream(out));
        EXPECT_EQ(lines_of(slurp(dir.file("rows.lis"))), c.expected);
        // Every line written, NEXT included, was counted.
        EXPECT_EQ(counter, static_cast<int>(c.expected.size()));
    }
}

// Three full rows in a loop that asks for a margin each time round. From the second round on, the
// previous row's last item has already written it, and write_margin must see that and add nothing;
// otherwise the rows would be indented by 8 instead of 4.
TEST(RowsOfItems, RowsThatFollowOneAnotherKeepTheirMargin)
{
    ScratchDir dir;
    ReportOutput out;
    prepare_file_report(out, dir.file("rows.lis"), 4);
    out.columns_per_row = 3;
    ASSERT_TRUE(open_report_stream(out));
    int counter = 0;
    for (int row = 0; row < 3; ++row) {
        write_margin(out);
        for (int i = 1; i <= 3; ++i) write_row_item(out, i, " R" + std::to_string(row), counter);
        end_row(out, 3, true, counter);
    }
    write_report_text(out, "COEFFICIENTS: ");
    // The checked write adds no margin of its own, so it continues the line that write_report_text
    // began.
    report_write_checked(out, "OBJECTIVE MIN");
    report_line_end_checked(out);
    ASSERT_TRUE(close_report_stream(out));
    const std::string m = blanks(4);
    std::vector<std::string> expected = {m + " R0 R0 R0", m + " R1 R1 R1", m + " R2 R2 R2",
                                         m + "COEFFICIENTS: OBJECTIVE MIN"};
    EXPECT_EQ(lines_of(slurp(dir.file("rows.lis"))), expected);
}

// An item goes to the file but its row is ended on the screen: the line feed must appear in the
// child's output and not in the file, which keeps a bare "A". The counter still advances.
TEST(RowsOfItems, EndRowToTheScreenLeavesTheReportAlone)
{
    ScratchDir dir;
    ReportOutput out;
    prepare_file_report(out, dir.file("rows.lis"));
    ChildResult child = run_in_child([&] {
        report_test::open_report_or_end(out);
        int counter = 0;
        write_row_item(out, 1, "A", counter);
        end_row(out, 1, false, counter);
        con_write("counted " + std::to_string(counter));
        // Status 8 tells a failed close from a failed opening, which ends the child with 9.
        if (!close_report_stream(out)) end_program(8);
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.screen, "\ncounted 1");
    EXPECT_EQ(slurp(dir.file("rows.lis")), "A");
}

// ---- counting and the page pause ---------------------------------------------------------

TEST(LineCounting, AFileResetsTheCounterAfterEighteenLinesWithoutAPrompt)
{
    ScratchDir dir;
    ReportOutput out;
    prepare_file_report(out, dir.file("count.lis"));
    ChildResult child = run_in_child([&] {
        report_test::open_report_or_end(out);
        int counter = 0;
        std::string seen;
        for (int i = 1; i <= 40; ++i) {
            write_counted_line(out, "L" + std::to_string(i), counter);
            // Noted after the call, so a counter that has just been reset is seen as 0.
            seen += std::to_string(counter) + " ";
        }
        con_write(seen);
        if (!close_report_stream(out)) end_program(8);
    });
    EXPECT_EQ(child.status, 0);
    std::string expected;
    for (int i = 1; i <= 40; ++i) expected += std::to_string(i % 18) + " ";
    EXPECT_EQ(child.screen, expected);
    EXPECT_EQ(lines_of(slurp(dir.file("count.lis"))).size(), 40u);
}

// The two line feeds passed as keys answer the two pauses expected in 40 lines. The position of
// each prompt is found from the number of the last "L" line before it.
TEST(LineCounting, TheScreenPausesAfterEveryEighteenCountedLines)
{
    ChildResult child = run_in_child(
        [] {
            ReportOutput out;
            out.destination_name = "CON";
            report_test::open_report_or_end(out);
            int counter = 0;
            for (int i = 1; i <= 40; ++i) write_counted_line(out, "L" + std::to_string(i), counter);
            close_report_stream(out);
        },
        "\n\n");
    EXPECT_EQ(child.status, 0);
    std::vector<std::string> lines = lines_of(child.screen);
    std::vector<int> pauses;
    int last_line = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("ENTER TO CONTINUE: ", 0) == 0) {
            pauses.push_back(last_line);
        } else if (!lines[i].empty() && lines[i][0] == 'L') {
            last_line = std::atoi(lines[i].c_str() + 1);
            // Prompts take up lines of the output as well, so those seen so far are subtracted:
            // L19 is at index 19, after one prompt, and 19 + 1 - 1 gives 19.
            EXPECT_EQ(last_line, static_cast<int>(i + 1 - pauses.size())) << "lines in order";
        }
    }
    // After the pause at 36 just four more lines are counted, too few for a third.
    EXPECT_EQ(pauses, (std::vector<int>{18, 36}));
    EXPECT_EQ(last_line, 40);
}

// No ReportOutput takes part, so the row length can only come from the fixed six. Eight items make
// a full line and one that end_screen_row finishes, two in the count; six make one line, and
// end_screen_row must not add an empty one.
TEST(ScreenRows, SixItemsToALineWhateverTheColumnsPerRow)
{
    ChildResult child = run_in_child([] {
        int counter = 0;
        for (int i = 1; i <= 8; ++i) write_screen_row_item(i, " N" + std::to_string(i), counter);
        end_screen_row(8, counter);
        con_write("counted " + std::to_string(counter));
        con_line_end();
        counter = 0;
        for (int i = 1; i <= 6; ++i) write_screen_row_item(i, " M" + std::to_string(i), counter);
        end_screen_row(6, counter);
        con_write("counted " + std::to_string(counter));
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.screen, " N1 N2 N3 N4 N5 N6\n N7 N8\ncounted 2\n M1 M2 M3 M4 M5 M6\ncounted 1");
}

// ---- labelled lines and plain text --------------------------------------------------------

TEST(LabelledLines, PadTheLabelAndNeverCutIt)
{
    ScratchDir dir;
    ReportOutput out;
    prepare_file_report(out, dir.file("labels.lis"), 2);
    ASSERT_TRUE(open_report_stream(out));
    write_labelled_real(out, "SUM OF ABSOLUTE RESIDUALS", 1234.5678, 36, 13, 4);
    // This label has 40 characters, more than the field of 36, so it is kept whole and "= "
    // follows at once.
    write_labelled_real(out, "A LABEL OF FORTY CHARACTERS, LONGER: YES", -0.5, 36, 13, 4);
    write_labelled_integer(out, "NUMBER OF OBSERVATIONS", 42, 36, 13);
    // The value needs 7 characters in a field of 4: it is written in full and pushes the line out
    // instead of losing digits.
    write_labelled_integer(out, "N", -123456, 3, 4);
    ASSERT_TRUE(close_report_stream(out));
    std::vector<std::string> expected = {
        "  SUM OF ABSOLUTE RESIDUALS" + blanks(11) + "= " + blanks(4) + "1234.5678",
        "  A LABEL OF FORTY CHARACTERS, LONGER: YES= " + blanks(6) + "-0.5000",
        "  NUMBER OF OBSERVATIONS" + blanks(14) + "= " + blanks(11) + "42",
        "  N  = -123456",
    };
    EXPECT_EQ(lines_of(slurp(dir.file("labels.lis"))), expected);
}

// Accented letters become two bytes and box-drawing characters three, so six characters and a
// blank give 16 bytes, followed by a single line feed without a carriage return.
TEST(ReportStream, WritesCodePage437AsUtf8WithLinuxLineEnds)
{
    ScratchDir dir;
    ReportOutput out;
    prepare_file_report(out, dir.file("text.lis"));
    ASSERT_TRUE(open_report_stream(out));
    report_put(out, "\x8e\x8f\x99 \xc9\xcd\xbc");
    report_put_line_end(out);
    check_report_io(out);
    ASSERT_TRUE(close_report_stream(out));
    EXPECT_EQ(slurp(dir.file("text.lis")),
              "\xc3\x84\xc3\x85\xc3\x96 \xe2\x95\x94\xe2\x95\x90\xe2\x95\x9d\n");
}

TEST(ReportStream, OpeningReplacesOnlyWhatWasAgreedToAndRefusesWhatCannotBeCreated)
{
    ScratchDir dir;
    std::string path = dir.file("old.lis");
    spit(path, "an old report that is longer than the new one\n");
    // Not agreed to: the file is there, and it stays as it is.
    ReportOutput kept;
    prepare_file_report(kept, path);
    // prepare_file_report marks a file already at the path as agreed to, so the agreement has to
    // be withdrawn by hand for this case.
    kept.replace_agreed = false;
    EXPECT_EQ(create_report_stream(kept), ReportOpening::Exists);
    EXPECT_FALSE(kept.stream.open);
    EXPECT_EQ(slurp(path), "an old report that is longer than the new one\n");
    // The input file, reached by a link, is never opened.
    spit(dir.file("data.dat"), "X Y\n");
    ASSERT_EQ(symlink(dir.file("data.dat").c_str(), dir.file("link.lis").c_str()), 0);
    ReportOutput input;
    // The helper gives its agreement for what is at the link, yet the opening must still be
    // refused: agreeing to a replacement does not extend to the input file.
    prepare_file_report(input, dir.file("link.lis"));
    input.input_file_name = dir.file("data.dat");
    EXPECT_EQ(create_report_stream(input), ReportOpening::InputFile);
    EXPECT_EQ(slurp(dir.file("data.dat")), "X Y\n");

    // Agreed to: the report takes the file's place whole, whether it is
    // shorter or longer than the old one, and however it ends: closed, or cut
    // where it was when the program stops early.
    const std::string old_text = "an old report that is longer than the new one\n";
    // At 3000 bytes against a buffer of 2048, the first part is written out in the middle of the
    // line and the rest later.
    const std::string long_line(3000, 'L');  // more than the buffer holds
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool closed;
    };
    const Case cases[] = {
        {"shorter, closed", {"NEW"}, true},
        {"longer, closed", {long_line, "NEW"}, true},
        {"nothing written, closed", {}, true},
        {"shorter, cut at an early end", {"NEW"}, false},
        {"longer, cut at an early end", {long_line, "NEW"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spit(path, old_text);
        ReportOutput out;
        // The helper records the file as it stands now, so the old text has to be in place first.
        prepare_file_report(out, path);
        ASSERT_TRUE(open_report_stream(out));
        int counter = 0;
        std::string expected;
        for (const std::string& line : c.lines) {
            write_counted_line(out, line, counter);
            expected += line + "\n";
        }
        if (c.closed) {
            ASSERT_TRUE(close_report_stream(out));
        } else {
            // The flush must precede the cut, which goes by the bytes written out. Without it
            // "NEW" would still be in the buffer and the file would be cut to nothing instead of
            // to 4 bytes.
            ASSERT_TRUE(flush_report_stream(out));
            ASSERT_TRUE(cut_report_file(out));
        }
        // Read before the close in the early-end cases, so the result is owed to the flush and the
        // cut alone.
        EXPECT_EQ(slurp(path), expected);
        if (!c.closed) {
            ASSERT_TRUE(close_report_stream(out));
        }
    }

    // A folder cannot be opened as a report, and missing folders on the way to a file are not
    // created.
    for (const std::string& bad : {dir.path, dir.file("missing/dir/out.lis")}) {
        ReportOutput refused;
        prepare_file_report(refused, bad);
        EXPECT_FALSE(open_report_stream(refused)) << bad;
        EXPECT_FALSE(refused.stream.open);
    }
}

TEST(ReportStream, TheScreenGoesByTheFlagOrTheNameAndNulNeedsNoFile)
{
    ScratchDir dir;
    // Without the to-file flag a name left from an earlier pass is not touched.
    const std::string earlier = dir.file("earlier.lis");
    spit(earlier, "the earlier report\n");
    for (std::string name : {"con", "CON", "Con", earlier.c_str()}) {
        ReportOutput out;
        out.destination_name = name;
        // The three spellings of "con" have the flag set and reach the screen by their name; the
        // earlier report's path has it unset and reaches the screen by the flag.
        out.to_file = name != earlier;
        // Set to values that the opening has to clear, since the screen takes neither a margin nor
        // a form feed.
        out.left_margin = 5;
        out.formfeed = true;
        ASSERT_TRUE(open_report_stream(out)) << name;
        EXPECT_EQ(out.stream.kind, ReportKind::Screen) << name;
        EXPECT_EQ(out.left_margin, 0);
        EXPECT_FALSE(out.formfeed);
        EXPECT_TRUE(close_report_stream(out));
    }
    EXPECT_EQ(slurp(earlier), "the earlier report\n");
    ReportOutput nul;
    prepare_file_report(nul, "nul");
    ASSERT_TRUE(open_report_stream(nul));
    int counter = 0;
    for (int i = 0; i < 500; ++i) write_counted_line(nul, "discarded line of text", counter);
    EXPECT_TRUE(close_report_stream(nul));
    // Each line is 23 bytes with its line feed, 11500 in all, so the buffer was drained several
    // times. The count outlives the close and is reset at the next opening.
    EXPECT_GT(nul.stream.bytes_written, 2048);
}

// ---- failures ------------------------------------------------------------------------------

bool have_dev_full()
{
    struct stat st {};
    // An ordinary file of that name would accept the writes, so a character device is required.
    return stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode);
}

TEST(ReportFailure, AFullDeviceEndsGuardedWritesWithTheIoMessage)
{
    if (!have_dev_full()) GTEST_SKIP() << "no /dev/full";
    ChildResult child = run_in_child([] {
        install_error_reporter();
        ReportOutput out;
        prepare_file_report(out, "/dev/full");
        report_test::open_report_or_end(out);
        int counter = 0;
        // Lines of 21 bytes fill the buffer during the 98th, where the first drain fails and the
        // guarded write ends the child. A thousand lines leave ample room for that, and a file
        // destination does not stop for a key.
        for (int i = 0; i < 1000; ++i) write_counted_line(out, "a line of the report", counter);
        con_write("not reached");
    });
    EXPECT_EQ(child.status, EXIT_STATUS_FAILURE);
    EXPECT_EQ(child.screen, "\aI/O error: Device not ready or is full\n");
}

TEST(ReportFailure, AFullDeviceStopsUnguardedWritesWithARuntimeError)
{
    if (!have_dev_full()) GTEST_SKIP() << "no /dev/full";
    ChildResult child = run_in_child([] {
        install_error_reporter();
        ReportOutput out;
        prepare_file_report(out, "/dev/full");
        report_test::open_report_or_end(out);
        for (int i = 0; i < 1000; ++i) {
            report_write_checked(out, "a line of the report");
            report_line_end_checked(out);
        }
        con_write("not reached");
    });
    EXPECT_EQ(child.status, EXIT_STATUS_FAILURE);
    std::vector<std::string> lines = lines_of(child.screen);
    // An assertion that ends the test, because the lines below index into the vector.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "A runtime error number 101 has occurred in KOVRAMEL");
    EXPECT_EQ(lines[2], "Interpretation: Disk write error");
    EXPECT_EQ(child.screen.find("not reached"), std::string::npos);
}

// A short line stays in the buffer, so its write succeeds and the failure first shows when the
// buffer is forced out, once by the flush and once by the close.
TEST(ReportFailure, FlushAndCloseReportWhatTheBufferCouldNotWrite)
{
    if (!have_dev_full()) GTEST_SKIP() << "no /dev/full";
    ReportOutput out;
    prepare_file_report(out, "/dev/full");
    ASSERT_TRUE(open_report_stream(out));
    int counter = 0;
    write_counted_line(out, "fits in the buffer", counter);
    EXPECT_FALSE(flush_report_stream(out));
    EXPECT_EQ(runtime_error_number_for_errno(out.stream.io_error, true), 101);
    // Cleared by hand because the next guarded write would find the failure and end the whole test
    // program. It also lets new text into the buffer, which the close then fails to write.
    out.stream.io_error = 0;
    write_counted_line(out, "READY", counter);
    EXPECT_FALSE(close_report_stream(out));
    EXPECT_FALSE(out.stream.open);
}

// ---- the printer -----------------------------------------------------------------------------

class PrinterReport : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string saved_path;
    // PATH and the spooler's time limit belong to the whole process, so TearDown puts both back
    // for the tests that follow. The scratch folder goes first in PATH, so its lp is found before
    // an installed one, and the short limit keeps the hanging spooler from holding up the run.
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        saved_path = path != nullptr ? path : "";
        setenv("PATH", (dir.path + ":" + saved_path).c_str(), 1);
        spooler_set_time_limit(300);
    }
    void TearDown() override
    {
        setenv("PATH", saved_path.c_str(), 1);
        spooler_set_time_limit(SPOOLER_TIME_LIMIT_MS);
    }
    void install_lp(const std::string& body)
    {
        std::string path = dir.file("lp");
        spit(path, "#!/bin/sh\n" + body + "\n");
        // Without the execute permission the script could not be started as a command.
        chmod(path.c_str(), 0755);
    }
};

TEST_F(PrinterReport, ThePrinterGetsTheReportThroughTheSpooler)
{
    install_lp("cat > '" + dir.file("printed") + "'");
    ReportOutput out;
    prepare_file_report(out, "lpt1", 2, true);
    ASSERT_TRUE(open_report_stream(out));
    EXPECT_EQ(out.stream.kind, ReportKind::Printer);
    write_page_header(out, "", DATE_TIME);
    int counter = 0;
    // Each line is 10 bytes in UTF-8, 3000 in all, so the spooler receives part of the report
    // while it is being written and the rest at the close.
    for (int i = 0; i < 300; ++i) write_counted_line(out, "LINE \x8e", counter);
    ASSERT_TRUE(close_report_stream(out));
    // The margin stands before the form feed as well, and the empty comment leaves no line after
    // the file name.
    std::string expected = "  \f\n  " + TITLE + "\n  " + DATE_TIME + "\n  data.dat\n";
    for (int i = 0; i < 300; ++i) expected += "  LINE \xc3\x84\n";
    EXPECT_EQ(slurp(dir.file("printed")), expected);
}

TEST_F(PrinterReport, WithoutASpoolerThePrinterCannotBeOpened)
{
    // PATH is narrowed to the scratch folder, where this test puts no lp, so an installed spooler
    // cannot be found either.
    setenv("PATH", dir.path.c_str(), 1);
    ReportOutput out;
    prepare_file_report(out, "PRN");
    EXPECT_FALSE(open_report_stream(out));
}

TEST_F(PrinterReport, AHungOrFailingSpoolerFailsTheClose)
{
    // The first script reads nothing and outlasts the time limit; the second takes the whole
    // report and fails by its exit status alone. The few bytes of the report wait in the buffer,
    // so opening and writing succeed and the close has to report the failure.
    for (const char* body : {"exec sleep 1000", "cat > /dev/null; exit 1"}) {
        SCOPED_TRACE(body);
        install_lp(body);
        ReportOutput out;
        prepare_file_report(out, "prn");
        ASSERT_TRUE(open_report_stream(out));
        int counter = 0;
        write_counted_line(out, "READY", counter);
        EXPECT_FALSE(close_report_stream(out));
    }
}

// The spooler exits without reading, so a write to the pipe must fail. The child has to end with
// the ordinary failure status and message, not be killed by the broken pipe's signal, which would
// show as 128 plus the signal's number.
TEST_F(PrinterReport, ASpoolerThatDiesAtOnceEndsTheReportWithTheIoMessage)
{
    install_lp("exit 0");
    ChildResult child = run_in_child([] {
        ReportOutput out;
        prepare_file_report(out, "PRN");
        report_test::open_report_or_end(out);
        // More than the pipe holds: the writes wait until the spooler is gone.
        int counter = 0;
        // About 210000 bytes in total, well beyond the usual 64 KiB of a Linux pipe.
        for (int i = 0; i < 10000; ++i) write_counted_line(out, "a line of the report", counter);
        con_write("not reached");
    });
    EXPECT_EQ(child.status, EXIT_STATUS_FAILURE);
    EXPECT_EQ(child.screen, "\aI/O error: Device not ready or is full\n");
}

}  // namespace
