// The software framebuffer and its drawing operations.

#include "platform/framebuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Draws points, lines, outlines, filled bars and text into a byte-per-pixel picture and records
// plotted points and characters beside the pixels. Outlines and single pixels go through plot,
// which adds the viewport's origin, then drawable, which clips, then store, which merges the new
// value with the marks already there. Text tests drawable itself, and a bar clips its rectangle
// once and writes the bytes directly. The lists of markers and text cells must agree with the
// pixels, so clearing with a bar updates them too. fb_start has to run first, since it sets the
// sizes the other operations divide by and index with.
struct Glyph {
    unsigned char code;
    std::uint8_t rows[GLYPH_SIZE];
};

// The program's own font: 5 x 7 letters in the 8 x 8 cell, with a row below
// for descenders. Characters without a glyph of their own show as a box.
constexpr Glyph GLYPHS[] = {
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'!', {0x10, 0x10, 0x10, 0x10, 0x10, 0x00, 0x10, 0x00}},
    {'"', {0x28, 0x28, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'#', {0x28, 0x28, 0x7C, 0x28, 0x7C, 0x28, 0x28, 0x00}},
    {'$', {0x10, 0x3C, 0x50, 0x38, 0x14, 0x78, 0x10, 0x00}},
    {'%', {0x60, 0x64, 0x08, 0x10, 0x20, 0x4C, 0x0C, 0x00}},
    {'&', {0x30, 0x48, 0x50, 0x20, 0x54, 0x48, 0x34, 0x00}},
    {'\'', {0x10, 0x10, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'(', {0x08, 0x10, 0x20, 0x20, 0x20, 0x10, 0x08, 0x00}},
    {')', {0x20, 0x10, 0x08, 0x08, 0x08, 0x10, 0x20, 0x00}},
    {'*', {0x00, 0x10, 0x54, 0x38, 0x54, 0x10, 0x00, 0x00}},
    {'+', {0x00, 0x10, 0x10, 0x7C, 0x10, 0x10, 0x00, 0x00}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x10, 0x20}},
    {'-', {0x00, 0x00, 0x00, 0x7C, 0x00, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x30, 0x00}},
    {'/', {0x00, 0x04, 0x08, 0x10, 0x20, 0x40, 0x00, 0x00}},
    {'0', {0x38, 0x44, 0x4C, 0x54, 0x64, 0x44, 0x38, 0x00}},
    {'1', {0x10, 0x30, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00}},
    {'2', {0x38, 0x44, 0x04, 0x08, 0x10, 0x20, 0x7C, 0x00}},
    {'3', {0x7C, 0x08, 0x10, 0x08, 0x04, 0x44, 0x38, 0x00}},
    {'4', {0x08, 0x18, 0x28, 0x48, 0x7C, 0x08, 0x08, 0x00}},
    {'5', {0x7C, 0x40, 0x78, 0x04, 0x04, 0x44, 0x38, 0x00}},
    {'6', {0x18, 0x20, 0x40, 0x78, 0x44, 0x44, 0x38, 0x00}},
    {'7', {0x7C, 0x04, 0x08, 0x10, 0x20, 0x20, 0x20, 0x00}},
    {'8', {0x38, 0x44, 0x44, 0x38, 0x44, 0x44, 0x38, 0x00}},
    {'9', {0x38, 0x44, 0x44, 0x3C, 0x04, 0x08, 0x30, 0x00}},
    {':', {0x00, 0x30, 0x30, 0x00, 0x30, 0x30, 0x00, 0x00}},
    {';', {0x00, 0x30, 0x30, 0x00, 0x30, 0x10, 0x20, 0x00}},
    {'<', {0x08, 0x10, 0x20, 0x40, 0x20, 0x10, 0x08, 0x00}},
    {'=', {0x00, 0x00, 0x7C, 0x00, 0x7C, 0x00, 0x00, 0x00}},
    {'>', {0x20, 0x10, 0x08, 0x04, 0x08, 0x10, 0x20, 0x00}},
    {'?', {0x38, 0x44, 0x04, 0x08, 0x10, 0x00, 0x10, 0x00}},
    {'@', {0x38, 0x44, 0x04, 0x34, 0x54, 0x54, 0x38, 0x00}},
    {'A', {0x38, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x44, 0x00}},
    {'B', {0x78, 0x44, 0x44, 0x78, 0x44, 0x44, 0x78, 0x00}},
    {'C', {0x38, 0x44, 0x40, 0x40, 0x40, 0x44, 0x38, 0x00}},
    {'D', {0x70, 0x48, 0x44, 0x44, 0x44, 0x48, 0x70, 0x00}},
    {'E', {0x7C, 0x40, 0x40, 0x78, 0x40, 0x40, 0x7C, 0x00}},
    {'F', {0x7C, 0x40, 0x40, 0x78, 0x40, 0x40, 0x40, 0x00}},
    {'G', {0x38, 0x44, 0x40, 0x5C, 0x44, 0x44, 0x3C, 0x00}},
    {'H', {0x44, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x44, 0x00}},
    {'I', {0x38, 0x10, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00}},
    {'J', {0x1C, 0x08, 0x08, 0x08, 0x08, 0x48, 0x30, 0x00}},
    {'K', {0x44, 0x48, 0x50, 0x60, 0x50, 0x48, 0x44, 0x00}},
    {'L', {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x7C, 0x00}},
    {'M', {0x44, 0x6C, 0x54, 0x54, 0x44, 0x44, 0x44, 0x00}},
    {'N', {0x44, 0x44, 0x64, 0x54, 0x4C, 0x44, 0x44, 0x00}},
    {'O', {0x38, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00}},
    {'P', {0x78, 0x44, 0x44, 0x78, 0x40, 0x40, 0x40, 0x00}},
    {'Q', {0x38, 0x44, 0x44, 0x44, 0x54, 0x48, 0x34, 0x00}},
    {'R', {0x78, 0x44, 0x44, 0x78, 0x50, 0x48, 0x44, 0x00}},
    {'S', {0x3C, 0x40, 0x40, 0x38, 0x04, 0x04, 0x78, 0x00}},
    {'T', {0x7C, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00}},
    {'U', {0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00}},
    {'V', {0x44, 0x44, 0x44, 0x44, 0x44, 0x28, 0x10, 0x00}},
    {'W', {0x44, 0x44, 0x44, 0x54, 0x54, 0x54, 0x28, 0x00}},
    {'X', {0x44, 0x44, 0x28, 0x10, 0x28, 0x44, 0x44, 0x00}},
    {'Y', {0x44, 0x44, 0x44, 0x28, 0x10, 0x10, 0x10, 0x00}},
    {'Z', {0x7C, 0x04, 0x08, 0x10, 0x20, 0x40, 0x7C, 0x00}},
    {'[', {0x38, 0x20, 0x20, 0x20, 0x20, 0x20, 0x38, 0x00}},
    {'\\', {0x00, 0x40, 0x20, 0x10, 0x08, 0x04, 0x00, 0x00}},
    {']', {0x38, 0x08, 0x08, 0x08, 0x08, 0x08, 0x38, 0x00}},
    {'^', {0x10, 0x28, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7C}},
    {'`', {0x20, 0x10, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'a', {0x00, 0x00, 0x38, 0x04, 0x3C, 0x44, 0x3C, 0x00}},
    {'b', {0x40, 0x40, 0x58, 0x64, 0x44, 0x44, 0x78, 0x00}},
    {'c', {0x00, 0x00, 0x38, 0x40, 0x40, 0x44, 0x38, 0x00}},
    {'d', {0x04, 0x04, 0x34, 0x4C, 0x44, 0x44, 0x3C, 0x00}},
    {'e', {0x00, 0x00, 0x38, 0x44, 0x7C, 0x40, 0x38, 0x00}},
    {'f', {0x18, 0x24, 0x20, 0x70, 0x20, 0x20, 0x20, 0x00}},
    {'g', {0x00, 0x00, 0x3C, 0x44, 0x44, 0x3C, 0x04, 0x38}},
    {'h', {0x40, 0x40, 0x58, 0x64, 0x44, 0x44, 0x44, 0x00}},
    {'i', {0x10, 0x00, 0x30, 0x10, 0x10, 0x10, 0x38, 0x00}},
    {'j', {0x08, 0x00, 0x18, 0x08, 0x08, 0x08, 0x48, 0x30}},
    {'k', {0x40, 0x40, 0x48, 0x50, 0x60, 0x50, 0x48, 0x00}},
    {'l', {0x30, 0x10, 0x10, 0x10, 0x10, 0x10, 0x38, 0x00}},
    {'m', {0x00, 0x00, 0x68, 0x54, 0x54, 0x44, 0x44, 0x00}},
    {'n', {0x00, 0x00, 0x58, 0x64, 0x44, 0x44, 0x44, 0x00}},
    {'o', {0x00, 0x00, 0x38, 0x44, 0x44, 0x44, 0x38, 0x00}},
    {'p', {0x00, 0x00, 0x78, 0x44, 0x44, 0x78, 0x40, 0x40}},
    {'q', {0x00, 0x00, 0x3C, 0x44, 0x44, 0x3C, 0x04, 0x04}},
    {'r', {0x00, 0x00, 0x58, 0x64, 0x40, 0x40, 0x40, 0x00}},
    {'s', {0x00, 0x00, 0x38, 0x40, 0x38, 0x04, 0x78, 0x00}},
    {'t', {0x20, 0x20, 0x70, 0x20, 0x20, 0x24, 0x18, 0x00}},
    {'u', {0x00, 0x00, 0x44, 0x44, 0x44, 0x4C, 0x34, 0x00}},
    {'v', {0x00, 0x00, 0x44, 0x44, 0x44, 0x28, 0x10, 0x00}},
    {'w', {0x00, 0x00, 0x44, 0x44, 0x54, 0x54, 0x28, 0x00}},
    {'x', {0x00, 0x00, 0x44, 0x28, 0x10, 0x28, 0x44, 0x00}},
    {'y', {0x00, 0x00, 0x44, 0x44, 0x44, 0x3C, 0x04, 0x38}},
    {'z', {0x00, 0x00, 0x7C, 0x08, 0x10, 0x20, 0x7C, 0x00}},
    {'{', {0x08, 0x10, 0x10, 0x20, 0x10, 0x10, 0x08, 0x00}},
    {'|', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x00}},
    {'}', {0x20, 0x10, 0x10, 0x08, 0x10, 0x10, 0x20, 0x00}},
    {'~', {0x00, 0x00, 0x20, 0x54, 0x08, 0x00, 0x00, 0x00}},
    {0x81, {0x28, 0x00, 0x44, 0x44, 0x44, 0x4C, 0x34, 0x00}},
    {0x82, {0x08, 0x10, 0x38, 0x44, 0x7C, 0x40, 0x38, 0x00}},
    {0x84, {0x28, 0x00, 0x38, 0x04, 0x3C, 0x44, 0x3C, 0x00}},
    {0x86, {0x10, 0x28, 0x38, 0x04, 0x3C, 0x44, 0x3C, 0x00}},
    {0x8E, {0x44, 0x38, 0x44, 0x44, 0x7C, 0x44, 0x44, 0x00}},
    {0x8F, {0x10, 0x28, 0x38, 0x44, 0x7C, 0x44, 0x44, 0x00}},
    {0x90, {0x08, 0x7C, 0x40, 0x78, 0x40, 0x40, 0x7C, 0x00}},
    {0x94, {0x28, 0x00, 0x38, 0x44, 0x44, 0x44, 0x38, 0x00}},
    {0x99, {0x44, 0x38, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00}},
    {0x9A, {0x44, 0x00, 0x44, 0x44, 0x44, 0x44, 0x38, 0x00}},
};

