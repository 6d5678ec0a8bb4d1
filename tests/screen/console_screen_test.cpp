// The console layer on a real terminal: the probe program drives it command
// by command, and the screen is read back through the terminal model.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "screen_harness.h"

namespace {

// ANSI palette indexes as the terminal model reports them.
constexpr int ANSI_BLACK = 0;
// The probe's colour numbers follow the DOS order, in which blue and red swap places compared with
// ANSI. So "colour=12,1" must be read back as foreground 9 on background 4, "colour=14" as 11 and
// "colour=11" as 14.
constexpr int ANSI_BLUE = 4;
constexpr int ANSI_BRIGHT_RED = 9;
constexpr int ANSI_BRIGHT_YELLOW = 11;
constexpr int ANSI_BRIGHT_CYAN = 14;
constexpr int ANSI_BRIGHT_WHITE = 15;

// Only the program and its commands are set here; everything else keeps its default. Tests that
// need another size, environment or cursor shape change the returned options before they start the
// run.
ScreenOptions probe(std::vector<std::string> commands)
{
    ScreenOptions o;
    o.program = KOVRAMEL_CONSOLE_PROBE;
    o.args = std::move(commands);
    return o;
}

// The three fixed rows and a window below them, as the program sets them up.
std::vector<std::string> with_banner(std::vector<std::string> more)
{
    // The fixed rows are written before the window is set, so later scrolling has no hold on them.
    // Rows 4 to 24 give a window of 21 rows, the number most expected positions below are worked
    // out from.
    std::vector<std::string> commands = {"clear", "text=TOP1", "line",       "text=TOP2",
                                         "line",  "text=TOP3", "window=4,24"};
    commands.insert(commands.end(), more.begin(), more.end());
    return commands;
}

// One run of the probe with its own screen. Tests that loop over cases make a new one in each
// pass, so no text, bell count or exit status carries over from the case before.
struct ProbeRun {
    Screen s;
    bool start(const ScreenOptions& o)
    {
        std::string error;
        bool ok = screen_start(s, o, error);
        // A fatal gtest assertion cannot be used in a function that returns a value. The failure
        // is therefore recorded here with its error text, and the caller stops the test by
        // wrapping the call in ASSERT_TRUE.
        EXPECT_TRUE(ok) << error;
        return ok;
    }
};

TEST(ConsoleScreen, WindowScrollsBelowTheFixedRowsOnTheMainScreen)
{
    ProbeRun run;
    // Forty lines go into a window of 21 rows. Each one ends with a line end, so the cursor rests
    // on the empty row 24 and rows 4 to 23 hold the last twenty, LINE21 to LINE40.
    ASSERT_TRUE(run.start(probe(with_banner({"lines=40,LINE", "bell", "keys=1"}))));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_for_text(s, "LINE40")) << screen_dump(s);
    // The wait above returns as soon as the text is seen. Pumping a little longer lets in what is
    // written after it, here the last line end and the bell, before positions and counts are
    // checked.
    screen_pump(s, 50);
    EXPECT_EQ(screen_row(s, 1), "TOP1");
    EXPECT_EQ(screen_row(s, 2), "TOP2");
    EXPECT_EQ(screen_row(s, 3), "TOP3");
    EXPECT_EQ(screen_row(s, 4), "LINE21");
    EXPECT_EQ(screen_row(s, 23), "LINE40");
    EXPECT_EQ(screen_row(s, 24), "");
    int row = 0, column = 0;
    screen_cursor(s, row, column);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(s.bells, 1);
    EXPECT_FALSE(s.alternate_screen);
    EXPECT_TRUE(raw_mode(screen_termios(s)));

    screen_send(s, "q");
    ASSERT_TRUE(screen_wait_exit(s));
    EXPECT_EQ(s.status, 0);
    EXPECT_FALSE(s.alternate_screen);
    // What the program showed last stays on the screen: the key it read, too.
    EXPECT_EQ(screen_row(s, 22), "LINE40");
    // The letter q has code 113. Its pair was written on row 24, and the line end after it
    // scrolled the window by one: the pair moved to row 23 and LINE40 from row 23 to row 22.
    EXPECT_EQ(screen_row(s, 23), "[113,0]");
    screen_cursor(s, row, column);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(column, 1);
    expect_terminal_restored(s, "TOP1");
}

