// The high-resolution diagram on a terminal without sixel graphics: the text
// picture at the window's size, its redrawing after a resize, the text screen
// after it, and a picture that goes to a file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>
#include <unistd.h>

#include "screen_harness.h"
#include "support/test_support.h"

namespace {

constexpr const char* PROMPT = "PRESS ANY KEY TO RETURN TO TEXT MODE";
constexpr const char* NEXT_OFFER = "DRAW HIGH-RESOLUTION SCATTER DIAGRAMS ON THE SCREEN (N,y)?";
// The first observation lies at the top left of the plot area.
constexpr const char* DATA = "X Y\n1 20\n2 5\n3 7\n4 9\n5 3\n";

bool braille(char32_t c) { return c > 0x2800 && c <= 0x28FF; }

struct Session {
    kv_test::ScratchDir dir;
    Screen s;
};

// Waits for the question, then types the answer and Enter.
void answer(Screen& s, const std::string& question, const std::string& keys)
{
    ASSERT_TRUE(screen_wait_for_text(s, question)) << question << "\n" << screen_dump(s);
    screen_pump(s, 30);
    screen_send(s, keys + "\r");
}

// From the start to the question "USE CGA GRAPHICS", for a simple regression of
// Y on X with the report in a file; the diagram is X across, Y up, with predicted values.
void start_to_graphics(Session& session, const ScreenOptions& extra = {})
{
    std::ofstream(session.dir.file("A.DAT")) << DATA;
    ScreenOptions o = extra;
    o.cwd = session.dir.path;
    o.args = {"/iA.DAT"};
    if (o.env.empty()) o.unset_env.push_back("KOVRAMEL_GRAPHICS");
    std::string error;
    ASSERT_TRUE(screen_start(session.s, o, error)) << error;
    Screen& s = session.s;
    answer(s, "INPUT FROM FILE (n,Y)?", "");
    answer(s, "INPUT FILE NAME?", "");
    answer(s, "VARIABLE NAMES ALREADY IN INPUT FILE", "");
    answer(s, "ECHO INPUT ON SCREEN", "");
    answer(s, "OUTPUT FILE NAME?", "OUT.LIS");
    answer(s, "FORMFEED", "");
    answer(s, "LEFT MARGIN", "");
    answer(s, "PRINT OBSERVATIONS", "");
    answer(s, "NAME DEPENDENT VARIABLE?", "Y");
    answer(s, "VARIABLES>", "X");
    answer(s, "DISPLAY LP-TASK", "");
    answer(s, "PRINT THE RESIDUALS", "");
    answer(s, "DRAW LOW-RESOLUTION SCATTER DIAGRAMS", "");
    answer(s, "DRAW HIGH-RESOLUTION SCATTER DIAGRAMS", "y");
    answer(s, "SELECT: DRAW RESIDUALS", "");
    answer(s, "X-AXIS?", "X");
    answer(s, "Y-AXIS?", "Y");
    answer(s, "INCLUDE PREDICTED VALUES", "y");
    ASSERT_TRUE(screen_wait_for_text(s, "USE CGA GRAPHICS")) << screen_dump(s);
    screen_pump(s, 30);
}

// The picture is up when its prompt stands on the window's last row.
bool picture_shown(Screen& s, int rows)
{
    return screen_wait_until(
        s, [&] { return screen_row(s, rows).find(PROMPT) != std::string::npos; }, 5000);
}

// Back on the text screen: the offer of the next diagram follows the answer to
// "USE CGA GRAPHICS", `gap` rows below it.
bool next_offer_shown(Screen& s, int gap = 1)
{
    return screen_wait_until(
        s,
        [&] {
            int row = 0, column = 0;
            return screen_find(s, "USE CGA GRAPHICS (n,Y)?", row, column) && row + gap <= s.rows &&
                   screen_row(s, row + gap) == NEXT_OFFER;
        },
        5000);
}

void finish(Screen& s)
{
    answer(s, NEXT_OFFER, "");
    answer(s, "NAME DEPENDENT VARIABLE?", "END");
    answer(s, "AGAIN (from the beginning of the program)", "");
    ASSERT_TRUE(screen_wait_exit(s)) << screen_dump(s);
    EXPECT_EQ(s.status, 0);
}

TEST(GraphicsScreen, ThePictureShowsEveryPointAndLeavesNoFalseWarnings)
{
    Session session;
    ASSERT_NO_FATAL_FAILURE(start_to_graphics(session));
    Screen& s = session.s;
    screen_send(s, "\r");
    ASSERT_TRUE(picture_shown(s, 25)) << screen_dump(s);
    screen_pump(s, 100);
    // The title sits on the frame, so the observation at the top left of the
    // plot area (row 4, columns 15 and 16) shows as dots.
    EXPECT_NE(screen_row(s, 3).find("SCATTER DIAGRAM WITH VALUES PREDICTED BY THE MODEL"),
              std::string::npos)
        << screen_dump(s);
    EXPECT_TRUE(braille(screen_cell(s, 4, 16).ch)) << screen_dump(s);
    EXPECT_NE(screen_row(s, 5).find("20.000"), std::string::npos) << screen_dump(s);
    EXPECT_FALSE(screen_has_text(s, "USE CGA GRAPHICS"));

    screen_send(s, "k");
    // The graphics mode appeared: the warnings written before it are gone, and
    // the next question follows the answer to "USE CGA GRAPHICS".
    ASSERT_TRUE(next_offer_shown(s)) << screen_dump(s);
    screen_pump(s, 100);
    EXPECT_FALSE(screen_has_text(s, "Sorry: Your PC lacks suitable graphics facilities"))
        << screen_dump(s);
    EXPECT_FALSE(screen_has_text(s, "Graphics hardware detected as")) << screen_dump(s);
    EXPECT_FALSE(screen_has_text(s, "Try enter to continue")) << screen_dump(s);
    finish(s);
}

// The size of the text picture in a window: the window's where it is smaller
// than 80 x 25, else the largest of the proportions 80 : 25 that fits.
struct Size {
    int rows, columns;
};
Size text_picture_size(Size window)
{
    if (window.rows < 25 || window.columns < 80) {
        return {std::min(window.rows, 25), std::min(window.columns, 80)};
    }
    if (window.rows * 80 <= window.columns * 25) return {window.rows, window.rows * 80 / 25};
    return {window.columns * 25 / 80, window.columns};
}

// Whether the texts are shown whole or not at all.
void expect_whole_or_absent(const Screen& s, const std::vector<std::string>& texts,
                            const std::string& where)
{
    for (const std::string& text : texts) {
        const std::string start = text.substr(0, 6);
        if (!screen_has_text(s, start)) continue;
        EXPECT_TRUE(screen_has_text(s, text)) << where << ": " << text << " cut\n"
                                              << screen_dump(s);
    }
}

// The picture fills the window (keeping its proportions in a larger one), its
// prompt on its last row, at the size it starts with and after every resize
// while it is shown; its texts are whole or left out.
TEST(GraphicsScreen, ThePictureFillsTheWindowAndIsDrawnAgainWhenItIsResized)
{
    Session session;
    ASSERT_NO_FATAL_FAILURE(start_to_graphics(session));
    Screen& s = session.s;
    screen_resize(s, 24, 80);
    screen_pump(s, 200);
    screen_send(s, "\r");
    ASSERT_TRUE(picture_shown(s, 24)) << screen_dump(s);
    EXPECT_TRUE(screen_has_text(s, "SCATTER DIAGRAM")) << screen_dump(s);

    const std::vector<std::string> texts = {"SCATTER DIAGRAM WITH VALUES PREDICTED BY THE MODEL",
                                            "20.000", "3.000", "1.000", "5.000"};
    for (Size size : {Size{10, 40}, Size{15, 80}, Size{18, 60}, Size{25, 80}, Size{30, 100},
                      Size{40, 120}, Size{60, 200}, Size{24, 80}}) {
        const std::string where = std::to_string(size.rows) + " x " + std::to_string(size.columns);
        screen_resize(s, size.rows, size.columns);
        const Size picture = text_picture_size(size);
        ASSERT_TRUE(picture_shown(s, picture.rows)) << where << "\n" << screen_dump(s);
        screen_pump(s, 100);
        EXPECT_FALSE(screen_has_text(s, "USE CGA GRAPHICS")) << where << "\n" << screen_dump(s);
        int dotted = 0;
        for (int r = 1; r < picture.rows; ++r) {
            for (int c = 1; c <= picture.columns; ++c) dotted += braille(screen_cell(s, r, c).ch);
            // Nothing right of the picture.
            for (int c = picture.columns + 1; c <= size.columns; ++c) {
                EXPECT_EQ(screen_cell(s, r, c).ch, U' ')
                    << where << " row " << r << " column " << c;
            }
        }
        EXPECT_GT(dotted, picture.columns / 2) << where << "\n" << screen_dump(s);
        for (int r = picture.rows + 1; r <= size.rows; ++r) EXPECT_EQ(screen_row(s, r), "") << r;
        expect_whole_or_absent(s, texts, where);
        // The axis labels have rows of their own: "1.000" is never on the axis.
        int row = 0, column = 0;
        if (screen_find(s, "1.000", row, column)) {
            EXPECT_EQ(row, picture.rows - 1) << where << "\n" << screen_dump(s);
        }
        // The picture's own black background, also beside a smaller picture.
        EXPECT_EQ(screen_cell(s, size.rows, size.columns).bg, 0) << where;
    }
    screen_send(s, "k");
    ASSERT_TRUE(next_offer_shown(s)) << screen_dump(s);
    finish(s);
}

// After a picture, the window resized many times while it was shown and
// after it, Ctrl-C asks to end the program, and TAB ends it; a resize after
// the picture draws the text screen again and never the picture.
TEST(GraphicsScreen, AfterAPictureAndResizesCtrlCStillEndsTheProgram)
{
    Session session;
    ASSERT_NO_FATAL_FAILURE(start_to_graphics(session));
    Screen& s = session.s;
    screen_send(s, "\r");
    ASSERT_TRUE(picture_shown(s, 25)) << screen_dump(s);
    const Size sizes[] = {{40, 120}, {12, 50}, {60, 200}, {9, 41}, {33, 90}, {23, 167}};
    for (Size size : sizes) {
        screen_resize(s, size.rows, size.columns);
        screen_pump(s, 40);
    }
    screen_send(s, "k");
    ASSERT_TRUE(screen_wait_for_text(s, NEXT_OFFER)) << screen_dump(s);
    screen_pump(s, 100);
    const std::size_t after_picture = s.output.size();
    for (Size size : sizes) {
        screen_resize(s, size.rows, size.columns);
        screen_pump(s, 40);
    }
    screen_pump(s, 200);
    ASSERT_TRUE(screen_has_text(s, NEXT_OFFER)) << screen_dump(s);
    const std::string later = s.output.substr(after_picture);
    EXPECT_EQ(later.find("PRESS ANY KEY TO RETURN"), std::string::npos);
    EXPECT_EQ(later.find("\xe2\xa0"), std::string::npos) << "braille after the picture";
    EXPECT_EQ(later.find("\xe2\xa1"), std::string::npos) << "braille after the picture";

    screen_send(s, "\x03");
    ASSERT_TRUE(screen_wait_for_text(s, "Press TAB to confirm, any other key to cancel"))
        << screen_dump(s);
    screen_pump(s, 100);
    screen_send(s, "\t");
    ASSERT_TRUE(screen_wait_exit(s)) << screen_dump(s);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.bells, 0);
}