// The fallback is recognised by its address: the tests compare the pointer from glyph_rows with
// the one for a code without a glyph.
constexpr std::uint8_t BOX_GLYPH[GLYPH_SIZE] = {0x7C, 0x44, 0x44, 0x44, 0x44, 0x44, 0x7C, 0x00};

// One pointer for each value of an unsigned char, so a lookup needs no range check and no search.
// The pointers lead into the constant arrays above and stay valid for the whole run.
struct GlyphTable {
    const std::uint8_t* rows[256];
    GlyphTable()
    {
        // Each slot gets the box first and the glyphs then replace theirs; in the other order the
        // boxes would wipe out the font.
        for (auto& r : rows) r = BOX_GLYPH;
        for (const Glyph& glyph : GLYPHS) rows[glyph.code] = glyph.rows;
    }
};

const GlyphTable& glyph_table()
{
    // Built at the first call and shared by later ones, so text can be drawn without a set-up
    // step.
    static const GlyphTable table;
    return table;
}

bool inside_picture(const Framebuffer& fb, int x, int y)
{
    return x >= 0 && y >= 0 && x < fb.width && y < fb.height;
}

// Absolute coordinates; clipped to the picture and, when on, the viewport.
bool drawable(const Framebuffer& fb, int x, int y)
{
    // The picture is tested even with clipping on, because a viewport may reach beyond it: one of
    // 0 to 100 on a picture 16 wide would otherwise let x = 50 through to the pixel array.
    if (!inside_picture(fb, x, y)) return false;
    if (!fb.clip) return true;
    return x >= fb.view_left && x <= fb.view_right && y >= fb.view_top && y <= fb.view_bottom;
}

