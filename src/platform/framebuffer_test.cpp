// The software framebuffer: viewport origin and clipping, the outlines, the
// cleared bar and the text with its noted cells.

#include "platform/framebuffer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The picture is a single static object, since its pixel array alone takes 640 x 480 = 307200
// bytes. Each call blanks it and returns the same reference, so a test must finish checking one
// picture before it asks for the next.
Framebuffer& fresh(int width = 64, int height = 48, int aspect_percent = 100)
{
    static Framebuffer fb;
    fb_start(fb, width, height, 1, aspect_percent);
    return fb;
}

int lit_count(const Framebuffer& fb)
{
    int n = 0;
    for (int y = 0; y < fb.height; ++y) {
        for (int x = 0; x < fb.width; ++x) n += fb_pixel(fb, x, y) != 0 ? 1 : 0;
    }
    return n;
}

TEST(Framebuffer, ViewportIsTheOriginAndClipsWhenAsked)
{
    struct Case {
        bool clip;
        // With clipping the viewport columns 10 to 20 remain, 20 - 10 + 1 = 11. Without it the
        // line runs from absolute x = 5 to 50, 46 pixels, all within the 64 columns.
        int want_inside_count;  // pixels of the line y = 2 from x = -5 to 40
        bool left_of_viewport_lit;
        bool right_of_viewport_lit;
    };
    for (const Case& c : {Case{true, 11, false, false}, Case{false, 46, true, true}}) {
        Framebuffer& fb = fresh();
        fb_set_viewport(fb, 10, 10, 20, 20, c.clip);
        fb_line(fb, -5, 2, 40, 2, 1);
        EXPECT_EQ(lit_count(fb), c.want_inside_count) << c.clip;
        // fb_pixel takes absolute coordinates: y = 2 under a viewport top of 10 is row 12.
        EXPECT_TRUE(fb_pixel(fb, 10, 12) != 0);
        EXPECT_TRUE(fb_pixel(fb, 20, 12) != 0);
        EXPECT_EQ(fb_pixel(fb, 9, 12) != 0, c.left_of_viewport_lit);
        EXPECT_EQ(fb_pixel(fb, 21, 12) != 0, c.right_of_viewport_lit);
    }
}

TEST(Framebuffer, NothingIsDrawnOutsideThePicture)
{
    Framebuffer& fb = fresh(16, 8);
    // This viewport is larger than the 16 x 8 picture, so clipping to it would still let x = 16
    // through; the bounds of the picture have to stop the drawing.
    fb_set_viewport(fb, 0, 0, 100, 100, true);
    fb_line(fb, -1000000, -7, 2000000, 7, 1);
    fb_circle(fb, 15, 7, 40, 1);
    fb_bar(fb, -50, -50, 500, 500, 1);
    EXPECT_EQ(lit_count(fb), 16 * 8);
    EXPECT_EQ(fb_pixel(fb, 16, 0), 0);
    EXPECT_EQ(fb_pixel(fb, -1, 0), 0);
}

TEST(Framebuffer, LinesAndRectanglesIncludeTheirEnds)
{
    Framebuffer& fb = fresh();
    fb_line(fb, 3, 4, 13, 9, 1);
    EXPECT_NE(fb_pixel(fb, 3, 4), 0);
    EXPECT_NE(fb_pixel(fb, 13, 9), 0);
    EXPECT_EQ(lit_count(fb), 11);  // one pixel per column of a shallow line
    Framebuffer& r = fresh();
    fb_rectangle(r, 2, 2, 6, 5, 1);
    // Two full rows of 5 pixels, and in each of the two rows between them one pixel at either
    // side: 10 + 4 = 14.
    EXPECT_EQ(lit_count(r), 2 * 5 + 2 * 2);
    EXPECT_EQ(fb_pixel(r, 4, 3), 0);
}