// In a terminal, a picture that goes to a file is told on the text screen
// before the key is awaited.
TEST(GraphicsScreen, APictureFileIsToldBeforeTheKeyWait)
{
    Session session;
    const std::string picture = session.dir.file("p.png");
    ScreenOptions o;
    o.env = {{"KOVRAMEL_GRAPHICS", picture}};
    ASSERT_NO_FATAL_FAILURE(start_to_graphics(session, o));
    Screen& s = session.s;
    screen_send(s, "\r");
    ASSERT_TRUE(screen_wait_for_text(s, "PRESS ANY KEY TO CONTINUE")) << screen_dump(s);
    screen_pump(s, 100);
    int row = 0, column = 0;
    ASSERT_TRUE(screen_find(s, "GRAPHICS FILE " + picture + " WRITTEN", row, column))
        << screen_dump(s);
    EXPECT_EQ(screen_row(s, row + 1), "PRESS ANY KEY TO CONTINUE");
    EXPECT_FALSE(screen_has_text(s, "Sorry: Your PC lacks")) << screen_dump(s);
    EXPECT_TRUE(kv_test::read_file(picture, kv_test::MISSING_FILE).rfind("\x89PNG", 0) == 0);
    screen_send(s, "k");
    // The note stays; the warnings before it are gone.
    ASSERT_TRUE(next_offer_shown(s, 3)) << screen_dump(s);
    EXPECT_TRUE(screen_has_text(s, "GRAPHICS FILE " + picture + " WRITTEN"));
    finish(s);
}

