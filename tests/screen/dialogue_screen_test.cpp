// The dialogue on a terminal: the line editor's drawing and cursor, help texts,
// the variable list and the page pause of a listing on the screen.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "screen_harness.h"

namespace {

constexpr int ANSI_LIGHT_GREY = 7;      // the variable list
constexpr int ANSI_BRIGHT_YELLOW = 11;  // normal text
constexpr int ANSI_BRIGHT_CYAN = 14;    // help texts

constexpr const char* QUESTION = "INPUT FROM FILE (n,Y)? ";
constexpr int ANSWER_COLUMN = 24;  // the column after the question

bool start(Screen& s)
{
    std::string error;
    if (!screen_start(s, {}, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    bool there = screen_wait_for_text(s, "INPUT FROM FILE (n,Y)?", 20000);
    EXPECT_TRUE(there) << screen_dump(s);
    screen_pump(s, 100);
    return there;
}

// The row of the cursor, and its column.
std::string cursor_row_text(const Screen& s, int& column)
{
    int row = 0;
    screen_cursor(s, row, column);
    return screen_row(s, row);
}

// Sends keys and waits until the cursor's row reads `text` with the cursor at `column`.
void expect_line(Screen& s, const std::string& keys, const std::string& text, int column)
{
    screen_send(s, keys);
    int at = 0;
    bool ok = screen_wait_until(
        s, [&] { return cursor_row_text(s, at) == text && at == column; }, 5000);
    EXPECT_TRUE(ok) << "after " << keys.size() << " bytes: '" << cursor_row_text(s, at) << "' at "
                    << at << ", wanted '" << text << "' at " << column << "\n"
                    << screen_dump(s);
}

void quit(Screen& s)
{
    screen_send(s, "\x03");
    ASSERT_TRUE(screen_wait_for_text(s, "Press TAB to confirm")) << screen_dump(s);
    screen_send(s, "\t");
    ASSERT_TRUE(screen_wait_exit(s)) << screen_dump(s);
}

TEST(DialogueScreen, LineEditorDrawsEveryEdit)
{
    Screen s;
    ASSERT_TRUE(start(s));
    const std::string q = QUESTION;
    const std::string shown =
        "INPUT FROM FILE (n,Y)?";  // a row is read without its trailing blanks
    expect_line(s, "abc", q + "abc", ANSWER_COLUMN + 3);
    expect_line(s, "\x1b[H", q + "abc", ANSWER_COLUMN);  // Home
    expect_line(s, "X", q + "Xabc", ANSWER_COLUMN + 1);  // insert in front
    expect_line(s,
                "\x1b[2~"
                "Y",
                q + "XYbc", ANSWER_COLUMN + 2);                          // Ins, then overwrite
    expect_line(s, "\x1b[F", q + "XYbc", ANSWER_COLUMN + 4);             // End
    expect_line(s, "\x7f", q + "XYb", ANSWER_COLUMN + 3);                // Backspace
    expect_line(s, "\x1b[D\x1b[D\x1b[3~", q + "Xb", ANSWER_COLUMN + 1);  // Left twice, Del
    screen_send(s, "\x1b");                                              // Esc clears the line
    screen_pump(s, 300);
    expect_line(s, "", shown, ANSWER_COLUMN);
    expect_line(s, "\x1b[A", q + "Xb", ANSWER_COLUMN + 2);  // Cursor-Up recalls it

    // Enter: refused with the complaint and the signal; the question again below.
    int bells = s.bells;
    screen_send(s, "\r");
    ASSERT_TRUE(
        screen_wait_for_text(s, "Type N or Y or ? or just press Enter (for the Upper-case choice)"))
        << screen_dump(s);
    EXPECT_GT(s.bells, bells);
    int column = 0;
    screen_pump(s, 100);
    EXPECT_EQ(cursor_row_text(s, column), shown);
    EXPECT_EQ(column, ANSWER_COLUMN);

    // "?" shows the help in light cyan; the question comes back in yellow.
    screen_send(s, "?\r");
    ASSERT_TRUE(screen_wait_for_text(
        s, "Input can be given from the keyboard, or can be read from a file."))
        << screen_dump(s);
    screen_pump(s, 100);
    int row = 0;
    ASSERT_TRUE(screen_find(s, "Input can be given", row, column));
    EXPECT_EQ(screen_cell(s, row, column).fg, ANSI_BRIGHT_CYAN);
    screen_cursor(s, row, column);
    EXPECT_EQ(screen_cell(s, row, 1).fg, ANSI_BRIGHT_YELLOW);
    quit(s);
}

TEST(DialogueScreen, VariableListAndThePagePauseOfAListing)
{
    Screen s;
    ASSERT_TRUE(start(s));
    screen_send(s, "n\rX Y\r");
    for (int i = 1; i <= 20; ++i) {
        screen_send(s, std::to_string(i) + " " + std::to_string(2 * i + (i % 3)) + "\r");
    }
    screen_send(s, "END\r\r");  // no listing of observations
    ASSERT_TRUE(screen_wait_for_text(s, "NAME DEPENDENT VARIABLE?")) << screen_dump(s);
    screen_pump(s, 100);
    int row = 0, column = 0;
    ASSERT_TRUE(screen_find(s, "           X            Y", row, column)) << screen_dump(s);
    EXPECT_EQ(screen_cell(s, row, 13).fg, ANSI_LIGHT_GREY);
    EXPECT_EQ(screen_cell(s, row + 1, 1).fg, ANSI_BRIGHT_YELLOW);  // "Multiple regression analysis"

    screen_send(s, "Y\rX\r\r");  // the model; no display of the LP task
    ASSERT_TRUE(screen_wait_for_text(s, "PRINT THE RESIDUALS")) << screen_dump(s);
    screen_send(s, "y\r");
    // The listing stops after its 18th observation line.
    ASSERT_TRUE(screen_wait_for_text(s, "ENTER TO CONTINUE:")) << screen_dump(s);
    screen_pump(s, 100);
    ASSERT_TRUE(screen_find(s, "ENTER TO CONTINUE:", row, column));
    EXPECT_EQ(screen_row(s, row - 1).substr(0, 6), "    18") << screen_dump(s);
    EXPECT_FALSE(screen_has_text(s, "SUM OF ABSOLUTE RESIDUALS"));
    screen_send(s, "\r");
    ASSERT_TRUE(screen_wait_for_text(s, "MEAN OF RELATIVE ABSOLUTE RESIDUALS")) << screen_dump(s);
    EXPECT_TRUE(screen_has_text(s, "    20"));
    quit(s);
}

TEST(DialogueScreen, DataRowsRecallTheLinesOfThePreviousRow)
{
    Screen s;
    ASSERT_TRUE(start(s));
    screen_send(s, "n\rX Y\r1 2\r3 &\r4\r");
    ASSERT_TRUE(screen_wait_for_text(s, "OBSERV003>")) << screen_dump(s);
    // Cursor-Up at the first line of a row offers the first line of the row before,
    // at its second line the second line.
    expect_line(s, "\x1b[A", "OBSERV003> 3 &", 15);
    screen_send(s, "\r");
    ASSERT_TRUE(screen_wait_until(s, [&] {
        int column = 0;
        return cursor_row_text(s, column) == "         >" && column == 12;
    })) << screen_dump(s);
    expect_line(s, "\x1b[A", "         > 4", 13);
    screen_send(s, "\rEND\r");
    ASSERT_TRUE(screen_wait_for_text(s, "PRINT OBSERVATIONS")) << screen_dump(s);
    quit(s);
}

TEST(DialogueScreen, AFatalSignalIsReportedAsARunTimeError)
{
    Screen s;
    ASSERT_TRUE(start(s));
    screen_signal(s, SIGSEGV);
    ASSERT_TRUE(screen_wait_exit(s)) << screen_dump(s);
    EXPECT_EQ(s.status, 3);
    EXPECT_TRUE(screen_has_text(s, "has occurred in KOVRAMEL")) << screen_dump(s);
    EXPECT_TRUE(screen_has_text(s, "Interpretation: Error interpretation not on the KAPRO list"))
        << screen_dump(s);
    expect_terminal_restored(s, screen_row(s, 1));
}

}  // namespace