// A pixel drawn over a point's or a line's pixel keeps it marked as theirs.
void store(Framebuffer& fb, int x, int y, std::uint8_t value)
{
    // No check here: the caller must have had drawable accept the position. Rows are fb.width
    // bytes apart, not FRAMEBUFFER_MAX_WIDTH.
    std::uint8_t& pixel = fb.pixels[y * fb.width + x];
    constexpr std::uint8_t KEPT = POINT_PIXEL_BIT | LINE_PIXEL_BIT;
    // A line (0x21) over a point (0x41) gives 0x61. The text bit is not among the kept ones, so a
    // line over text ends its text mark. Value 0 keeps nothing and clears the marks with the
    // colour.
    pixel = static_cast<std::uint8_t>(value | (value != 0 ? pixel & KEPT : 0));
}

void set_absolute(Framebuffer& fb, int x, int y, std::uint8_t value)
{
    if (drawable(fb, x, y)) store(fb, x, y, value);
}

// Colours out of range are drawn in the nearest valid one. The callers put mark bits above the
// result, so the colour has to fit in the low four bits.
std::uint8_t colour_value(const Framebuffer& fb, int colour)
{
    if (colour < 0) colour = 0;
    if (colour > fb.max_colour) colour = fb.max_colour;
    return static_cast<std::uint8_t>(colour);
}