// ---- a terminal with sixel graphics ---------------------------------------------------------

constexpr const char* SIXEL_ATTRIBUTES = "?63;1;2;4;6;9;15;16;22;28";
constexpr const char* SIXEL_START = "\x1bP0;1;0q";

// A sixel image as the program wrote it: its size, its pixels (colour 1 set),
// the rows that any colour paints (the background too), whether it ends with a
// graphics new line, and what was written just before it.
struct SixelPicture {
    int width = 0;
    int height = 0;
    int painted_height = 0;
    bool ends_with_new_line = false;
    std::string before;
    std::vector<std::vector<bool>> lit;
};

int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

SixelPicture last_sixel(const std::string& output)
{
    SixelPicture p;
    const std::size_t start = output.rfind(SIXEL_START);
    if (start == std::string::npos) return p;
    const std::size_t end = output.find("\x1b\\", start);
    if (end == std::string::npos) return p;
    p.before = output.substr(start >= 40 ? start - 40 : 0, start >= 40 ? 40 : start);
    const std::size_t data = start + std::strlen(SIXEL_START);
    const std::string body = output.substr(data, end - data);
    if (std::sscanf(body.c_str(), "\"1;1;%d;%d", &p.width, &p.height) != 2) return p;
    p.ends_with_new_line = !body.empty() && body.back() == '-';
    p.lit.assign(static_cast<std::size_t>(p.height),
                 std::vector<bool>(static_cast<std::size_t>(p.width)));
    std::size_t i = body.find("#1;2;100;100;100");
    if (i == std::string::npos) return p;
    i += std::strlen("#1;2;100;100;100");
    int band = 0, x = 0, colour = 0;
    while (i < body.size()) {
        char c = body[i];
        if (c == '#') {
            colour = body[i + 1] - '0';
            i += 2;
            continue;
        }
        if (c == '$' || c == '-') {
            x = 0;
            band += c == '-' ? 6 : 0;
            ++i;
            continue;
        }
        int repeat = 1;
        if (c == '!') {
            std::size_t used = 0;
            repeat = std::stoi(body.substr(i + 1), &used);
            i += 1 + used;
            c = body[i];
        }
        for (int k = 0; k < 6; ++k) {
            if (((c - 63) & (1 << k)) != 0)
                p.painted_height = std::max(p.painted_height, band + k + 1);
        }
        for (int r = 0; r < repeat; ++r, ++x) {
            for (int k = 0; k < 6; ++k) {
                if (colour == 1 && ((c - 63) & (1 << k)) != 0 && band + k < p.height &&
                    x < p.width) {
                    p.lit[static_cast<std::size_t>(band + k)][static_cast<std::size_t>(x)] = true;
                }
            }
        }
        ++i;
    }
    return p;
}