// What was written since a mark is taken back, also after it scrolled the
// window: the text before the mark stays, and the next text follows it.
TEST(ConsoleScreen, ErasingSinceAMarkTakesBackWhatFollowedIt)
{
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> rows;  // rows 4 to 24 after "text=NEXT"
    };
    std::vector<std::string>
        filled;  // the window full to its last row: LINE1 .. LINE20, cursor on row 24
    for (int i = 1; i <= 20; ++i) filled.push_back("LINE" + std::to_string(i));
    // With twenty lines the mark is set on row 24, and each of the three WARNING lines then
    // scrolls the window once. LINE1 to LINE3 are lost, LINE4 to LINE20 stand on rows 4 to 20, and
    // the mark has moved up from row 24 to row 21, where NEXT must appear.
    std::vector<std::string> scrolled(filled.begin() + 3, filled.end());
    scrolled.push_back("NEXT");
    while (scrolled.size() < 21) scrolled.push_back("");
    // Two lines put the mark at the start of row 6. Nothing scrolls, so NEXT takes the place of
    // the first WARNING line there.
    std::vector<std::string> unscrolled = {"LINE1", "LINE2", "NEXT"};
    while (unscrolled.size() < 21) unscrolled.push_back("");
    // The mark is set in column 4, behind ABC. Erasing must stop at that column and not clear the
    // whole row, so NEXT joins on directly.
    std::vector<std::string> in_line = {"ABCNEXT"};
    while (in_line.size() < 21) in_line.push_back("");
    const Case cases[] = {
        {"no scroll", {"lines=2,LINE"}, unscrolled},
        {"the window scrolled", {"lines=20,LINE"}, scrolled},
        {"from the middle of a row", {"text=ABC"}, in_line},
    };
    for (const Case& c : cases) {
        // The cases are constant, so the commands are copied before the shared tail is added. The
        // order of the tail matters: the mark comes before the text that is to vanish, and NEXT
        // after the erase shows where the cursor came back to.
        std::vector<std::string> commands = c.before;
        for (const char* more : {"mark", "lines=3,WARNING", "erase", "text=NEXT", "keys=1"})
            commands.push_back(more);
        ProbeRun run;
        ASSERT_TRUE(run.start(probe(with_banner(commands))));
        Screen& s = run.s;
        ASSERT_TRUE(screen_wait_for_text(s, "NEXT")) << c.what << "\n" << screen_dump(s);
        screen_pump(s, 50);
        EXPECT_EQ(screen_row(s, 3), "TOP3") << c.what;
        // Every row of the window is compared, the blank ones too, so that a remnant of the erased
        // lines is noticed. Row 4 is entry 0 and row 24 entry 20, which is why each expected list
        // is filled up to 21 entries.
        for (int r = 4; r <= 24; ++r) {
            EXPECT_EQ(screen_row(s, r), c.rows[static_cast<std::size_t>(r - 4)])
                << c.what << " row " << r << "\n"
                << screen_dump(s);
        }
        EXPECT_FALSE(screen_has_text(s, "WARNING")) << c.what;
        screen_send(s, "k");
        ASSERT_TRUE(screen_wait_exit(s)) << screen_dump(s);
    }
}