// Coordinates are those of a 16-bit graphics interface: nothing the diagrams
// draw lies farther out, and the loops below stay short.
constexpr long COORDINATE_LIMIT = 32767;
// Each coordinate is cut on its own, so a line with an end beyond the limit changes its slope: an
// end at (2000000, 7) becomes (32767, 7).
int bounded(long value)
{
    if (value > COORDINATE_LIMIT) return COORDINATE_LIMIT;
    if (value < -COORDINATE_LIMIT) return -COORDINATE_LIMIT;
    return static_cast<int>(value);
}

// The text cell nearest to an absolute position; halfway between two cells,
// the upper (or left) one, so that a title drawn between the frame and the
// plot area sits on the frame, never over points at the top.
int nearest_cell(int position)
{
    // Adding 3 rather than 4 sends the halfway case up: position 20 gives 23 / 8 = 2, position 21
    // gives 24 / 8 = 3.
    const int shifted = position + GLYPH_SIZE / 2 - 1;
    // Integer division rounds towards zero, so negative values are turned round to be rounded
    // down. Position -4 gives shifted = -1 and cell -1; plain division would give 0 and note the
    // character in a cell of the picture.
    return shifted >= 0 ? shifted / GLYPH_SIZE : -((GLYPH_SIZE - 1 - shifted) / GLYPH_SIZE);
}

// Relative to the viewport.
void plot(Framebuffer& fb, int x, int y, std::uint8_t value)
{
    set_absolute(fb, bounded(long{fb.view_left} + x), bounded(long{fb.view_top} + y), value);
}

// Bresenham's method for any direction, with whole numbers only. From (3, 4) to (13, 9), dx = 10
// and dy = -5: x advances at each step and y at every second one, which makes 11 pixels. Parts
// outside the picture are walked through too and dropped by plot, so the bounds on the ends also
// limit the work.
void line(Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t value)
{
    x1 = bounded(x1);
    y1 = bounded(y1);
    x2 = bounded(x2);
    y2 = bounded(y2);
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int step_x = x1 < x2 ? 1 : -1;
    const int step_y = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        plot(fb, x1, y1, value);
        // Tested after plotting, so the last pixel is included and a line of no length still draws
        // one.
        if (x1 == x2 && y1 == y2) break;
        // Taken once before both tests: the first branch changes error, and the second must still
        // judge the old value for a diagonal step to come out right.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x1 += step_x;
        }
        if (twice <= dx) {
            error += dx;
            y1 += step_y;
        }
    }
}