// The frame's top line: a row near the top set across nearly the whole image.
bool has_frame_line(const SixelPicture& p)
{
    for (int y = 0; y < p.height / 5; ++y) {
        int set = 0;
        for (bool pixel : p.lit[static_cast<std::size_t>(y)]) set += pixel;
        if (set * 10 >= p.width * 9) return true;
    }
    return false;
}

// At every size of the window the sixel image fits above its last row (the
// cursor's after the image, so nothing scrolls), fills it with the picture's
// proportions (a CGA picture's rows doubled: 640 : 400) up to 1000 pixels,
// ends without a graphics new line, and stands on the picture's black background.
TEST(GraphicsScreen, TheSixelPictureFillsTheWindowWithoutScrolling)
{
    struct Terminal {
        int cell_width, cell_height;  // 0: the terminal tells no pixels (8 x 16 assumed)
    };
    for (Terminal t : {Terminal{10, 20}, Terminal{0, 0}, Terminal{7, 14}}) {
        Session session;
        ScreenOptions o;
        o.device_attributes = SIXEL_ATTRIBUTES;
        o.cell_width = t.cell_width;
        o.cell_height = t.cell_height;
        ASSERT_NO_FATAL_FAILURE(start_to_graphics(session, o));
        Screen& s = session.s;
        screen_send(s, "\r");
        int images = 0;
        const Size sizes[] = {{25, 80},  {18, 60},  {12, 40},  {21, 80},
                              {40, 120}, {60, 200}, {15, 100}, {24, 80}};
        for (Size size : sizes) {
            const std::string where =
                std::to_string(size.rows) + " x " + std::to_string(size.columns) + ", cells " +
                std::to_string(t.cell_width) + " x " + std::to_string(t.cell_height);
            if (images > 0) screen_resize(s, size.rows, size.columns);
            ASSERT_TRUE(screen_wait_until(
                s, [&] { return count_of(s.output, SIXEL_START) > images; }, 5000))
                << where;
            images = count_of(s.output, SIXEL_START);
            screen_pump(s, 100);
            const SixelPicture p = last_sixel(s.output);
            const int cell_width = t.cell_width > 0 ? t.cell_width : 8;
            const int cell_height = t.cell_height > 0 ? t.cell_height : 16;
            const int room_width = std::min(size.columns * cell_width, 1000);
            const int room_height = std::min((size.rows - 1) * cell_height, 1000);
            EXPECT_LE(p.width, room_width) << where;
            EXPECT_LE(p.height, room_height) << where;
            // Rows painted below the height would make the image taller than it
            // says, and a terminal that shows them (mlterm) scrolls the screen.
            EXPECT_EQ(p.painted_height, p.height) << where;
            EXPECT_TRUE(p.width == room_width || p.height == room_height)
                << where << ": " << p.width << " x " << p.height;
            EXPECT_NEAR(p.width * 400.0 / 640, p.height, 1.0) << where;
            EXPECT_FALSE(p.ends_with_new_line) << where;
            EXPECT_NE(p.before.find("\x1b[0;97;40m\x1b[2J\x1b[1;1H"), std::string::npos) << where;
            EXPECT_EQ(screen_cell(s, size.rows, size.columns).bg, 0) << where;
            EXPECT_TRUE(has_frame_line(p)) << where;
        }
        screen_send(s, "k");
        ASSERT_TRUE(next_offer_shown(s)) << screen_dump(s);
        // The text screen again, in its own colours.
        EXPECT_NE(screen_cell(s, 1, 1).ch, U' ');
        finish(s);
    }
}