TEST(Framebuffer, CirclesFollowThePixelAspect)
{
    struct Case {
        int aspect_percent;
        // Rows from the centre to the top of the outline; taller pixels need fewer of them for the
        // same height.
        int vertical_reach;
    };
    for (const Case& c : {Case{100, 3}, Case{200, 2}}) {  // 3 x 100 / 200 = 1.5 -> 2
        Framebuffer& fb = fresh(64, 48, c.aspect_percent);
        fb_circle(fb, 20, 20, 3, 1);
        EXPECT_NE(fb_pixel(fb, 23, 20), 0);
        EXPECT_NE(fb_pixel(fb, 17, 20), 0);
        EXPECT_NE(fb_pixel(fb, 20, 20 - c.vertical_reach), 0) << c.aspect_percent;
        EXPECT_NE(fb_pixel(fb, 20, 20 + c.vertical_reach), 0) << c.aspect_percent;
        // A circle that ignored the aspect would fail here: at 200 percent it would still reach
        // row 17, three above the centre.
        EXPECT_EQ(fb_pixel(fb, 20, 20 - c.vertical_reach - 1), 0) << c.aspect_percent;
        EXPECT_EQ(fb_pixel(fb, 20, 20), 0) << "an outline only";
        EXPECT_EQ(fb_pixel(fb, 24, 20), 0);
    }
}

TEST(Framebuffer, EmptyBarClearsPixelsAndNotedText)
{
    Framebuffer& fb = fresh(640, 200);
    // The texts fall exactly on cells: rows 192 / 8 = 24 and 176 / 8 = 22, column 8 / 8 = 1. The
    // bar starts at row 190, so it must leave KEEP, whose last pixel row is 183.
    fb_text(fb, 8, 192, "PRESS", 1);
    fb_text(fb, 8, 176, "KEEP", 1);
    fb_line(fb, 0, 195, 639, 195, 1);
    fb_bar(fb, 8, 190, 296, 199, 0);
    EXPECT_EQ(fb.text_cells[24][1], 0);
    EXPECT_EQ(fb.text_cells[22][1], 'K');
    EXPECT_EQ(fb.text_cells[22][2], 'E');
    const std::uint8_t* k = glyph_rows('K');
    for (int r = 0; r < GLYPH_SIZE; ++r) {
        // Bit 7 of a glyph row lands on x = 8, so column 9 is bit 6, mask 0x40.
        EXPECT_EQ(fb_text_pixel(fb, 9, 176 + r), (k[r] & 0x40) != 0) << r;
    }
    for (int x = 8; x <= 296; ++x) EXPECT_EQ(fb_pixel(fb, x, 195), 0) << x;
    EXPECT_NE(fb_pixel(fb, 7, 195), 0);
    EXPECT_NE(fb_pixel(fb, 297, 195), 0);
}

// Circles and single pixels are the points of a diagram; lines and text drawn
// over them leave them marked, and only clearing takes the mark away.
TEST(Framebuffer, PointPixelsAreMarkedUntilCleared)
{
    Framebuffer& fb = fresh();
    fb_line(fb, 0, 10, 63, 10, 1);
    fb_rectangle(fb, 0, 30, 20, 40, 1);
    fb_circle(fb, 40, 20, 3, 1);
    fb_put_pixel(fb, 40, 20, 1);
    fb_put_pixel(fb, 50, 5, 0);  // the background colour sets nothing
    EXPECT_FALSE(fb_point_pixel(fb, 30, 10)) << "a line";
    EXPECT_FALSE(fb_point_pixel(fb, 0, 35)) << "a rectangle";
    EXPECT_TRUE(fb_point_pixel(fb, 43, 20)) << "a circle";
    EXPECT_TRUE(fb_point_pixel(fb, 40, 20)) << "a centre pixel";
    EXPECT_FALSE(fb_point_pixel(fb, 50, 5));
    fb_line(fb, 43, 0, 43, 47, 1);
    fb_text(fb, 39, 16, "M", 1);
    // The glyph fills columns 39 to 46 and rows 16 to 23. If M did not set this pixel, the later
    // check of text over a point would prove nothing, hence the ASSERT.
    ASSERT_TRUE(fb_text_pixel(fb, 40, 20));
    EXPECT_TRUE(fb_point_pixel(fb, 43, 20)) << "a line over a point";
    EXPECT_TRUE(fb_point_pixel(fb, 40, 20)) << "text over a point";
    fb_bar(fb, 36, 16, 47, 24, 0);
    EXPECT_FALSE(fb_point_pixel(fb, 43, 20));
    EXPECT_FALSE(fb_point_pixel(fb, 40, 20));
    EXPECT_EQ(fb_pixel(fb, 40, 20), 0);
}