// The value of a point's pixel.
std::uint8_t point_value(const Framebuffer& fb, int colour)
{
    const std::uint8_t value = colour_value(fb, colour);
    // Background gets no point bit; otherwise an erased pixel would still count as a point.
    return static_cast<std::uint8_t>(value != 0 ? value | POINT_PIXEL_BIT : 0);
}

// Notes a plotted point whose centre lies in the picture: a circle, or a
// pixel (the centre of a circle noted before, or a point of its own).
void note_marker(Framebuffer& fb, int x, int y, int radius)
{
    // Markers are kept in absolute coordinates, so a later change of viewport does not move them.
    const int ax = bounded(long{fb.view_left} + x);
    const int ay = bounded(long{fb.view_top} + y);
    if (!drawable(fb, ax, ay)) return;
    if (radius == 0) {
        // Searched from the newest, so of several circles with one centre the last drawn gets the
        // pixel. The circle must come before its centre pixel: a pixel noted first stays a marker
        // of its own. Repeating the centre pixel adds nothing, as the circle is found again.
        for (int k = fb.marker_count - 1; k >= 0; --k) {
            Marker& m = fb.markers[k];
            if (m.x == ax && m.y == ay && m.radius > 0) {
                m.centre = true;
                return;
            }
        }
    }
    // Comes after the search, so a circle already in a full list can still get its centre. The
    // flag stays set until fb_start, even when a bar removes markers.
    if (fb.marker_count == FRAMEBUFFER_MAX_MARKERS) {
        fb.markers_overflowed = true;
        return;
    }
    Marker& m = fb.markers[fb.marker_count++];
    m.x = ax;
    m.y = ay;
    m.radius = radius;
    m.centre = radius == 0;
}

}  // namespace

const std::uint8_t* glyph_rows(unsigned char cp437) { return glyph_table().rows[cp437]; }

void fb_start(Framebuffer& fb, int width, int height, int max_colour, int pixel_aspect_percent)
{
    if (width > FRAMEBUFFER_MAX_WIDTH) width = FRAMEBUFFER_MAX_WIDTH;
    if (height > FRAMEBUFFER_MAX_HEIGHT) height = FRAMEBUFFER_MAX_HEIGHT;
    // A picture has at least one pixel, which keeps the upper limits in fb_set_figure_area from
    // falling below 0.
    fb.width = width < 1 ? 1 : width;
    fb.height = height < 1 ? 1 : height;
    fb.max_colour = max_colour < 1 ? 1 : max_colour;
    // An aspect below 1 is taken as square pixels; fb_circle divides by this value.
    fb.pixel_aspect_percent = pixel_aspect_percent < 1 ? 100 : pixel_aspect_percent;
    std::memset(fb.pixels, 0, sizeof fb.pixels);
    std::memset(fb.text_cells, 0, sizeof fb.text_cells);
    fb.marker_count = 0;
    fb.markers_overflowed = false;
    // The sizes must be set by now, and the viewport must come before the figure area, which adds
    // the viewport's origin to its corners.
    fb_set_viewport(fb, 0, 0, fb.width - 1, fb.height - 1, true);
    fb_set_figure_area(fb, 0, 0, fb.width - 1, fb.height - 1);
}

// Corners may come in either order. With the viewport's top at 10 in a picture 64 x 48, the
// corners (50, 100) and (-9, -20) give columns 0 to 50 and rows 0 to 47. The result is absolute,
// so a later fb_set_viewport leaves it where it is.
void fb_set_figure_area(Framebuffer& fb, int left, int top, int right, int bottom)
{
    auto within = [](long value, int size) {
        return static_cast<int>(std::clamp(value, 0L, long{size} - 1));
    };
    fb.figure_left = within(long{fb.view_left} + std::min(left, right), fb.width);
    fb.figure_right = within(long{fb.view_left} + std::max(left, right), fb.width);
    fb.figure_top = within(long{fb.view_top} + std::min(top, bottom), fb.height);
    fb.figure_bottom = within(long{fb.view_top} + std::max(top, bottom), fb.height);
}

// Stored as given, neither ordered nor held within the picture. With clipping on, a left beyond
// the right or a top below the bottom lets nothing be drawn.
void fb_set_viewport(Framebuffer& fb, int left, int top, int right, int bottom, bool clip)
{
    fb.view_left = left;
    fb.view_top = top;
    fb.view_right = right;
    fb.view_bottom = bottom;
    fb.clip = clip;
}