// The braille dots of the screen's rows above the last: two across and four
// down in each cell.
struct Dots {
    int width = 0;
    int height = 0;
    std::vector<std::vector<bool>> set;
    bool at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        return set[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    }
};

Dots screen_dots(const Screen& s, int rows, int columns)
{
    constexpr int BITS[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    Dots d;
    d.width = columns * 2;
    d.height = rows * 4;
    d.set.assign(static_cast<std::size_t>(d.height),
                 std::vector<bool>(static_cast<std::size_t>(d.width)));
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            const char32_t cell = screen_cell(s, r, c).ch;
            if (cell < 0x2800 || cell > 0x28FF) continue;
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 2; ++x) {
                    const bool on = ((cell - 0x2800) & BITS[y][x]) != 0;
                    const std::size_t dot_y = static_cast<std::size_t>((r - 1) * 4 + y);
                    d.set[dot_y][static_cast<std::size_t>((c - 1) * 2 + x)] = on;
                }
            }
        }
    }
    return d;
}

// How often the 3 x 3 pattern (its rows, "#" a dot) stands alone: nothing
// else in the ring of dots around it.
int count_alone(const Dots& d, const std::vector<std::string>& pattern)
{
    int n = 0;
    for (int y = 1; y + 3 < d.height; ++y) {
        for (int x = 1; x + 3 < d.width; ++x) {
            bool same = true;
            for (int dy = -1; dy <= 3 && same; ++dy) {
                for (int dx = -1; dx <= 3 && same; ++dx) {
                    const bool inside = dx >= 0 && dx < 3 && dy >= 0 && dy < 3;
                    const std::string& row = pattern[static_cast<std::size_t>(inside ? dy : 0)];
                    const bool want = inside && row[static_cast<std::size_t>(dx)] == '#';
                    same = d.at(x + dx, y + dy) == want;
                }
            }
            n += same;
        }
    }
    return n;
}