TEST(Framebuffer, TextUsesTheGlyphsAndNotesTheNearestCell)
{
    Framebuffer& fb = fresh(640, 200);
    fb_set_viewport(fb, 0, 18, 640, 200, true);
    fb_text(fb, 8, 2, "A B", 1);  // absolute top 20: cell row 20 / 8 = 2.5, halfway: the upper, 2
    const std::uint8_t* a = glyph_rows('A');
    for (int r = 0; r < GLYPH_SIZE; ++r) {
        for (int c = 0; c < GLYPH_SIZE; ++c) {
            bool want = (a[r] & (0x80 >> c)) != 0;
            EXPECT_EQ(fb_text_pixel(fb, 8 + c, 20 + r), want) << r << "," << c;
        }
    }
    EXPECT_EQ(fb.text_cells[2][1], 'A');
    EXPECT_EQ(fb.text_cells[2][2], 0) << "a blank leaves its cell to the pixels";
    EXPECT_EQ(fb.text_cells[2][3], 'B');
    // The glyph also covers pixel rows 24 to 27, the upper half of cell row 3, yet the letter is
    // noted in one cell only.
    EXPECT_EQ(fb.text_cells[3][1], 0);
    fb_text(fb, 36, 3, "C", 1);  // top 21, left 36: 2.625 -> 3, 4.5 -> 4
    EXPECT_EQ(fb.text_cells[3][4], 'C');
    fb_text(fb, 43, 59, "D", 1);  // top 77, left 43: 9.625 -> 10, 5.375 -> 5
    EXPECT_EQ(fb.text_cells[10][5], 'D');
    // Text outside the clipping viewport is neither drawn nor noted.
    fb_text(fb, 8, -18, "Z", 1);
    // y = -18 under a viewport top of 18 is absolute row 0, inside the picture, so it is the
    // clipping that keeps the letter out.
    EXPECT_EQ(fb.text_cells[0][1], 0);
    EXPECT_FALSE(fb_text_pixel(fb, 10, 0));
}

TEST(Framebuffer, EveryPrintableCharacterHasAGlyphOfItsOwn)
{
    std::set<std::vector<std::uint8_t>> seen;
    std::string characters;
    for (int c = 32; c < 127; ++c) characters.push_back(static_cast<char>(c));
    characters += "\x8E\x8F\x99\x84\x86\x94";  // Ä Å Ö ä å ö
    const std::uint8_t* box = glyph_rows(0x01);
    for (char ch : characters) {
        const std::uint8_t* rows = glyph_rows(static_cast<unsigned char>(ch));
        std::vector<std::uint8_t> glyph(rows, rows + GLYPH_SIZE);
        EXPECT_NE(rows, box) << "no glyph for " << int(static_cast<unsigned char>(ch));
        EXPECT_TRUE(seen.insert(glyph).second)
            << "glyph shared by " << int(static_cast<unsigned char>(ch));
    }
}