// The wrap is done at once and not put off until the next character: exactly 80 characters already
// leave the cursor in column 1 of the row below. On row 24 the same step scrolls the window and
// leaves the fixed rows alone.
TEST(ConsoleScreen, TextWrapsAtColumn80ToTheNextRowOfTheWindow)
{
    struct Case {
        const char* what;
        std::vector<std::string> commands;
        std::vector<std::pair<int, std::string>> rows;
        int cursor_row, cursor_column;
    };
    // In the third case L1 to L20 fill rows 4 to 23 and the 80 letters fill row 24. The wrap
    // scrolls once, so L20 goes to row 22, the letters to row 23 and the b to row 24, with the
    // cursor behind it in column 2.
    const std::vector<Case> cases = {
        {"85 characters", {"text=" + repeat('x', 85)}, {{4, repeat('x', 80)}, {5, "xxxxx"}}, 5, 6},
        {"exactly 80", {"text=" + repeat('y', 80)}, {{4, repeat('y', 80)}, {5, ""}}, 5, 1},
        {"on the last row the window scrolls",
         {"lines=20,L", "text=" + repeat('a', 80) + "b"},
         {{3, "TOP3"}, {22, "L20"}, {23, repeat('a', 80)}, {24, "b"}},
         24,
         2},
        {"a line end on the last row scrolls",
         {"lines=21,L"},
         {{3, "TOP3"}, {4, "L2"}, {23, "L21"}, {24, ""}},
         24,
         1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> commands = c.commands;
        commands.push_back("keys=1");
        ProbeRun run;
        ASSERT_TRUE(run.start(probe(with_banner(commands))));
        Screen& s = run.s;
        // The last listed row alone is not enough to wait for. With exactly 80 characters it is
        // expected to be empty, which it is before anything has been written, so the first listed
        // row has to match as well.
        ASSERT_TRUE(screen_wait_until(s,
                                      [&] {
                                          return screen_row(s, c.rows.back().first) ==
                                                     c.rows.back().second &&
                                                 screen_row(s, c.rows.front().first) ==
                                                     c.rows.front().second;
                                      }))
            << c.what << "\n"
            << screen_dump(s);
        screen_pump(s, 50);
        for (const auto& [row, text] : c.rows)
            EXPECT_EQ(screen_row(s, row), text) << c.what << " row " << row;
        int row = 0, column = 0;
        screen_cursor(s, row, column);
        EXPECT_EQ(row, c.cursor_row) << c.what;
        EXPECT_EQ(column, c.cursor_column) << c.what;
        screen_send(s, "q");
        EXPECT_TRUE(screen_wait_exit(s)) << c.what;
    }
}

// Without colours the differences must still be visible: the three bright foregrounds become bold,
// and the text on a blue background is shown in reverse. Blinking is kept in both modes.
TEST(ConsoleScreen, ColoursAreTheDosPaletteAndNoColorDropsThem)
{
    struct Expected {
        std::string word;
        int fg, bg;
        bool bold, blink, reverse;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> env;
        std::vector<Expected> words;
    };
    // An empty NO_COLOR counts as not set, so the third case expects the same yellow as the first.
    const std::vector<Case> cases = {
        {"colours",
         {},
         {{"YELLOW", ANSI_BRIGHT_YELLOW, ANSI_BLACK, false, false, false},
          {"CYAN", ANSI_BRIGHT_CYAN, ANSI_BLACK, false, false, false},
          {"BLINK", ANSI_BRIGHT_RED, ANSI_BLUE, false, true, false}}},
        {"NO_COLOR",
         {{"NO_COLOR", "1"}},
         {{"YELLOW", DEFAULT_COLOUR, DEFAULT_COLOUR, true, false, false},
          {"CYAN", DEFAULT_COLOUR, DEFAULT_COLOUR, true, false, false},
          {"BLINK", DEFAULT_COLOUR, DEFAULT_COLOUR, true, true, true}}},
        {"empty NO_COLOR",
         {{"NO_COLOR", ""}},
         {{"YELLOW", ANSI_BRIGHT_YELLOW, ANSI_BLACK, false, false, false}}},
    };
    for (const Case& c : cases) {
        // The third number of the last colour command switches blinking on. Each word has its own
        // colours, so one run covers all three.
        ScreenOptions o =
            probe(with_banner({"colour=14,0", "text=YELLOW ", "colour=11,0", "text=CYAN ",
                               "colour=12,1,1", "text=BLINK", "keys=1"}));
        o.env = c.env;
        ProbeRun run;
        ASSERT_TRUE(run.start(o));
        Screen& s = run.s;
        // BLINK is written last, so once it is there the two words before it are on the screen as
        // well.
        ASSERT_TRUE(screen_wait_for_text(s, "BLINK")) << c.what;
        screen_pump(s, 50);
        for (const Expected& e : c.words) {
            int row = 0, column = 0;
            ASSERT_TRUE(screen_find(s, e.word, row, column)) << c.what << " " << e.word;
            // The first character stands for the whole word, since no colour command comes in the
            // middle of one.
            ScreenCell cell = screen_cell(s, row, column);
            EXPECT_EQ(cell.fg, e.fg) << c.what << " " << e.word;
            EXPECT_EQ(cell.bg, e.bg) << c.what << " " << e.word;
            EXPECT_EQ(cell.bold, e.bold) << c.what << " " << e.word;
            EXPECT_EQ(cell.blink, e.blink) << c.what << " " << e.word;
            EXPECT_EQ(cell.reverse, e.reverse) << c.what << " " << e.word;
        }
        screen_send(s, "q");
        EXPECT_TRUE(screen_wait_exit(s));
    }
}

TEST(ConsoleScreen, ClearingTheWindowPaintsItsRowsInItsColours)
{
    ProbeRun run;
    // The colour has to be set before the window is cleared, because the blank cells take the
    // colours in force at that moment. Clearing also puts the cursor at the top of the window, so
    // IN lands on row 4 where OLD1 was.
    ASSERT_TRUE(run.start(
        probe(with_banner({"lines=5,OLD", "colour=15,1", "clearwindow", "text=IN", "keys=1"}))));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_until(s, [&] { return screen_row(s, 4) == "IN"; })) << screen_dump(s);
    screen_pump(s, 50);
    EXPECT_FALSE(screen_has_text(s, "OLD"));
    EXPECT_EQ(screen_row(s, 1), "TOP1");
    ScreenCell in = screen_cell(s, 4, 1);
    EXPECT_EQ(in.fg, ANSI_BRIGHT_WHITE);
    EXPECT_EQ(in.bg, ANSI_BLUE);
    // The cells checked are the end of the first row, one in the middle and both ends of the last
    // row. None of them holds text, so their blue can only come from the clearing.
    for (auto [row, column] :
         {std::pair{4, 80}, std::pair{12, 40}, std::pair{24, 1}, std::pair{24, 80}}) {
        EXPECT_EQ(screen_cell(s, row, column).bg, ANSI_BLUE) << row << "," << column;
    }
    // The fixed rows and row 25 are outside the window.
    EXPECT_EQ(screen_cell(s, 3, 80).bg, ANSI_BLACK);
    EXPECT_EQ(screen_cell(s, 25, 1).bg, ANSI_BLACK);
    screen_send(s, "q");
    EXPECT_TRUE(screen_wait_exit(s));
}

