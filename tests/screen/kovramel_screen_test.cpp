// The real program on a terminal: its fixed rows, its colours, and the
// terminal as the user finds it afterwards.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <string>

#include "screen_harness.h"
#include "support/test_support.h"

namespace {

constexpr int ANSI_BLACK = 0;
constexpr int ANSI_BRIGHT_YELLOW = 11;  // the program's normal text
constexpr int ANSI_BRIGHT_CYAN = 14;    // its help texts and the information box

constexpr const char* FIRST_QUESTION = "INPUT FROM FILE (n,Y)?";
const std::string BOX_TOP = "╔═══════════════════════════════════════════╗";
const std::string BOX_TEXT = "║ Enter ? for information on any item below ║";
const std::string BOX_BOTTOM = "╚═══════════════════════════════════════════╝";

bool start_at_first_question(Screen& s, const ScreenOptions& o = {})
{
    std::string error;
    if (!screen_start(s, o, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    bool there = screen_wait_for_text(s, FIRST_QUESTION, 20000);
    EXPECT_TRUE(there) << screen_dump(s);
    screen_pump(s, 100);
    return there;
}

// Ctrl-C, then TAB to confirm: the user's own way out.
void abort_confirmed(Screen& s)
{
    screen_send(s, "\x03");
    ASSERT_TRUE(screen_wait_for_text(s, "Press TAB to confirm")) << screen_dump(s);
    screen_send(s, "\t");
    ASSERT_TRUE(screen_wait_exit(s)) << screen_dump(s);
}

void expect_cell_colours(const Screen& s, const std::string& text, int fg, int bg)
{
    int row = 0, column = 0;
    ASSERT_TRUE(screen_find(s, text, row, column)) << text << "\n" << screen_dump(s);
    ScreenCell cell = screen_cell(s, row, column);
    EXPECT_EQ(cell.fg, fg) << text;
    EXPECT_EQ(cell.bg, bg) << text;
}

TEST(ProgramScreen, StartScreenHasTheBannerTheBoxAndTheFirstQuestion)
{
    Screen s;
    ASSERT_TRUE(start_at_first_question(s));
    int row = 0, column = 0;
    ASSERT_TRUE(screen_find(s, PRODUCT_TITLE_TEXT, row, column));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(screen_row(s, 3), repeat('-', 80));
    ASSERT_TRUE(screen_find(s, "HEAP AVAILABLE", row, column)) << screen_dump(s);
    EXPECT_EQ(row, 4);

    int box = 0;
    ASSERT_TRUE(screen_find(s, BOX_TOP, box, column)) << screen_dump(s);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(screen_row(s, box + 1), BOX_TEXT);
    EXPECT_EQ(screen_row(s, box + 2), BOX_BOTTOM);
    expect_cell_colours(s, "Enter ?", ANSI_BRIGHT_CYAN, ANSI_BLACK);
    expect_cell_colours(s, BOX_TOP, ANSI_BRIGHT_CYAN, ANSI_BLACK);
    expect_cell_colours(s, FIRST_QUESTION, ANSI_BRIGHT_YELLOW, ANSI_BLACK);
    expect_cell_colours(s, PRODUCT_TITLE_TEXT, ANSI_BRIGHT_YELLOW, ANSI_BLACK);

    int question = 0;
    ASSERT_TRUE(screen_find(s, FIRST_QUESTION, question, column));
    int cursor_row = 0, cursor_column = 0;
    screen_cursor(s, cursor_row, cursor_column);
    EXPECT_EQ(cursor_row, question);
    EXPECT_EQ(cursor_column, static_cast<int>(std::string(FIRST_QUESTION).size()) + 2);
    EXPECT_TRUE(raw_mode(screen_termios(s)));
    EXPECT_FALSE(s.alternate_screen);

    abort_confirmed(s);
    EXPECT_EQ(s.status, 0);
    EXPECT_TRUE(screen_has_text(s, "You requested program abort"));
    expect_terminal_restored(s, screen_row(s, 1));
}

TEST(ProgramScreen, BannerRowsNeverScrollWithTheWindow)
{
    Screen s;
    ASSERT_TRUE(start_at_first_question(s));
    const std::string banner[3] = {screen_row(s, 1), screen_row(s, 2), screen_row(s, 3)};
    // Every refused answer writes a complaint and asks again, one row lower.
    for (int i = 0; i < 15; ++i) screen_send(s, "x\r");
    ASSERT_TRUE(screen_wait_until(s, [&] {
        return !screen_has_text(s, "HEAP AVAILABLE") && s.bells >= 15;
    })) << screen_dump(s);
    screen_pump(s, 200);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(screen_row(s, r), banner[r - 1]) << r;
    EXPECT_FALSE(screen_has_text(s, "Enter ? for information"));
    EXPECT_EQ(s.lines_scrolled_out, 0);
    EXPECT_EQ(screen_row(s, 25), "");
    abort_confirmed(s);
    EXPECT_EQ(s.status, 0);
}

TEST(ProgramScreen, TerminalIsRestoredAfterSigterm)
{
    Screen s;
    ASSERT_TRUE(start_at_first_question(s));
    std::string first_row = screen_row(s, 1);
    screen_signal(s, SIGTERM);
    ASSERT_TRUE(screen_wait_exit(s));
    EXPECT_EQ(s.status, 128 + SIGTERM);
    expect_terminal_restored(s, first_row);
}

// Every signal whose default action ends the process: the program ends by
// it, with the terminal put back as it was found.
TEST(ProgramScreen, TerminalIsRestoredAfterEveryTerminatingSignal)
{
    struct Case {
        int signal_number;
        const char* name;
    };
    const Case cases[] = {
        {SIGHUP, "SIGHUP"},     {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
        {SIGUSR1, "SIGUSR1"},   {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
        {SIGXCPU, "SIGXCPU"},   {SIGXFSZ, "SIGXFSZ"}, {SIGVTALRM, "SIGVTALRM"},
        {SIGPROF, "SIGPROF"},   {SIGIO, "SIGIO"},     {SIGPWR, "SIGPWR"},
        {SIGSYS, "SIGSYS"},     {SIGTRAP, "SIGTRAP"}, {SIGRTMIN, "SIGRTMIN"},
        {SIGRTMAX, "SIGRTMAX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        ASSERT_TRUE(start_at_first_question(s));
        std::string first_row = screen_row(s, 1);
        screen_signal(s, c.signal_number);
        ASSERT_TRUE(screen_wait_exit(s)) << screen_dump(s);
        EXPECT_EQ(s.status, 128 + c.signal_number);
        expect_terminal_restored(s, first_row);
    }
}

// A report announced as written is in its file after a signal ends the
// program (it is still in the program's buffer when the signal comes); a
// replaced file, longer than the report, keeps nothing of its own.
TEST(ProgramScreen, TerminatingSignalKeepsTheReportWrittenSoFar)
{
    const char* const DATA = "X Y\n1 2.5\n2 3.75\n3 7.25\n4 8.5\n5 11.25\n6 12.5\n7 15.75\n";
    const std::string old_report(6000, 'O');
    struct Case {
        int signal_number;
        bool replaced;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGINT, false},
                         Case{SIGTERM, true}}) {
        const int signal_number = c.signal_number;
        SCOPED_TRACE(signal_number);
        SCOPED_TRACE(c.replaced ? "replacing a longer file" : "a new file");
        kv_test::ScratchDir dir;
        ASSERT_TRUE(kv_test::write_file(dir.file("D.DAT"), DATA));
        if (c.replaced) {
            ASSERT_TRUE(kv_test::write_file(dir.file("OUT.LIS"), old_report));
        }
        Screen s;
        ScreenOptions o;
        o.cwd = dir.path;
        ASSERT_TRUE(start_at_first_question(s, o));
        // From file D.DAT, names in it, no echo; the report to OUT.LIS, no
        // formfeed, no margin; no listing; Y on X, no LP display.
        screen_send(s, "y\rD.DAT\r");
        ASSERT_TRUE(screen_wait_for_text(s, "VARIABLE NAMES ALREADY")) << screen_dump(s);
        screen_send(s, "y\rn\r");
        ASSERT_TRUE(screen_wait_for_text(s, "OUTPUT FILE NAME?")) << screen_dump(s);
        screen_send(s, "OUT.LIS\r");
        if (c.replaced) {
            ASSERT_TRUE(screen_wait_for_text(s, "OVERWRITE")) << screen_dump(s);
            screen_send(s, "y\r");
        }
        ASSERT_TRUE(screen_wait_for_text(s, "FORMFEED")) << screen_dump(s);
        screen_send(s, "n\r");
        ASSERT_TRUE(screen_wait_for_text(s, "MARGIN")) << screen_dump(s);
        screen_send(s, "\r");
        ASSERT_TRUE(screen_wait_for_text(s, "PRINT OBSERVATIONS")) << screen_dump(s);
        screen_send(s, "n\rY\rX\r");
        ASSERT_TRUE(screen_wait_for_text(s, "DISPLAY LP-TASK")) << screen_dump(s);
        screen_send(s, "n\r");
        ASSERT_TRUE(screen_wait_for_text(s, "WRITTEN TO FILE")) << screen_dump(s);
        screen_pump(s, 100);
        EXPECT_EQ(kv_test::read_file(dir.file("OUT.LIS")), c.replaced ? old_report : "")
            << "the report is still buffered";
        screen_signal(s, signal_number);
        ASSERT_TRUE(screen_wait_exit(s)) << screen_dump(s);
        EXPECT_EQ(s.status, 128 + signal_number);
        std::string report = kv_test::read_file(dir.file("OUT.LIS"));
        EXPECT_NE(report.find("LAD"), std::string::npos) << report;
        EXPECT_NE(report.find("INTERCEPT"), std::string::npos) << report;
        EXPECT_EQ(report.find('O' + std::string(8, 'O')), std::string::npos) << report;
        EXPECT_LT(report.size(), old_report.size());
        expect_terminal_restored(s, screen_row(s, 1));
    }
}

// Ctrl-C is heard while a data file is read, also a long one: here a sparse
// file far too large to be read through in the time the test waits.
TEST(ProgramScreen, CtrlCWorksWhileADataFileIsRead)
{
    kv_test::ScratchDir dir;
    std::string big = dir.file("BIG.DAT");
    ASSERT_TRUE(kv_test::write_file(big, "X Y\n"));
    ASSERT_EQ(::truncate(big.c_str(), 64LL << 30), 0);
    Screen s;
    ScreenOptions o;
    o.cwd = dir.path;
    ASSERT_TRUE(start_at_first_question(s, o));
    screen_send(s, "y\rBIG.DAT\r");
    screen_pump(s, 300);
    screen_send(s, "\x03");
    ASSERT_TRUE(screen_wait_for_text(s, "Press TAB to confirm", 5000)) << screen_dump(s);
    screen_send(s, "\t");
    ASSERT_TRUE(screen_wait_exit(s)) << screen_dump(s);
    EXPECT_EQ(s.status, 0);
    expect_terminal_restored(s, screen_row(s, 1));
}

}  // namespace