// Lines drawn on their own are marked (a text rendering keeps characters off
// them); the sides of a rectangle, which frame the picture, are not.
TEST(Framebuffer, LinesAreMarkedAndRectanglesAreNot)
{
    Framebuffer& fb = fresh();
    fb_set_viewport(fb, 2, 3, 60, 45, true);
    fb_line(fb, 0, 10, 40, 10, 1);
    fb_rectangle(fb, 0, 20, 20, 30, 1);
    fb_text(fb, 10, 6, "W", 1);  // over the line
    EXPECT_TRUE(fb_line_pixel(fb, 2 + 25, 3 + 10));
    EXPECT_TRUE(fb_line_pixel(fb, 2 + 12, 3 + 10)) << "text over a line keeps it marked";
    EXPECT_FALSE(fb_line_pixel(fb, 2 + 10, 3 + 20)) << "a rectangle";
    EXPECT_NE(fb_pixel(fb, 2 + 10, 3 + 20), 0);
    fb_line(fb, 0, 40, 40, 40, 0);  // the background colour marks nothing
    EXPECT_FALSE(fb_line_pixel(fb, 2 + 10, 3 + 40));
    fb_bar(fb, 0, 0, 50, 15, 0);
    EXPECT_FALSE(fb_line_pixel(fb, 2 + 25, 3 + 10));
}

// The points are noted as markers: a circle with a pixel at its centre, a
// circle alone, a pixel alone; clearing takes those whose centre it covers.
TEST(Framebuffer, PointsAreNotedAsMarkers)
{
    Framebuffer& fb = fresh();
    fb_set_viewport(fb, 4, 2, 63, 47, true);
    fb_circle(fb, 10, 10, 3, 1);
    fb_put_pixel(fb, 10, 10, 1);
    fb_circle(fb, 30, 10, 3, 1);
    fb_put_pixel(fb, 50, 30, 1);
    fb_circle(fb, 200, 10, 3, 1);  // centre outside the picture: not a marker
    fb_put_pixel(fb, 5, 5, 0);     // the background colour: nothing
    ASSERT_EQ(fb.marker_count, 3);
    struct Want {
        int x, y, radius;
        bool centre;
    };
    const Want want[] = {{14, 12, 3, true}, {34, 12, 3, false}, {54, 32, 0, true}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(fb.markers[k].x, want[k].x) << k;
        EXPECT_EQ(fb.markers[k].y, want[k].y) << k;
        EXPECT_EQ(fb.markers[k].radius, want[k].radius) << k;
        EXPECT_EQ(fb.markers[k].centre, want[k].centre) << k;
    }
    fb_bar(fb, 20, 0, 40, 20, 0);
    ASSERT_EQ(fb.marker_count, 2);
    EXPECT_EQ(fb.markers[1].x, 54);
    for (int k = 0; k < FRAMEBUFFER_MAX_MARKERS; ++k) fb_put_pixel(fb, k % 60, k / 60, 1);
    EXPECT_TRUE(fb.markers_overflowed);
    fb_start(fb, 64, 48, 1, 100);
    EXPECT_EQ(fb.marker_count, 0);
    EXPECT_FALSE(fb.markers_overflowed);
}

// The figure area is relative to the viewport and held within the picture;
// a new picture's is the whole picture.
TEST(Framebuffer, FigureAreaRelativeToTheViewport)
{
    Framebuffer& fb = fresh(64, 48);
    EXPECT_EQ(fb.figure_left, 0);
    EXPECT_EQ(fb.figure_top, 0);
    EXPECT_EQ(fb.figure_right, 63);
    EXPECT_EQ(fb.figure_bottom, 47);
    fb_set_viewport(fb, 0, 10, 64, 48, true);
    fb_set_figure_area(fb, 0, 0, 64, 30);
    EXPECT_EQ(fb.figure_left, 0);
    EXPECT_EQ(fb.figure_top, 10);
    EXPECT_EQ(fb.figure_right, 63);
    EXPECT_EQ(fb.figure_bottom, 40);
    fb_set_figure_area(fb, 50, 100, -9, -20);
    EXPECT_EQ(fb.figure_left, 0);
    EXPECT_EQ(fb.figure_top, 0);
    EXPECT_EQ(fb.figure_right, 50);
    EXPECT_EQ(fb.figure_bottom, 47);
}

}  // namespace