TEST(ConsoleScreen, KeysArriveAsOneEventEach)
{
    ProbeRun run;
    // The count of 12 equals the number of keys sent below: six from the list, then Ctrl-Right,
    // the umlaut, Ctrl-C, Backspace, Del and Esc. A key split into two events would use up the
    // count too early and spoil the expected row.
    ASSERT_TRUE(run.start(probe({"text=READY", "line", "keys=12"})));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_for_text(s, "READY"));
    // The function key macro yields a plain integer, which C++ does not turn into the enumeration
    // by itself; hence the casts.
    const std::vector<VTermKey> keys = {VTERM_KEY_HOME,
                                        VTERM_KEY_UP,
                                        VTermKey(VTERM_KEY_FUNCTION(1)),
                                        VTermKey(VTERM_KEY_FUNCTION(12)),
                                        VTERM_KEY_RIGHT,
                                        VTERM_KEY_INS};
    for (VTermKey k : keys) {
        screen_send_key(s, k);
    }
    screen_send_key(s, VTERM_KEY_RIGHT, VTERM_MOD_CTRL);
    screen_type(s, "ä");
    // Ctrl-C is sent as its byte and must be read as the key [3,0]. It must not interrupt the
    // program, which still has three keys to read.
    screen_send(s, "\x03");
    screen_send_key(s, VTERM_KEY_BACKSPACE);
    screen_send_key(s, VTERM_KEY_DEL);
    // A lone Esc is decided by the timeout.
    screen_send_key(s, VTERM_KEY_ESCAPE);
    // A character key has its code first and 0 second; a special key has 0 first and its DOS key
    // code second. The umlaut comes as two bytes of UTF-8 and is reported as the single code 132,
    // its place in code page 437.
    const std::string expected =
        "[0,71][0,72][0,59][0,134][0,77][0,82][0,116][132,0][3,0][8,0][0,83][27,0]";
    ASSERT_TRUE(screen_wait_for_text(s, expected)) << screen_dump(s);
    EXPECT_TRUE(screen_wait_exit(s));
    EXPECT_EQ(s.status, 0);
}

// The same three bytes sent together are Cursor-Up, a single event [0,72]. With a pause after the
// first they must count as three keys: Esc, 91 for the bracket and 65 for the A.
TEST(ConsoleScreen, EscapeTimeoutSplitsWhatComesLater)
{
    ProbeRun run;
    ASSERT_TRUE(run.start(probe({"text=READY", "keys=3"})));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_for_text(s, "READY"));
    screen_send(s, "\x1b");
    // The pause has to be longer than the time the program waits for the rest of an escape
    // sequence. If it were shorter, the bytes would be joined to one key and the program would go
    // on waiting for two more.
    screen_pump(s, 800);
    screen_send(s, "[A");
    ASSERT_TRUE(screen_wait_for_text(s, "[27,0][91,0][65,0]")) << screen_dump(s);
    EXPECT_TRUE(screen_wait_exit(s));
}

TEST(ConsoleScreen, KeysTypedBeforeTheStartAreKept)
{
    ScreenOptions o = probe({"keys=3"});
    ProbeRun run;
    ASSERT_TRUE(run.start(o));
    // The keys are sent straight after the start, without waiting for any output, so they may
    // arrive before the program has set up the terminal. That setup must not discard input already
    // waiting.
    screen_send(run.s, "abc");
    ASSERT_TRUE(screen_wait_for_text(run.s, "[97,0][98,0][99,0]")) << screen_dump(run.s);
    EXPECT_TRUE(screen_wait_exit(run.s));
    EXPECT_EQ(run.s.status, 0);
}

TEST(ConsoleScreen, ATerminalThatAnswersLateOrNeverStillWorks)
{
    ScreenOptions o = probe({"text=READY", "keys=2"});
    // The questions the program asks at the start get no reply, and READY must appear all the
    // same.
    o.terminal_answers = false;
    ProbeRun run;
    ASSERT_TRUE(run.start(o));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_for_text(s, "READY"));
    screen_send(s, "a");
    // The answers to the questions at start come after all: they are not keys.
    screen_send(s, "\x1bP1$r2 q\x1b\\\x1b[?62;22c");
    screen_send(s, "b");
    ASSERT_TRUE(screen_wait_exit(s));
    // The program reads two keys and ends. If any byte of the late answers had been taken for a
    // key, a foreign pair would stand between a and b, or b would never have been read.
    EXPECT_TRUE(screen_has_text(s, "READY[97,0][98,0]")) << screen_dump(s);
    EXPECT_EQ(s.status, 0);
}

