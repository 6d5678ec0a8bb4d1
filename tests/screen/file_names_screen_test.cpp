// Typing as the user sees it: on a terminal whose output is not drawn with
// cursor control, and in the sideways-scrolling field of the file-name questions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_harness.h"
#include "support/test_support.h"

namespace {

ScreenOptions options_of(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd,
                         const std::vector<std::pair<std::string, std::string>>& env)
{
    ScreenOptions o;
    o.program = program;
    o.args = args;
    o.cwd = cwd;
    o.env = env;
    return o;
}

std::string path_of(std::size_t length)
{
    std::string path = "/";
    for (std::size_t i = 1; i < length; ++i) path += static_cast<char>('a' + i % 26);
    return path;
}

bool start(Screen& s, const ScreenOptions& o, const std::string& first_text)
{
    std::string error;
    if (!screen_start(s, o, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    bool there = screen_wait_for_text(s, first_text, 20000);
    EXPECT_TRUE(there) << screen_dump(s);
    screen_pump(s, 100);
    return there;
}

void expect_cursor(const Screen& s, int row, int column)
{
    int r = 0, c = 0;
    screen_cursor(s, r, c);
    EXPECT_EQ(r, row) << screen_dump(s);
    EXPECT_EQ(c, column) << screen_dump(s);
}

// The row of the screen that begins with the text; 0 when there is none.
int row_starting_with(const Screen& s, const std::string& text)
{
    for (int r = s.rows; r >= 1; --r) {
        if (screen_row(s, r).rfind(text, 0) == 0) return r;
    }
    return 0;
}

void abort_confirmed(Screen& s)
{
    screen_send(s, "\x03");
    ASSERT_TRUE(screen_wait_for_text(s, "Press TAB to confirm")) << screen_dump(s);
    screen_send(s, "\t");
    ASSERT_TRUE(screen_wait_exit(s)) << screen_dump(s);
}

}  // namespace

// Keys from a terminal, output without cursor control: a dumb terminal, or the
// output piped through another program (as `kovramel | tee session.log`). What
// is typed and the default offered are shown as they are, before Enter.
TEST(PlainOutputFromATerminal, TypingIsShownAsItHappens)
{
    struct Case {
        const char* what;
        ScreenOptions options;
    };
    const std::string program = KOVRAMEL_BINARY;
    kv_test::ScratchDir dir;  // a short current directory keeps the messages on one row
    const Case cases[] = {
        {"TERM=dumb", options_of("", {"/iSTACK.DAT"}, dir.path, {{"TERM", "dumb"}})},
        {"output through a pipe",
         options_of("/bin/sh", {"-c", "'" + program + "' /iSTACK.DAT | cat"}, dir.path, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        ASSERT_TRUE(start(s, c.options, "INPUT FROM FILE (n,Y)?"));
        screen_type(s, "y");
        ASSERT_TRUE(screen_wait_for_text(s, "INPUT FROM FILE (n,Y)? y")) << screen_dump(s);
        screen_send(s, "\r");
        // The default stands after the prompt, the cursor on its first character.
        ASSERT_TRUE(screen_wait_for_text(s, "INPUT FILE NAME? STACK.DAT")) << screen_dump(s);
        screen_pump(s, 100);
        int row = row_starting_with(s, "INPUT FILE NAME? ");
        expect_cursor(s, row, 18);
        // Typing goes in front of it; Left, Backspace and Del edit in place.
        screen_type(s, "ab");
        ASSERT_TRUE(screen_wait_for_text(s, "INPUT FILE NAME? abSTACK.DAT")) << screen_dump(s);
        screen_send_key(s, VTERM_KEY_END);
        screen_send_key(s, VTERM_KEY_LEFT);
        screen_send_key(s, VTERM_KEY_LEFT);
        screen_send_key(s, VTERM_KEY_LEFT);
        screen_send_key(s, VTERM_KEY_BACKSPACE);
        screen_send_key(s, VTERM_KEY_DEL);
        ASSERT_TRUE(screen_wait_until(s, [&] {
            return screen_row(s, row) == "INPUT FILE NAME? abSTACKAT";
        })) << screen_dump(s);
        expect_cursor(s, row, 18 + 7);
        // Esc clears the line; the answer typed then is the one taken.
        screen_send_key(s, VTERM_KEY_ESCAPE);
        ASSERT_TRUE(screen_wait_until(s, [&] { return screen_row(s, row) == "INPUT FILE NAME?"; }))
            << screen_dump(s);
        screen_type(s, "none.dat\r");
        ASSERT_TRUE(screen_wait_for_text(s, "none.dat NOT FOUND")) << screen_dump(s);
        EXPECT_EQ(screen_row(s, row), "INPUT FILE NAME? none.dat");
        abort_confirmed(s);
        EXPECT_EQ(s.status, 0);
    }
}

// The file-name field scrolls sideways: the cursor's end of a long path shows,
// on a terminal and on one without cursor control alike.
TEST(FileNameField, ScrollsSidewaysForALongPath)
{
    const std::string path = path_of(100);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> env;
    };
    const Case cases[] = {{"terminal", {}}, {"TERM=dumb", {{"TERM", "dumb"}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        ASSERT_TRUE(start(s, options_of("", {"/i" + path}, "", c.env), "INPUT FROM FILE (n,Y)?"));
        screen_send(s, "\r");
        ASSERT_TRUE(screen_wait_for_text(s, "INPUT FILE NAME? ")) << screen_dump(s);
        screen_pump(s, 100);
        int row = row_starting_with(s, "INPUT FILE NAME? ");
        ASSERT_GT(row, 0) << screen_dump(s);
        // The long /i name is offered, shown from its start in the 62 columns of the field.
        EXPECT_EQ(screen_row(s, row), "INPUT FILE NAME? " + path.substr(0, 62));
        expect_cursor(s, row, 18);

        screen_send_key(s, VTERM_KEY_END);
        ASSERT_TRUE(screen_wait_until(s, [&] {
            return screen_row(s, row) == "INPUT FILE NAME? " + path.substr(38);
        })) << screen_dump(s);
        expect_cursor(s, row, 80);

        // Typing at the end scrolls on; Home shows the start again.
        screen_type(s, "/x.dat");
        ASSERT_TRUE(screen_wait_until(s, [&] {
            return screen_row(s, row) == "INPUT FILE NAME? " + (path + "/x.dat").substr(44);
        })) << screen_dump(s);
        screen_send_key(s, VTERM_KEY_HOME);
        ASSERT_TRUE(screen_wait_until(s, [&] {
            return screen_row(s, row) == "INPUT FILE NAME? " + path.substr(0, 62);
        })) << screen_dump(s);
        expect_cursor(s, row, 18);
        // Nothing is ever written in column 80, and no row below is touched.
        EXPECT_EQ(screen_cell(s, row, 80).ch, U' ');
        EXPECT_EQ(screen_row(s, row + 1), "");

        // The whole name is taken, and shown whole once given.
        screen_send(s, "\r");
        ASSERT_TRUE(screen_wait_for_text(s, "/x.dat NOT FOUND")) << screen_dump(s);
        const std::string answer = "INPUT FILE NAME? " + path + "/x.dat";
        EXPECT_EQ(screen_row(s, row), answer.substr(0, 80)) << screen_dump(s);
        EXPECT_EQ(screen_row(s, row + 1), answer.substr(80)) << screen_dump(s);
        EXPECT_EQ(screen_row(s, row + 2).rfind("FILE ", 0), 0u) << screen_dump(s);
        abort_confirmed(s);
    }
}

// A name with characters code page 437 lacks is typed, edited and shown as it
// is spelled, a wide (CJK) character in two columns, the cursor after what
// stands before it; the messages and the listing show it whole.
TEST(FileNameField, EveryCharacterOfANameIsTypedAndShown)
{
    kv_test::ScratchDir dir;
    dir.write("\u0142x.dat", "X Y\n1 2\n");
    Screen s;
    ASSERT_TRUE(start(s, options_of("", {}, dir.path, {}), "INPUT FROM FILE (n,Y)?"));
    screen_send(s, "\r");
    ASSERT_TRUE(screen_wait_for_text(s, "INPUT FILE NAME?")) << screen_dump(s);
    screen_pump(s, 100);
    int row = row_starting_with(s, "INPUT FILE NAME?");
    ASSERT_GT(row, 0) << screen_dump(s);
    const int bells = s.bells;
    screen_type(s, "\u0142x\u6570\u636e.dat");
    ASSERT_TRUE(screen_wait_for_text(s, ".dat")) << screen_dump(s);
    screen_pump(s, 100);
    // 18 columns of prompt, then ł x (one each), 数 据 (two each), .dat.
    EXPECT_EQ(screen_cell(s, row, 18).ch, U'\u0142');
    EXPECT_EQ(screen_cell(s, row, 19).ch, U'x');
    EXPECT_EQ(screen_cell(s, row, 20).ch, U'\u6570');
    EXPECT_EQ(screen_cell(s, row, 22).ch, U'\u636e');
    EXPECT_EQ(screen_cell(s, row, 24).ch, U'.');
    expect_cursor(s, row, 28);
    // Left over ".dat" and 据, then Backspace takes 数 out.
    for (int i = 0; i < 5; ++i) screen_send_key(s, VTERM_KEY_LEFT);
    screen_pump(s, 100);
    expect_cursor(s, row, 22);
    screen_send_key(s, VTERM_KEY_BACKSPACE);
    ASSERT_TRUE(screen_wait_until(s, [&] { return screen_cell(s, row, 20).ch == U'\u636e'; }))
        << screen_dump(s);
    screen_pump(s, 100);
    EXPECT_EQ(screen_cell(s, row, 22).ch, U'.');
    EXPECT_EQ(screen_cell(s, row, 26).ch, U' ');
    expect_cursor(s, row, 20);
    EXPECT_EQ(s.bells, bells) << "no character was refused";

    // Not found: the message names it as typed; the listing shows the file there.
    screen_send(s, "\r");
    ASSERT_TRUE(screen_wait_for_text(s, "/\u0142x\u636e.dat NOT FOUND")) << screen_dump(s);
    screen_send(s, "y\r*.dat\r");
    ASSERT_TRUE(screen_wait_for_text(s, "1 files, 0 directories")) << screen_dump(s);
    int listed_row = row_starting_with(s, "\u0142x.dat");
    EXPECT_GT(listed_row, 0) << screen_dump(s);
    screen_send(s, "0\r");
    ASSERT_TRUE(screen_wait_for_text(s, "AGAIN")) << screen_dump(s);
    abort_confirmed(s);
}

// Alt and a letter is an extended key: the signal, and the answer stays.
TEST(FileNameField, AltAndALetterChangesNothing)
{
    Screen s;
    ASSERT_TRUE(start(s, options_of("", {}, "", {}), "INPUT FROM FILE (n,Y)?"));
    screen_send(s, "\r");
    ASSERT_TRUE(screen_wait_for_text(s, "INPUT FILE NAME?")) << screen_dump(s);
    screen_type(s, "word");
    ASSERT_TRUE(screen_wait_for_text(s, "INPUT FILE NAME? word")) << screen_dump(s);
    screen_pump(s, 100);
    int row = row_starting_with(s, "INPUT FILE NAME?");
    const int bells = s.bells;
    screen_send(s, "\x1b"
                   "d");
    ASSERT_TRUE(screen_wait_until(s, [&] { return s.bells > bells; })) << screen_dump(s);
    screen_pump(s, 200);
    EXPECT_EQ(screen_row(s, row), "INPUT FILE NAME? word");
    expect_cursor(s, row, 22);
    abort_confirmed(s);
}

// In a window smaller than 80 x 24 the name is drawn the same, in sight.
TEST(FileNameField, EveryCharacterOfANameInASmallWindow)
{
    kv_test::ScratchDir dir;
    ScreenOptions o = options_of("", {}, dir.path, {});
    o.rows = 18;
    o.columns = 60;
    Screen s;
    ASSERT_TRUE(start(s, o, "Press any key to go on."));
    screen_send(s, " \r");
    ASSERT_TRUE(screen_wait_for_text(s, "INPUT FILE NAME?")) << screen_dump(s);
    screen_type(s, "\u0142x\u6570\u636e.dat");
    ASSERT_TRUE(screen_wait_for_text(s, "INPUT FILE NAME? \u0142x\u6570\u636e.dat"))
        << screen_dump(s);
    screen_pump(s, 100);
    int row = row_starting_with(s, "INPUT FILE NAME?");
    expect_cursor(s, row, 28);
    EXPECT_EQ(screen_cell(s, row, 20).ch, U'\u6570');
    EXPECT_EQ(screen_cell(s, row, 22).ch, U'\u636e');
    screen_send(s, "\r");
    ASSERT_TRUE(screen_wait_for_text(s, "/\u0142x\u6570\u636e.dat NOT FOUND")) << screen_dump(s);
    abort_confirmed(s);
}
