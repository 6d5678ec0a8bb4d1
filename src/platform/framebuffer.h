#pragma once
// The software framebuffer behind the graphics screen: one byte per pixel,
// a viewport that is both the origin of the coordinates and, when asked, the
// clipping rectangle, and the drawing operations of the diagrams. Text is
// drawn in the program's own 8 x 8 font; every character drawn is also noted
// in the text cell nearest to it, so that a presenter that shows text cells
// (a terminal) can show it as a character.

#include <cstdint>
#include <string_view>

constexpr int FRAMEBUFFER_MAX_WIDTH = 640;
constexpr int FRAMEBUFFER_MAX_HEIGHT = 480;
constexpr int GLYPH_SIZE = 8;
constexpr int TEXT_CELL_COLUMNS = FRAMEBUFFER_MAX_WIDTH / GLYPH_SIZE;
constexpr int TEXT_CELL_ROWS = FRAMEBUFFER_MAX_HEIGHT / GLYPH_SIZE;

// A pixel holds its colour (0 = background) in the low bits; this bit marks
// a pixel set by text.
constexpr std::uint8_t TEXT_PIXEL_BIT = 0x80;
// This bit marks a pixel of a plotted point: set by a circle or a single
// pixel (not by lines, rectangles or text), and kept when something else is
// drawn over it. A text rendering never covers such a pixel with a character.
constexpr std::uint8_t POINT_PIXEL_BIT = 0x40;
// This bit marks a pixel of a line drawn on its own (an axis, the regression
// line; not the sides of a rectangle, which frame the picture), kept as the
// point bit is. A text rendering never covers such a pixel with a character.
constexpr std::uint8_t LINE_PIXEL_BIT = 0x20;
constexpr std::uint8_t PIXEL_COLOUR_MASK = 0x0F;

// The plotted points, as a presenter that cannot show single pixels draws
// them: a circle with a pixel at its centre (an observation), a circle alone
// (a predicted value), or a pixel alone (radius 0).
constexpr int FRAMEBUFFER_MAX_MARKERS = 512;
struct Marker {
    int x = 0;  // the centre, absolute
    int y = 0;
    int radius = 0;
    bool centre = false;  // the centre pixel is set
};

struct Framebuffer {
    int width = 0;
    int height = 0;
    int max_colour = 1;
    // Height of a pixel over its width on the display, in percent; circles
    // are drawn so that they look round there.
    int pixel_aspect_percent = 100;
    std::uint8_t pixels[FRAMEBUFFER_MAX_WIDTH * FRAMEBUFFER_MAX_HEIGHT];
    // The CP437 character noted in each text cell (0: none).
    unsigned char text_cells[TEXT_CELL_ROWS][TEXT_CELL_COLUMNS];
    // The viewport, absolute and inclusive.
    int view_left = 0;
    int view_top = 0;
    int view_right = 0;
    int view_bottom = 0;
    bool clip = true;
    Marker markers[FRAMEBUFFER_MAX_MARKERS];
    int marker_count = 0;
    bool markers_overflowed = false;  // more points than the list holds: only their pixels tell
    // The part of the picture that makes the figure in an image file, absolute
    // and inclusive: without what only the screen needs (status lines, the
    // prompt). The whole picture unless set.
    int figure_left = 0;
    int figure_top = 0;
    int figure_right = 0;
    int figure_bottom = 0;
};

// A blank picture of the given size (at most the maximum), viewport the whole picture.
void fb_start(Framebuffer& fb, int width, int height, int max_colour, int pixel_aspect_percent);
void fb_set_viewport(Framebuffer& fb, int left, int top, int right, int bottom, bool clip);
// The figure's part of the picture, relative to the viewport; held within the picture.
void fb_set_figure_area(Framebuffer& fb, int left, int top, int right, int bottom);

// All drawing coordinates are relative to the viewport; nothing is drawn
// outside the picture, nor outside the viewport while clipping is on.
void fb_put_pixel(Framebuffer& fb, int x, int y, int colour);
void fb_line(Framebuffer& fb, int x1, int y1, int x2, int y2, int colour);
void fb_rectangle(Framebuffer& fb, int left, int top, int right, int bottom, int colour);
// An outline of the given radius across; its height follows the pixel aspect.
void fb_circle(Framebuffer& fb, int x, int y, int radius, int colour);
// A filled rectangle (colour 0 clears it, text cells included).
void fb_bar(Framebuffer& fb, int left, int top, int right, int bottom, int colour);
// Text in the 8 x 8 font, its top-left corner at (x, y).
void fb_text(Framebuffer& fb, int x, int y, std::string_view cp437, int colour);

// Absolute coordinates: the colour of a pixel (0 outside the picture), and
// whether it was set by text, belongs to a point, or to a line.
int fb_pixel(const Framebuffer& fb, int x, int y);
bool fb_point_pixel(const Framebuffer& fb, int x, int y);
bool fb_line_pixel(const Framebuffer& fb, int x, int y);
bool fb_text_pixel(const Framebuffer& fb, int x, int y);

// The eight rows of a character's glyph, bit 7 the leftmost pixel.
const std::uint8_t* glyph_rows(unsigned char cp437);