// The steps are kept in order by the texts: the sleep after READY gives the two z time to arrive
// before the flush, and FLUSHED shows that the flush is over, so the q sent then must survive.
TEST(ConsoleScreen, FlushingTypeAheadDropsWaitingKeysOnly)
{
    ProbeRun run;
    ASSERT_TRUE(
        run.start(probe({"text=READY", "sleep=1000", "flush-ahead", "text=FLUSHED", "keys=1"})));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_for_text(s, "READY"));
    screen_send(s, "zz");
    ASSERT_TRUE(screen_wait_for_text(s, "FLUSHED"));
    screen_send(s, "q");
    ASSERT_TRUE(screen_wait_for_text(s, "[113,0]")) << screen_dump(s);
    // The program reads a single key. Had a z outlived the flush, it would have been that key, and
    // its pair [122,0] would be on the screen in place of the one for q.
    EXPECT_FALSE(screen_has_text(s, "[122,0]"));
    EXPECT_TRUE(screen_wait_exit(s));
}

TEST(ConsoleScreen, CursorShapeIsABlockForInsertAndTheUsersOwnOtherwise)
{
    // The three steps expect a block for 3,7, the user's own shape for 6,7 and no cursor for 38,7.
    // Each keys=1 holds the program still until its shape has been checked. The shape is set after
    // the text, so the test pumps on after seeing each word.
    ScreenOptions o = probe({"text=INS", "shape=3,7", "keys=1", "text=OVR", "shape=6,7", "keys=1",
                             "text=HID", "shape=38,7", "keys=1"});
    o.user_cursor_shape = "\x1b[4 q";  // the user's steady underline
    ProbeRun run;
    ASSERT_TRUE(run.start(o));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_for_text(s, "INS"));
    screen_pump(s, 50);
    EXPECT_EQ(s.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
    EXPECT_TRUE(s.cursor_visible);
    screen_send(s, "q");
    ASSERT_TRUE(screen_wait_for_text(s, "OVR"));
    screen_pump(s, 50);
    EXPECT_EQ(s.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_FALSE(s.cursor_blink);
    screen_send(s, "q");
    ASSERT_TRUE(screen_wait_for_text(s, "HID"));
    screen_pump(s, 50);
    EXPECT_FALSE(s.cursor_visible);
    screen_send(s, "q");
    ASSERT_TRUE(screen_wait_exit(s));
    // The program ends while the cursor is hidden, so leaving must both show it again and give
    // back the user's steady underline.
    EXPECT_TRUE(s.cursor_visible);
    EXPECT_EQ(s.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_FALSE(s.cursor_blink);
}

TEST(ConsoleScreen, TerminalIsRestoredAfterEverySignalThatEndsTheProgram)
{
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT}) {
        ProbeRun run;
        // The program is caught in the middle of a row with a colour and blinking in force, so
        // there are attributes, input modes and a cursor position to put right.
        ASSERT_TRUE(run.start(probe(with_banner({"colour=12,1,1", "text=WAITING", "keys=1"}))));
        Screen& s = run.s;
        ASSERT_TRUE(screen_wait_for_text(s, "WAITING"));
        screen_pump(s, 50);
        ASSERT_TRUE(raw_mode(screen_termios(s)));
        screen_signal(s, sig);
        ASSERT_TRUE(screen_wait_exit(s)) << sig;
        // The status follows the shell's convention, for example 128 + 15 = 143 for SIGTERM.
        EXPECT_EQ(s.status, 128 + sig);
        // The cursor goes below the unfinished line.
        int row = 0, column = 0;
        screen_cursor(s, row, column);
        EXPECT_EQ(row, 5) << sig;
        EXPECT_EQ(column, 1) << sig;
        expect_terminal_restored(s, "TOP1");
    }
}

// While it is stopped, the program must leave the terminal to the shell with line input and echo
// on. After it continues, it has to take raw mode again and redraw from its own record, since the
// screen no longer holds its text.
TEST(ConsoleScreen, StopRestoresTheTerminalAndContinueRedraws)
{
    ProbeRun run;
    ASSERT_TRUE(run.start(probe(with_banner({"colour=14,0", "text=WAITING", "keys=1"}))));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_for_text(s, "WAITING"));
    screen_pump(s, 50);
    screen_signal(s, SIGTSTP);
    ASSERT_TRUE(screen_wait_stopped(s, true));
    termios stopped = screen_termios(s);
    EXPECT_TRUE(stopped.c_lflag & ICANON);
    EXPECT_TRUE(stopped.c_lflag & ECHO);

    // The shell writes over the screen while the program is stopped.
    screen_feed(s, "\x1b[0m\x1b[H\x1b[2J$ jobs\r\n");
    // Unless the old text is really gone, finding it later would not prove that it was redrawn.
    ASSERT_FALSE(screen_has_text(s, "WAITING"));
    screen_signal(s, SIGCONT);
    ASSERT_TRUE(screen_wait_stopped(s, false));
    ASSERT_TRUE(screen_wait_until(s, [&] { return screen_row(s, 4) == "WAITING"; }))
        << screen_dump(s);
    EXPECT_EQ(screen_row(s, 1), "TOP1");
    EXPECT_EQ(screen_cell(s, 4, 1).fg, ANSI_BRIGHT_YELLOW);
    // Raw mode is polled for, because seeing the text again does not tell whether the input modes
    // have been set yet.
    EXPECT_TRUE(screen_wait_until(s, [&] { return raw_mode(screen_termios(s)); }));
    int row = 0, column = 0;
    screen_cursor(s, row, column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 8);

    screen_send(s, "q");
    ASSERT_TRUE(screen_wait_exit(s));
    EXPECT_EQ(s.status, 0);
}