void fb_put_pixel(Framebuffer& fb, int x, int y, int colour)
{
    const std::uint8_t value = point_value(fb, colour);
    // Colour 0 clears the pixel and its marks but leaves the marker list alone; only fb_bar takes
    // markers out.
    if (value != 0) note_marker(fb, x, y, 0);
    plot(fb, x, y, value);
}

void fb_line(Framebuffer& fb, int x1, int y1, int x2, int y2, int colour)
{
    const std::uint8_t value = colour_value(fb, colour);
    line(fb, x1, y1, x2, y2, static_cast<std::uint8_t>(value != 0 ? value | LINE_PIXEL_BIT : 0));
}

void fb_rectangle(Framebuffer& fb, int left, int top, int right, int bottom, int colour)
{
    const std::uint8_t value = colour_value(fb, colour);
    // The value carries no line bit, but store still keeps the marks of points and lines that the
    // sides cross.
    line(fb, left, top, right, top, value);
    line(fb, right, top, right, bottom, value);
    line(fb, right, bottom, left, bottom, value);
    line(fb, left, bottom, left, top, value);
}

void fb_circle(Framebuffer& fb, int x, int y, int radius, int colour)
{
    const std::uint8_t value = point_value(fb, colour);
    radius = std::abs(bounded(radius));
    const int rx = radius;
    // Radius 3 at an aspect of 200 gives 1.5, which lround takes to 2, away from zero.
    const int ry = static_cast<int>(std::lround(radius * 100.0 / fb.pixel_aspect_percent));
    if (value != 0 && radius > 0) note_marker(fb, x, y, radius);
    // Both loops divide by a radius, so a flat outline is drawn as a line, and radius 0 as a
    // single pixel. The value has the point bit, not the line bit.
    if (rx == 0 || ry == 0) {
        line(fb, x - rx, y - ry, x + rx, y + ry, value);
        return;
    }
    // Both ways round, so that the outline is closed however flat it is.
    for (int i = 0; i <= rx; ++i) {
        // t reaches exactly 1 at the last step and never passes it, so the root is never taken of
        // a negative number. With both radii 3, i = 0 to 3 gives j = 3, 3, 2, 0, each mirrored
        // into the four quarters.
        const double t = static_cast<double>(i) / rx;
        const int j = static_cast<int>(std::lround(ry * std::sqrt(1 - t * t)));
        plot(fb, x + i, y + j, value);
        plot(fb, x - i, y + j, value);
        plot(fb, x + i, y - j, value);
        plot(fb, x - i, y - j, value);
    }
    // Stepping by rows fills the steep sides, where one step in x can skip several rows. Pixels
    // met by both loops are simply stored twice.
    for (int j = 0; j <= ry; ++j) {
        const double t = static_cast<double>(j) / ry;
        const int i = static_cast<int>(std::lround(rx * std::sqrt(1 - t * t)));
        plot(fb, x + i, y + j, value);
        plot(fb, x - i, y + j, value);
        plot(fb, x + i, y - j, value);
        plot(fb, x - i, y - j, value);
    }
}

