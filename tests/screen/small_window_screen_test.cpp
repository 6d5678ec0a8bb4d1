// The real program in windows smaller than 80 x 24: every question is asked
// on a row in sight with the cursor after it, the results and the questions
// after them are seen whole, and the shell's prompt comes after the closing
// line.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "screen_harness.h"
#include "support/test_support.h"

namespace {

constexpr const char* DATA =
    "X1 X2 Y\n1 3 2.5\n2 1 4.1\n3 4 5.9\n4 2 8.2\n5 6 9.7\n6 5 12.4\n7 3 13.8\n8 7 16.5\n";

int view_width(const Screen& s) { return s.columns < 80 ? s.columns : 80; }

// The text of the rows from `back` rows above the cursor's down to the cursor,
// each as wide as the view, so that a line wrapped at the window's edge reads
// as one.
std::string text_before_cursor(const Screen& s, int back)
{
    int row = 0, column = 0;
    screen_cursor(s, row, column);
    std::string text;
    for (int r = row - back; r < row; ++r) {
        if (r < 1) continue;
        std::string piece = screen_row(s, r);
        const int pad = view_width(s) - static_cast<int>(piece.size());
        text += piece + repeat(' ', pad > 0 ? pad : 0);
    }
    std::string last = screen_row(s, row);
    last.resize(static_cast<std::size_t>(column - 1), ' ');
    return text + last;
}

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Waits until the cursor stands right after the prompt, in sight, then types
// the answer and Enter.
void answer(Screen& s, const std::string& prompt, const std::string& keys)
{
    ASSERT_TRUE(screen_wait_until(s, [&] { return ends_with(text_before_cursor(s, 2), prompt); }))
        << s.columns << " x " << s.rows << ": [" << prompt << "]\n"
        << screen_dump(s);
    screen_pump(s, 30);
    screen_send(s, keys + "\r");
}

// From the file name to the display question: the data named on the command
// line with the names in it, no echo, the report on the screen, no listing,
// the model Y on `explaining`.
void answer_up_to_the_results(Screen& s, const std::string& explaining)
{
    answer(s, "INPUT FILE NAME? ", "");
    answer(s, "VARIABLE NAMES ALREADY IN INPUT FILE (n,Y)? ", "");
    answer(s, "ECHO INPUT ON SCREEN (N,y)? ", "");
    answer(s, "OUTPUT FILE NAME? ", "");
    answer(s, "PRINT OBSERVATIONS (N,y)? ", "");
    answer(s, "NAME DEPENDENT VARIABLE? ", "Y");
    answer(s, "VARIABLES> ", explaining);
    answer(s, "DISPLAY LP-TASK (Warning: May produce extensive output) (N,y)? ", "");
}

struct Session {
    kv_test::ScratchDir dir;
    Screen s;
};

// Starts the program on the data at a size; the first key goes on past the
// note, the answer typed with it stays for the first question.
void start(Session& session, int rows, int columns)
{
    std::ofstream(session.dir.file("A.DAT")) << DATA;
    ScreenOptions o;
    o.cwd = session.dir.path;
    o.args = {"/iA.DAT"};
    o.rows = rows;
    o.columns = columns;
    std::string error;
    ASSERT_TRUE(screen_start(session.s, o, error)) << error;
    Screen& s = session.s;
    ASSERT_TRUE(screen_wait_for_text(s, "Press any key to go on.")) << screen_dump(s);
    screen_send(s, " y\r");
}

// Starts the program on the data in a window of the harness's own size.
void start_at_full_size(Session& session)
{
    std::ofstream(session.dir.file("A.DAT")) << DATA;
    ScreenOptions o;
    o.cwd = session.dir.path;
    o.args = {"/iA.DAT"};
    std::string error;
    ASSERT_TRUE(screen_start(session.s, o, error)) << error;
}

TEST(SmallWindow, EveryQuestionIsInSightAndTheShellPromptFollowsTheClosingLine)
{
    struct Size {
        int rows, columns;
    };
    for (Size size : {Size{18, 60}, Size{15, 80}, Size{10, 40}, Size{20, 100}}) {
        const std::string what = std::to_string(size.columns) + " x " + std::to_string(size.rows);
        Session session;
        ASSERT_NO_FATAL_FAILURE(start(session, size.rows, size.columns)) << what;
        Screen& s = session.s;
        // "y" and Enter reached the first question.
        answer_up_to_the_results(s, "X1 X2");
        // The results: the last lines of the table, every column of it, and the
        // question after it.
        ASSERT_TRUE(screen_wait_until(
            s, [&] { return ends_with(text_before_cursor(s, 2), "PRINT THE RESIDUALS (N,y)? "); }))
            << what << "\n"
            << screen_dump(s);
        const std::string results = text_before_cursor(s, s.rows - 1);
        EXPECT_NE(results.find("INACCURACY OF THE LP SOLUTION       ="), std::string::npos)
            << what << "\n"
            << screen_dump(s);
        if (size.rows >= 18) {
            EXPECT_NE(results.find("t-VALUE      Prob>|t|"), std::string::npos) << what << "\n"
                                                                                << screen_dump(s);
        }
        if (size.rows >= 15) {
            EXPECT_NE(results.find("    X2 "), std::string::npos) << what << "\n" << screen_dump(s);
            EXPECT_NE(results.find("NUMBER OF OBSERVATIONS              =             8"),
                      std::string::npos)
                << what << "\n"
                << screen_dump(s);
        }
        screen_send(s, "\r");
        answer(s, "DRAW LOW-RESOLUTION SCATTER DIAGRAMS (N,y)? ", "");
        answer(s, "DRAW HIGH-RESOLUTION SCATTER DIAGRAMS ON THE SCREEN (N,y)? ", "");
        answer(s, "NAME DEPENDENT VARIABLE? ", "END");
        answer(s, "AGAIN (from the beginning of the program) (N,y)? ", "");
        ASSERT_TRUE(screen_wait_exit(s)) << what << "\n" << screen_dump(s);
        EXPECT_EQ(s.status, 0);
        // The closing line stands right above the cursor, which is at the start
        // of a clean row, where the shell writes its prompt.
        int row = 0, column = 0;
        screen_cursor(s, row, column);
        EXPECT_EQ(column, 1) << what;
        EXPECT_EQ(screen_row(s, row), "") << what << "\n" << screen_dump(s);
        int closing = 0, at = 0;
        ASSERT_TRUE(screen_find(s, "DATE: ", closing, at)) << what << "\n" << screen_dump(s);
        const int closing_rows = size.columns < 60 ? 2 : 1;  // the line has about 50 characters
        EXPECT_EQ(closing + closing_rows, row) << what << "\n" << screen_dump(s);
        screen_feed(s, "$ prompt");
        EXPECT_EQ(screen_row(s, row), "$ prompt") << what;
        EXPECT_TRUE(screen_has_text(s, "DATE: ")) << what;
    }
}

// A window made smaller while a question waits shows that question at once,
// and the answer typed in it goes on as usual.
TEST(SmallWindow, AQuestionStaysInSightWhenTheWindowShrinks)
{
    Session session;
    ASSERT_NO_FATAL_FAILURE(start_at_full_size(session));
    Screen& s = session.s;
    answer(s, "INPUT FROM FILE (n,Y)? ", "");
    answer_up_to_the_results(s, "X1 X2");
    ASSERT_TRUE(screen_wait_for_text(s, "PRINT THE RESIDUALS (N,y)?")) << screen_dump(s);
    screen_pump(s, 50);
    int full_row = 0, column = 0;
    screen_cursor(s, full_row, column);
    EXPECT_EQ(full_row, 24) << screen_dump(s);

    screen_resize(s, 12, 50);
    ASSERT_TRUE(screen_wait_until(s, [&] {
        int row = 0, at = 0;
        screen_cursor(s, row, at);
        return screen_row(s, row) == "PRINT THE RESIDUALS (N,y)?" && at == 28;
    })) << screen_dump(s);
    screen_send(s, "y");
    ASSERT_TRUE(screen_wait_for_text(s, "PRINT THE RESIDUALS (N,y)? y")) << screen_dump(s);
    screen_send(s, "\r");
    // The window holds five of the residual lines, two rows each: a page.
    ASSERT_TRUE(screen_wait_for_text(s, "ENTER TO CONTINUE:")) << screen_dump(s);
    screen_pump(s, 30);
    screen_send(s, "\r");
    ASSERT_TRUE(screen_wait_for_text(s, "DRAW LOW-RESOLUTION SCATTER DIAGRAMS (N,y)?"))
        << screen_dump(s);
    // Large again: the banner on its rows and the question on the window's last.
    screen_resize(s, 25, 80);
    ASSERT_TRUE(screen_wait_until(s, [&] { return screen_row(s, 1).rfind("Vernaluxis", 0) == 0; }))
        << screen_dump(s);
    screen_pump(s, 50);
    EXPECT_EQ(screen_row(s, 3), repeat('-', 80));
    EXPECT_EQ(screen_row(s, 24), "DRAW LOW-RESOLUTION SCATTER DIAGRAMS (N,y)?") << screen_dump(s);
    int row = 0;
    screen_cursor(s, row, column);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(column, 45);
    screen_send(s, "\x03");
    ASSERT_TRUE(screen_wait_for_text(s, "Press TAB to confirm")) << screen_dump(s);
    screen_send(s, "\t");
    ASSERT_TRUE(screen_wait_exit(s)) << screen_dump(s);
    EXPECT_EQ(s.status, 0);
}

// The observation numbers of the residual lines on the screen, top down (a
// line wrapped at the window's edge goes on in a row that starts otherwise).
std::vector<int> residual_numbers(const Screen& s)
{
    static const std::regex line("^ +([0-9]+) +-?[0-9]+\\.[0-9]{4}");
    std::vector<int> numbers;
    for (int r = 1; r <= s.rows; ++r) {
        std::smatch m;
        const std::string text = screen_row(s, r);
        if (std::regex_search(text, m, line)) numbers.push_back(std::stoi(m[1]));
    }
    return numbers;
}

// In a window shorter than a page, the residual listing pauses when the window
// is full: at every "ENTER TO CONTINUE: " the page's lines are all in sight
// above it, the first of them the one after the last line of the page before.
// A window that holds a page pauses after 18 lines, as always.
TEST(SmallWindow, TheListingPausesBeforeItsLinesLeaveTheWindow)
{
    struct Size {
        int rows, columns;
        int page_lines;  // the residual lines of a page
    };
    // Rows of 62 characters: one row each in 80 columns, two in 60 or 40.
    for (Size size : {Size{15, 80, 14}, Size{18, 60, 8}, Size{10, 40, 4}, Size{40, 60, 18}}) {
        const std::string what = std::to_string(size.columns) + " x " + std::to_string(size.rows);
        Session session;
        std::ofstream data(session.dir.file("R.DAT"));
        data << "X Y\n";
        for (int i = 1; i <= 40; ++i) data << i << ' ' << 2 * i + (i * 7) % 5 << "\n";
        data.close();
        ScreenOptions o;
        o.cwd = session.dir.path;
        o.args = {"/iR.DAT"};
        o.rows = size.rows;
        o.columns = size.columns;
        std::string error;
        ASSERT_TRUE(screen_start(session.s, o, error)) << error;
        Screen& s = session.s;
        ASSERT_TRUE(screen_wait_for_text(s, "Press any key to go on.")) << screen_dump(s);
        screen_send(s, " ");
        answer(s, "INPUT FROM FILE (n,Y)? ", "");
        answer_up_to_the_results(s, "X");
        answer(s, "PRINT THE RESIDUALS (N,y)? ", "y");
        int next = 1;
        int pauses = 0;
        while (next + size.page_lines - 1 <= 40) {
            ASSERT_TRUE(screen_wait_until(
                s, [&] { return ends_with(text_before_cursor(s, 0), "ENTER TO CONTINUE: "); }))
                << what << " after line " << next - 1 << "\n"
                << screen_dump(s);
            screen_pump(s, 30);
            std::vector<int> want;
            for (int i = next; i < next + size.page_lines; ++i) want.push_back(i);
            const std::vector<int> seen = residual_numbers(s);
            const std::size_t lines = want.size();
            const auto first =
                seen.size() >= lines ? seen.end() - static_cast<long>(lines) : seen.begin();
            const std::vector<int> page(first, seen.end());
            EXPECT_EQ(page, want) << what << "\n" << screen_dump(s);
            next += size.page_lines;
            ++pauses;
            screen_send(s, "\r");
        }
        EXPECT_GE(pauses, 2) << what;
        answer(s, "DRAW LOW-RESOLUTION SCATTER DIAGRAMS (N,y)? ", "");
        screen_send(s, "\x03");
        ASSERT_TRUE(screen_wait_for_text(s, "Press TAB to confirm")) << what << "\n"
                                                                     << screen_dump(s);
        screen_send(s, "\t");
        ASSERT_TRUE(screen_wait_exit(s)) << what << "\n" << screen_dump(s);
        EXPECT_EQ(s.status, 0) << what;
    }
}

// A burst of resizes, each while the screen of the one before is still being
// written: the screen drawn last is the one of the window's last size, with
// the question and the cursor after it in sight, and no key is needed for it.
TEST(SmallWindow, AfterABurstOfResizesTheScreenHasTheLastSize)
{
    const std::string prompt = "PRINT THE RESIDUALS (N,y)? ";
    for (int round = 0; round < 3; ++round) {
        Session session;
        ASSERT_NO_FATAL_FAILURE(start_at_full_size(session));
        Screen& s = session.s;
        answer(s, "INPUT FROM FILE (n,Y)? ", "");
        answer_up_to_the_results(s, "X1 X2");
        ASSERT_TRUE(screen_wait_until(s, [&] {
            return ends_with(text_before_cursor(s, 0), prompt);
        })) << screen_dump(s);
        screen_pump(s, 50);
        for (int i = 0; i < 400; ++i) {
            if (i % 2 == 0)
                screen_resize(s, 10 + i % 7, 40);
            else
                screen_resize(s, 60, 200 - i % 5);
        }
        screen_resize(s, 23, 167);
        // The results fill the window; the question stands on its last row.
        const bool drawn = screen_wait_until(
            s,
            [&] {
                int row = 0, column = 0;
                screen_cursor(s, row, column);
                return row == 23 && column == static_cast<int>(prompt.size()) + 1 &&
                       screen_row(s, 23) == "PRINT THE RESIDUALS (N,y)?" &&
                       screen_row(s, 22).rfind("INACCURACY OF THE LP SOLUTION", 0) == 0 &&
                       screen_row(s, 1).rfind("The kovramel project", 0) == 0;
            },
            3000);
        ASSERT_TRUE(drawn) << "round " << round << "\n" << screen_dump(s);
        screen_send(s, "\x03");
        ASSERT_TRUE(screen_wait_for_text(s, "Press TAB to confirm")) << screen_dump(s);
        screen_pump(s, 30);
        screen_send(s, "\t");
        ASSERT_TRUE(screen_wait_exit(s)) << screen_dump(s);
        EXPECT_EQ(s.status, 0);
    }
}

}  // namespace