TEST(ConsoleScreen, ResizeRedrawsAndKeepsTheWindow)
{
    ProbeRun run;
    ASSERT_TRUE(
        run.start(probe(with_banner({"lines=5,LINE", "keys=1", "lines=30,MORE", "keys=1"}))));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_for_text(s, "LINE5"));
    screen_pump(s, 50);
    // The model's screen is wiped without the program knowing. The rows found after the resize
    // must therefore have been drawn anew, with LINE5 on row 8 as before.
    screen_feed(s, "\x1b[H\x1b[2J");
    screen_resize(s, 30, 100);
    ASSERT_TRUE(screen_wait_until(s, [&] {
        return screen_row(s, 1) == "TOP1" && screen_row(s, 8) == "LINE5";
    })) << screen_dump(s);
    screen_send(s, "q");
    ASSERT_TRUE(screen_wait_for_text(s, "MORE30"));
    screen_pump(s, 50);
    EXPECT_EQ(screen_row(s, 3), "TOP3");
    // The extra rows do not enlarge the window: it still ends at row 24, where the cursor waits
    // below MORE30, and rows 25 to 30 stay empty.
    EXPECT_EQ(screen_row(s, 23), "MORE30");
    for (int r = 25; r <= 30; ++r) EXPECT_EQ(screen_row(s, r), "") << r;
    screen_send(s, "q");
    EXPECT_TRUE(screen_wait_exit(s));
}

// The note says what to press; the key that dismisses it is taken whole, and
// every key typed with it stays for the program.
TEST(ConsoleScreen, ASmallTerminalIsToldOnceAndKeepsTheKeysAfterTheOneThatGoesOn)
{
    struct Case {
        const char* what;
        const char* keys;  // typed together while the note is shown
    };
    const Case cases[] = {
        {"a letter goes on", "kq"},
        {"an arrow goes on whole", "\x1b[Aq"},
        {"Enter goes on", "\rq"},
    };
    for (const Case& c : cases) {
        ScreenOptions o = probe(with_banner({"lines=30,LINE", "keys=1"}));
        o.rows = 20;
        o.columns = 60;
        ProbeRun run;
        ASSERT_TRUE(run.start(o));
        Screen& s = run.s;
        ASSERT_TRUE(screen_wait_for_text(s, "Press any key to go on.")) << c.what << "\n"
                                                                        << screen_dump(s);
        EXPECT_TRUE(screen_has_text(s, "The terminal is smaller than 80 x 24 (it has 60 x 20)"))
            << screen_dump(s);
        // Both keys go out in one write. The program ends only if the q is kept for it; if an
        // arrow were cut after its Esc byte, the bracket would be read as the key and shown as
        // [91,0].
        screen_send(s, c.keys);
        ASSERT_TRUE(screen_wait_exit(s)) << c.what << "\n" << screen_dump(s);
        EXPECT_EQ(s.status, 0);
        EXPECT_FALSE(screen_has_text(s, "smaller than")) << c.what;
        // The last lines and the key read are in sight, and the shell's prompt
        // comes on the clean row after them.
        EXPECT_EQ(screen_row(s, 18), "LINE30") << c.what << "\n" << screen_dump(s);
        EXPECT_EQ(screen_row(s, 19), "[113,0]") << c.what << "\n" << screen_dump(s);
        int row = 0, column = 0;
        screen_cursor(s, row, column);
        EXPECT_EQ(row, 20) << c.what;
        EXPECT_EQ(column, 1) << c.what;
        EXPECT_TRUE(screen_termios(s).c_lflag & ICANON);
        screen_feed(s, "$ prompt");
        EXPECT_EQ(screen_row(s, 20), "$ prompt") << c.what;
        EXPECT_EQ(screen_row(s, 19), "[113,0]") << c.what;
    }
}