void fb_bar(Framebuffer& fb, int left, int top, int right, int bottom, int colour)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // The part that can be drawn: inside the picture and, when on, the viewport.
    long x1 = std::max(long{fb.view_left} + left, 0L);
    long x2 = std::min(long{fb.view_left} + right, long{fb.width} - 1);
    long y1 = std::max(long{fb.view_top} + top, 0L);
    long y2 = std::min(long{fb.view_top} + bottom, long{fb.height} - 1);
    if (fb.clip) {
        x1 = std::max(x1, long{fb.view_left});
        x2 = std::min(x2, long{fb.view_right});
        y1 = std::max(y1, long{fb.view_top});
        y2 = std::min(y2, long{fb.view_bottom});
    }
    if (x1 > x2 || y1 > y2) return;
    const std::uint8_t value = colour_value(fb, colour);
    for (long y = y1; y <= y2; ++y) {
        // Written past store on purpose of the result: marks under the bar go whatever its colour.
        for (long x = x1; x <= x2; ++x) fb.pixels[y * fb.width + x] = value;
    }
    // A coloured bar leaves the noted markers and characters in place; only clearing removes them.
    if (value != 0) return;
    // Points whose centre was cleared are gone too.
    int kept = 0;
    // Closes the gaps in place and keeps the order; kept never runs ahead of k, so no marker is
    // overwritten before it is read.
    for (int k = 0; k < fb.marker_count; ++k) {
        const Marker& m = fb.markers[k];
        if (m.x >= x1 && m.x <= x2 && m.y >= y1 && m.y <= y2) continue;
        fb.markers[kept++] = m;
    }
    fb.marker_count = kept;
    // A cell is emptied even when the bar covers only part of it: rows 190 to 199 touch cell rows
    // 23 and 24, so text at 192 is forgotten and text at 176, in row 22, stays.
    for (long row = y1 / GLYPH_SIZE; row <= y2 / GLYPH_SIZE && row < TEXT_CELL_ROWS; ++row) {
        for (long column = x1 / GLYPH_SIZE; column <= x2 / GLYPH_SIZE && column < TEXT_CELL_COLUMNS;
             ++column) {
            fb.text_cells[row][column] = 0;
        }
    }
}

void fb_text(Framebuffer& fb, int x, int y, std::string_view cp437, int colour)
{
    // The text bit is set for colour 0 as well, so such text stores 0x80 and, not being 0, keeps
    // the marks of points and lines beneath it.
    const std::uint8_t value = static_cast<std::uint8_t>(colour_value(fb, colour) | TEXT_PIXEL_BIT);
    const int left = bounded(long{fb.view_left} + x);
    const int top = bounded(long{fb.view_top} + y);
    const int cell_row = nearest_cell(top);
    // One more than a full row, since text that starts partway into a cell can touch 81 cells;
    // further characters are ignored.
    for (std::size_t k = 0; k < cp437.size() && k < TEXT_CELL_COLUMNS + 1; ++k) {
        const unsigned char code = static_cast<unsigned char>(cp437[k]);
        const int glyph_left = left + static_cast<int>(k) * GLYPH_SIZE;
        const std::uint8_t* rows = glyph_rows(code);
        bool shown = false;
        for (int r = 0; r < GLYPH_SIZE; ++r) {
            for (int c = 0; c < GLYPH_SIZE; ++c) {
                const int px = glyph_left + c;
                const int py = top + r;
                if (!drawable(fb, px, py)) continue;
                // Set by any drawable position of the glyph's square, lit or not, so a character
                // is noted as soon as part of its square is visible.
                shown = true;
                // Only the lit bits are stored; what lies between the strokes stays as it was.
                if ((rows[r] & (0x80 >> c)) != 0) store(fb, px, py, value);
            }
        }
        // A blank draws nothing, so it leaves the cell to the pixels under it.
        const int cell_column = nearest_cell(glyph_left);
        // The nearest cell can lie outside the grid although part of the glyph shows: at left 637
        // in a picture 640 wide, three columns are visible but the cell would be 80, so nothing is
        // noted.
        if (shown && code != ' ' && cell_row >= 0 && cell_row < TEXT_CELL_ROWS &&
            cell_column >= 0 && cell_column < TEXT_CELL_COLUMNS) {
            fb.text_cells[cell_row][cell_column] = code;
        }
    }
}

int fb_pixel(const Framebuffer& fb, int x, int y)
{
    if (!inside_picture(fb, x, y)) return 0;
    // Masked, so callers can compare colours without meeting the mark bits.
    return fb.pixels[y * fb.width + x] & PIXEL_COLOUR_MASK;
}

bool fb_point_pixel(const Framebuffer& fb, int x, int y)
{
    if (!inside_picture(fb, x, y)) return false;
    return (fb.pixels[y * fb.width + x] & POINT_PIXEL_BIT) != 0;
}

bool fb_line_pixel(const Framebuffer& fb, int x, int y)
{
    if (!inside_picture(fb, x, y)) return false;
    return (fb.pixels[y * fb.width + x] & LINE_PIXEL_BIT) != 0;
}

// Unlike the point and line marks, this one tells only of the last drawing: anything stored over
// the pixel other than text ends it.
bool fb_text_pixel(const Framebuffer& fb, int x, int y)
{
    if (!inside_picture(fb, x, y)) return false;
    return (fb.pixels[y * fb.width + x] & TEXT_PIXEL_BIT) != 0;
}