// With predicted values drawn as circles, the observations (+) and the
// predicted values (o) that stand apart look different at every size: a plus
// of dots and a ring of dots.
TEST(GraphicsScreen, ObservedAndPredictedPointsLookDifferentInBraille)
{
    Session session;
    std::ofstream(session.dir.file("A.DAT")) << DATA;
    ScreenOptions o;
    o.cwd = session.dir.path;
    o.args = {"/iA.DAT"};
    o.unset_env.push_back("KOVRAMEL_GRAPHICS");
    std::string error;
    ASSERT_TRUE(screen_start(session.s, o, error)) << error;
    Screen& s = session.s;
    for (const auto& [question, keys] : std::vector<std::pair<std::string, std::string>>{
             {"INPUT FROM FILE (n,Y)?", ""},
             {"INPUT FILE NAME?", ""},
             {"VARIABLE NAMES ALREADY IN INPUT FILE", ""},
             {"ECHO INPUT ON SCREEN", ""},
             {"OUTPUT FILE NAME?", "OUT.LIS"},
             {"FORMFEED", ""},
             {"LEFT MARGIN", ""},
             {"PRINT OBSERVATIONS", ""},
             {"NAME DEPENDENT VARIABLE?", "Y"},
             {"VARIABLES>", "X"},
             {"DISPLAY LP-TASK", ""},
             {"PRINT THE RESIDUALS", ""},
             {"DRAW LOW-RESOLUTION SCATTER DIAGRAMS", ""},
             {"DRAW HIGH-RESOLUTION SCATTER DIAGRAMS", "y"},
             {"SELECT: DRAW RESIDUALS", ""},
             {"X-AXIS?", "Y"},
             {"Y-AXIS?", "X"},
             {"INCLUDE PREDICTED VALUES", "y"},
             {"USE CGA GRAPHICS", ""}}) {
        answer(s, question, keys);
    }
    ASSERT_TRUE(picture_shown(s, 25)) << screen_dump(s);
    const std::vector<std::string> plus = {".#.", "###", ".#."};
    const std::vector<std::string> ring = {"###", "#.#", "###"};
    for (Size size : {Size{25, 80}, Size{18, 60}, Size{12, 40}, Size{40, 128}}) {
        const std::string where = std::to_string(size.rows) + " x " + std::to_string(size.columns);
        screen_resize(s, size.rows, size.columns);
        const Size picture = text_picture_size(size);
        ASSERT_TRUE(picture_shown(s, picture.rows)) << where << "\n" << screen_dump(s);
        screen_pump(s, 150);
        const Dots d = screen_dots(s, picture.rows - 1, picture.columns);
        EXPECT_GE(count_alone(d, plus), 1) << where << "\n" << screen_dump(s);
        EXPECT_GE(count_alone(d, ring), 1) << where << "\n" << screen_dump(s);
    }
    screen_send(s, "k");
    ASSERT_TRUE(screen_wait_for_text(s, NEXT_OFFER)) << screen_dump(s);
}

}  // namespace