// Text as pieces of a terminal's width.
std::vector<std::string> wrapped(const std::string& text, int width)
{
    std::vector<std::string> pieces;
    // The last piece holds the remainder: 75 characters at width 60 give 60 and 15. The width must
    // be above 0 or the loop would not advance, and an empty text gives no pieces at all.
    for (std::size_t at = 0; at < text.size(); at += static_cast<std::size_t>(width)) {
        pieces.push_back(text.substr(at, static_cast<std::size_t>(width)));
    }
    return pieces;
}

// In a terminal smaller than 80 x 24 the line being written is always in
// sight with the lines before it, a line wider than the terminal goes on in
// the next row, and a cleared window starts at the top again.
TEST(ConsoleScreen, ASmallTerminalFollowsTheCursorAndWrapsWideLines)
{
    struct Size {
        int rows, columns;
    };
    const std::string wide = "W" + repeat('-', 73) + "E";  // 75 characters
    // Each size falls short of 80 x 24 in at least one direction. The members are rows first, then
    // columns, while the label names the columns first, as the note on the screen does.
    for (Size size : {Size{18, 60}, Size{15, 80}, Size{10, 40}, Size{15, 100}, Size{30, 60}}) {
        const std::string what = std::to_string(size.columns) + " x " + std::to_string(size.rows);
        ScreenOptions o = probe(with_banner(
            {"lines=40,LINE", "text=" + wide, "keys=1", "clearwindow", "text=AGAIN", "keys=1"}));
        o.rows = size.rows;
        o.columns = size.columns;
        ProbeRun run;
        ASSERT_TRUE(run.start(o));
        Screen& s = run.s;
        ASSERT_TRUE(screen_wait_for_text(s, "Press any key to go on.")) << what << "\n"
                                                                        << screen_dump(s);
        screen_send(s, "k");
        // Rows are 80 characters wide at most, even on a terminal of 100 columns, and the layout
        // has 25 rows, so a taller terminal is used only down to row 25.
        const int width = size.columns < 80 ? size.columns : 80;
        const std::vector<std::string> pieces = wrapped(wide, width);
        const int last = size.rows < 25 ? size.rows : 25;
        // With 30 rows of 60 columns the window's rows take 42 rows in all.
        ASSERT_TRUE(screen_wait_until(s, [&] { return screen_row(s, last) == pieces.back(); }))
            << what << "\n"
            << screen_dump(s);
        screen_pump(s, 50);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(screen_row(s, last - static_cast<int>(pieces.size() - 1 - i)), pieces[i])
                << what;
        }
        // For 18 rows of 60 columns the two pieces stand on rows 17 and 18, so LINE40 is on row 16
        // and LINE39 on row 15. The cursor follows the 15 characters of the last piece, in column
        // 16.
        const int before = last - static_cast<int>(pieces.size());
        EXPECT_EQ(screen_row(s, before), "LINE40") << what << "\n" << screen_dump(s);
        EXPECT_EQ(screen_row(s, before - 1), "LINE39") << what;
        int row = 0, column = 0;
        screen_cursor(s, row, column);
        EXPECT_EQ(row, last) << what;
        EXPECT_EQ(column, static_cast<int>(pieces.back().size()) + 1) << what;
        EXPECT_EQ(screen_cell(s, last, 1).fg, 7) << what << ": the text keeps its colours";

        screen_send(s, "q");
        // Clearing the window moves the cursor up to row 4. The view has to follow it back to the
        // top, which brings the fixed rows into sight again.
        ASSERT_TRUE(screen_wait_until(s, [&] { return screen_row(s, 4) == "AGAIN"; }))
            << what << "\n"
            << screen_dump(s);
        EXPECT_EQ(screen_row(s, 1), std::string("TOP1")) << what;
        EXPECT_EQ(screen_row(s, 5), "") << what;
        screen_cursor(s, row, column);
        EXPECT_EQ(row, 4) << what;
        EXPECT_EQ(column, 6) << what;
        screen_send(s, "q");
        ASSERT_TRUE(screen_wait_exit(s)) << what;
        EXPECT_EQ(screen_row(s, 4), "AGAIN[113,0]") << what;
        screen_cursor(s, row, column);
        EXPECT_EQ(row, 5) << what;
        EXPECT_EQ(column, 1) << what;
    }
}

// Lines written at once still pass through a small terminal one by one, so
// that its scrollback holds every one of them.
TEST(ConsoleScreen, ASmallTerminalKeepsEveryLineInItsScrollback)
{
    ScreenOptions o = probe(with_banner({"lines=60,LINE", "keys=1"}));
    o.rows = 18;
    o.columns = 60;
    ProbeRun run;
    ASSERT_TRUE(run.start(o));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_for_text(s, "Press any key to go on.")) << screen_dump(s);
    screen_send(s, "k");
    ASSERT_TRUE(screen_wait_until(s, [&] { return screen_row(s, 17) == "LINE60"; }))
        << screen_dump(s);
    screen_pump(s, 50);
    // The three fixed rows, 60 lines and the cursor's row, of which 18 are in sight.
    EXPECT_EQ(s.lines_scrolled_out, 3 + 60 + 1 - 18);
    // The 18 rows in sight are LINE44 to LINE60, which are 17 lines, and the empty row of the
    // cursor.
    EXPECT_EQ(screen_row(s, 1), "LINE44");
    screen_send(s, "q");
    ASSERT_TRUE(screen_wait_exit(s));
}

// A window made smaller keeps the cursor's line in sight, and made large
// again shows the fixed rows and the window exactly as before.
TEST(ConsoleScreen, ResizingToASmallTerminalAndBackKeepsTheLayout)
{
    ProbeRun run;
    // Before the resize rows 4 to 23 hold LINE11 to LINE30 and the question stands on row 24. With
    // 12 rows, the question moves to row 12 and LINE20 to LINE30 fill the eleven rows above it.
    ASSERT_TRUE(run.start(
        probe(with_banner({"lines=30,LINE", "text=ASK? ", "keys=1", "lines=2,MORE", "keys=1"}))));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_for_text(s, "ASK?"));
    screen_pump(s, 50);
    screen_resize(s, 12, 50);
    ASSERT_TRUE(screen_wait_until(s, [&] { return screen_row(s, 12) == "ASK?"; }))
        << screen_dump(s);
    EXPECT_EQ(screen_row(s, 11), "LINE30");
    EXPECT_EQ(screen_row(s, 1), "LINE20");
    int row = 0, column = 0;
    screen_cursor(s, row, column);
    EXPECT_EQ(row, 12);
    EXPECT_EQ(column, 6);
    screen_send(s, "q");
    ASSERT_TRUE(screen_wait_until(s, [&] { return screen_row(s, 11) == "MORE2"; }))
        << screen_dump(s);
    // The key's pair completes the question's row, and three line ends follow: one after the pair
    // and one after each MORE line. They scroll the view by three, from row 12 to row 9.
    EXPECT_EQ(screen_row(s, 9), "ASK? [113,0]");

    screen_resize(s, 25, 80);
    ASSERT_TRUE(screen_wait_until(s, [&] { return screen_row(s, 1) == "TOP1"; })) << screen_dump(s);
    screen_pump(s, 50);
    EXPECT_EQ(screen_row(s, 3), "TOP3");
    // What was written while the terminal was small also scrolled the full layout by three, so the
    // first row of the window goes from LINE11 to LINE14 although that row was out of sight.
    EXPECT_EQ(screen_row(s, 4), "LINE14");
    EXPECT_EQ(screen_row(s, 21), "ASK? [113,0]");
    EXPECT_EQ(screen_row(s, 23), "MORE2");
    EXPECT_EQ(screen_row(s, 24), "");
    screen_cursor(s, row, column);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(column, 1);
    screen_send(s, "q");
    ASSERT_TRUE(screen_wait_exit(s));
    EXPECT_EQ(s.status, 0);
    expect_terminal_restored(s, "TOP1");
}

TEST(ConsoleScreen, FatalSignalRestoresTheTerminalBeforeTheReport)
{
    ProbeRun run;
    ASSERT_TRUE(run.start(probe(with_banner({"text=BEFORE", "line", "segv"}))));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_exit(s));
    // A crash ends with status 3 after a report, unlike the ending signals tested above, which
    // give 128 plus their number.
    EXPECT_EQ(s.status, 3);
    EXPECT_TRUE(screen_has_text(s, "FATAL " + std::to_string(SIGSEGV))) << screen_dump(s);
    expect_terminal_restored(s, "TOP1");
}

// A dumb terminal is given no escape sequences, so the colour command must leave no trace in the
// output. Keys are still read one at a time in raw mode, and the bell still sounds.
TEST(ConsoleScreen, DumbTerminalGetsPlainOutputAndLineFeedIsEnter)
{
    ScreenOptions o = probe({"mode", "colour=14,1", "text=PLAIN", "bell", "line", "keys=1"});
    o.env = {{"TERM", "dumb"}};
    ProbeRun run;
    ASSERT_TRUE(run.start(o));
    Screen& s = run.s;
    ASSERT_TRUE(screen_wait_for_text(s, "PLAIN"));
    screen_pump(s, 50);
    EXPECT_TRUE(screen_has_text(s, "MODE terminal=0 scripted=0 colour=0"));
    EXPECT_TRUE(raw_mode(screen_termios(s)));
    screen_send(s, "\n");
    ASSERT_TRUE(screen_wait_exit(s));
    EXPECT_TRUE(screen_has_text(s, "[13,0]")) << screen_dump(s);
    // The search covers all the program wrote and not only what is on the screen, since the
    // terminal model would act on an escape sequence without showing it.
    EXPECT_EQ(s.output.find('\x1b'), std::string::npos);
    EXPECT_EQ(s.bells, 1);
    EXPECT_TRUE(screen_termios(s).c_lflag & ICANON);
}

}  // namespace
