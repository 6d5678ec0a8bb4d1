// The high-resolution diagrams: the coordinate systems, the start of the
// graphics mode with and without a presenter, and the pictures, read back
// from the image file that KOVRAMEL_GRAPHICS names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/dialogue.h"
#include "diagrams/diagrams.h"
#include "diagrams/diagrams_test_support.h"
#include "diagrams/graphics_geometry.h"
#include "diagrams/graphics_layer.h"
#include "platform/framebuffer.h"
#include "platform/presenter.h"

namespace {

using diagrams_test::ChildRun;
using diagrams_test::lines_of;
using diagrams_test::MISSING;
using diagrams_test::run_in_child;
using diagrams_test::Scenario;
using diagrams_test::ScratchDir;

// A session whose report goes to the screen.
const ReportOutput& screen_report()
{
    static const ReportOutput out{};
    return out;
}

TEST(GraphicsGeometry, CgaAndVgaModes)
{
    // max_x and max_y are the largest coordinates, one less than the size. The wanted values
    // follow from integer divisions: in CGA mode row 2 is 2 * 199 / 20 = 19, which gives view_top
    // 18 and a height of 199 - 19 + 2 = 182, and the top offset is 200 / 100 = 2.
    struct Case {
        int max_x, max_y;
        int view_top, view_width, view_height, top_offset, radius;
        Real xa, xb, ya, yb;
    };
    // CGA: screen row 2 at y = 19, viewport grid rows 17 and 18 at 156 and 165
    // (bottom at 160), row 1 at 11. VGA: row 2 at 47, VH = 434, m = 4; rows 17
    // and 18 at 372 and 394 (bottom at 383), row 1 at 25.
    const Case cases[] = {
        {639, 199, 18, 640, 182, 2, 3, 281.25, 1425, 1000 - 1000.0 * 160 / 182,
         1000 - 1000.0 * 11 / 182},
        {639, 479, 46, 640, 434, 4, 3, 281.25, 1425, 1000 - 1000.0 * 383 / 434,
         1000 - 1000.0 * 25 / 434},
    };
    for (const Case& c : cases) {
        PlotGeometry g = plot_geometry(c.max_x, c.max_y);
        EXPECT_EQ(g.view_left, 0);
        EXPECT_EQ(g.view_top, c.view_top);
        EXPECT_EQ(g.view_right, c.max_x + 1);
        EXPECT_EQ(g.view_bottom, c.max_y + 1);
        EXPECT_EQ(g.view_width, c.view_width);
        EXPECT_EQ(g.view_height, c.view_height);
        EXPECT_EQ(g.top_offset, c.top_offset);
        // 6 world units of width are 640 * 6 / 1500 = 2.56 pixels, which round to 3. Both modes
        // are 640 pixels wide, so the radius is the same.
        EXPECT_EQ(marker_radius_pixels(g), c.radius);
        // Column 15 lies at pixel 120, and 1500 * 120 / 640 = 281.25. The edges of the plot area
        // keep such fractions; rounding to whole units comes later, in map_to_world.
        EXPECT_DOUBLE_EQ(g.xa, c.xa);
        EXPECT_DOUBLE_EQ(g.xb, c.xb);
        EXPECT_DOUBLE_EQ(g.ya, c.ya);
        EXPECT_DOUBLE_EQ(g.yb, c.yb);
    }
}

TEST(GraphicsGeometry, WorldPointsAndPixels)
{
    PlotGeometry g = plot_geometry(639, 199);
    AxisRange x{0, 10};
    AxisRange y{-5, 5};
    // Two roundings follow each other, first to whole world units and then to pixels. The lower
    // left corner is u 281.25, v 120.88, held as 281 and 121; these give 640 * 281 / 1500 = 119.89
    // and 182 - 182 * 121 / 1000 = 159.98, hence pixel 120, 160.
    struct Case {
        Real x, y;
        Real want_u, want_v;
        int want_px, want_py;
    };
    const Case cases[] = {
        {0, -5, 281, 121, 120, 160},  // the lower left corner of the plot area
        {10, 5, 1425, 940, 608, 11},  // the upper right corner
        {5, 0, 853, 530, 364, 86},    // u 853.125, v 530.2
    };
    for (const Case& c : cases) {
        WorldPoint p = map_to_world(g, c.x, c.y, x, y);
        EXPECT_EQ(p.u, c.want_u) << c.x;
        EXPECT_EQ(p.v, c.want_v) << c.y;
        EXPECT_EQ(pixel_x(g, p.u), c.want_px) << c.x;
        EXPECT_EQ(pixel_y(g, p.v), c.want_py) << c.y;
    }
    // The screen grid divides the largest coordinate and the viewport grid divides the size: 639 /
    // 80 = 7, but 37 * 640 / 80 = 296. Viewport rows also add the top offset: 2 + 19 * 182 / 20 =
    // 174.
    EXPECT_EQ(screen_grid_x(639, 1), 7);
    EXPECT_EQ(screen_grid_y(199, 1), 9);
    EXPECT_EQ(viewport_grid_x(g, 37), 296);
    EXPECT_EQ(viewport_grid_y(g, 19), 174);
    EXPECT_EQ(round_half_away(-2.5), -3);
    EXPECT_EQ(round_half_away(2.5), 3);
}

// ---- the picture read back from the image file ------------------------------------------

// The figure of an image file, read in the coordinates of the graphics screen:
// its first row is the screen's row `top`, and each screen row is `repeat`
// rows of the file (a CGA pixel is twice as tall as wide).
struct Picture {
    int width = 0;
    int height = 0;  // of the file
    int top = 0;
    int repeat = 1;
    bool rows_repeated = true;      // the repeated rows are the same
    std::vector<std::uint8_t> lit;  // one per pixel of the file
    bool file_at(int x, int y) const
    {
        // Outside the file a pixel reads as unlit, so tests may probe beside the border, and a
        // Picture of width and height 0 shows nothing lit.
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        return lit[static_cast<std::size_t>(y * width + x)] != 0;
    }
    // Screen row 20 of a CGA picture is file row (20 - 18) * 2 = 4, the first of its pair. Rows
    // above `top` are not in the file and read as unlit, so expecting an unlit pixel tells
    // something just for rows inside the figure.
    bool at(int x, int y) const { return y >= top && file_at(x, (y - top) * repeat); }
};

// The figures of the two modes: CGA from the viewport's top (row 18), rows
// doubled; VGA from row 46, as it is.
constexpr int CGA_FIGURE_TOP = 18;
// Both tops equal the view_top that plot_geometry gives for the mode, and have to change with it.
constexpr int VGA_FIGURE_TOP = 46;

// A binary portable bitmap: "P4", width, height, rows of packed bits.
Picture read_pbm(const std::string& bytes)
{
    Picture p;
    // rfind at position 0 can match just at the start, so this is a prefix test.
    if (bytes.rfind("P4\n", 0) != 0) return p;
    std::size_t pos = 3;
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) return p;
    if (std::sscanf(bytes.substr(pos, end - pos).c_str(), "%d %d", &p.width, &p.height) != 2)
        return p;
    const std::size_t data = end + 1;
    const int row_bytes = (p.width + 7) / 8;
    // The size must match to the byte: the loop below then stays inside the data, and neither a
    // cut-off file nor one with trailing bytes passes. Rows are padded to whole bytes, so a 640 x
    // 348 figure needs 80 * 348 = 27840 bytes after the header.
    if (bytes.size() != data + static_cast<std::size_t>(row_bytes * p.height)) {
        // With the dimensions at zero file_at answers false and does not index the empty `lit`.
        p.width = p.height = 0;
        return p;
    }
    p.lit.assign(static_cast<std::size_t>(p.width * p.height), 0);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            unsigned char byte = static_cast<unsigned char>(
                bytes[data + static_cast<std::size_t>(y * row_bytes + x / 8)]);
            // The leftmost pixel is the highest bit of its byte: x = 10 is bit 7 - 2 = 5 of byte
            // 1.
            p.lit[static_cast<std::size_t>(y * p.width + x)] = (byte >> (7 - x % 8)) & 1;
        }
    }
    return p;
}

// The figure of a CGA picture (rows doubled) or a VGA one.
Picture read_figure(const std::string& bytes, bool cga)
{
    Picture p = read_pbm(bytes);
    p.top = cga ? CGA_FIGURE_TOP : VGA_FIGURE_TOP;
    p.repeat = cga ? 2 : 1;
    // Picture::at reads the first row of each pair, so a difference in the second would go
    // unnoticed without this comparison. The bound y + 1 leaves out an unpaired last row; a VGA
    // picture skips the loop.
    for (int y = 0; y + 1 < p.height && cga; y += 2) {
        for (int x = 0; x < p.width; ++x) {
            p.rows_repeated = p.rows_repeated && p.file_at(x, y) == p.file_at(x, y + 1);
        }
    }
    return p;
}

// Whether the picture shows exactly the glyphs of this text in the cells of
// its characters (blanks are not compared: they draw nothing).
bool shows_text(const Picture& p, int x, int y, const std::string& text)
{
    // The expected glyphs come from fb_text, which graphics_text uses too, so place and wording
    // are checked here, not the shape of the glyphs. The buffer reaches from the top of the screen
    // to the end of the figure, 18 + 348 / 2 = 192 rows in CGA mode, so that both sides use screen
    // coordinates.
    static Framebuffer reference;
    fb_start(reference, p.width, p.top + p.height / p.repeat, 1, 100);
    fb_text(reference, x, y, text, 1);
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == ' ') continue;
        const int left = x + GLYPH_SIZE * static_cast<int>(k);
        for (int py = y; py < y + GLYPH_SIZE; ++py) {
            for (int px = left; px < left + GLYPH_SIZE; ++px) {
                // Unlit pixels are compared as well, so a line or circle crossing a character's
                // cell fails the match just as a missing dot does.
                if (fb_text_pixel(reference, px, py) != p.at(px, py)) return false;
            }
        }
    }
    return true;
}

bool blank_area(const Picture& p, int left, int top, int right, int bottom)
{
    // Both ends are included, and pixels outside the figure count as blank.
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            if (p.at(x, y)) return false;
        }
    }
    return true;
}

struct GraphicsRun {
    ChildRun child;
    Picture picture;
    bool use_cga_after = true;
};

// The simple regression Y = 1 + 2 X (or with the given slope) on five points.
void simple_regression(Scenario& s, Real slope = 2)
{
    s.set_data({"X", "Y", "W"}, {{1, 2, 3, 4, 5}, {3, 5, 7, 9, 20}, {4, 3, MISSING, 1, 0}});
    // Observation 5 is moved 9 off the line: with slope 2 the values are 3, 5, 7, 9 and 11 + 9 =
    // 20, with slope -2 they are -1, -3, -5, -7 and -9 + 9 = 0. Variables and observations count
    // from 1, so variable 2 is Y.
    for (int o = 1; o <= 5; ++o) data_value(s.data, 2, o) = 1 + slope * o + (o == 5 ? 9 : 0);
    s.set_model(2, {1}, 1, {slope});
}

GraphicsRun draw(Scenario& s, const std::string& keys, const std::string& image = "p.pbm",
                 bool use_cga = true)
{
    // The directory has to last until the image has been read back, so the run and the reading
    // share this scope.
    ScratchDir dir;
    GraphicsRun run;
    run.child = run_in_child(
        [&] {
            // The dialogue changes this local flag, so its final value leaves the child as a line
            // of the transcript.
            bool cga = use_cga;
            graphics_diagram_dialogue(screen_report(), s.data, s.work.lad.model, s.work.lad.result,
                                      s.work.diagrams, cga);
            write_line(cga ? "CGA SETTING Y" : "CGA SETTING N");
            // One more answer shows what the dialogue left in the input: with keys ending in kNEXT
            // it must be NEXT, the k having been used up by the picture.
            write_line("NEXT ANSWER " + read_answer("AFTER? ", ""));
        },
        keys, {{"KOVRAMEL_GRAPHICS", dir.file(image)}});
    // The answer to "USE CGA GRAPHICS" chose the mode of the picture.
    run.use_cga_after = run.child.screen.find("CGA SETTING Y") != std::string::npos;
    // The top row and the doubling depend on the mode that was used, so the setting must be known
    // before the image is read.
    run.picture = read_figure(dir.read(image), run.use_cga_after);
    return run;
}

// The pixel of a data point in a CGA picture.
struct Pixel {
    int x, y;
};
// Takes a data point through map_to_world to a pixel of the viewport, then adds the viewport's
// corner to get the screen coordinates that Picture::at expects. In the ranges 1..5 and 3..20 the
// point 5, 20 becomes 608, 18 + 11 = 29. The geometry is that of 639, 199, so the result does not
// fit a VGA picture.
Pixel cga_pixel(Real x, Real y, const AxisRange& xr, const AxisRange& yr)
{
    PlotGeometry g = plot_geometry(639, 199);
    WorldPoint p = map_to_world(g, x, y, xr, yr);
    return {g.view_left + pixel_x(g, p.u), g.view_top + pixel_y(g, p.v)};
}

TEST(GraphicsDiagram, SimpleRegressionShowsObservationsAndTheRegressionLine)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    simple_regression(s);
    // The answers in order: no residual diagram, X across, Y up, predicted values included, and an
    // empty one for the default CGA mode. The k ends the picture, and NEXT is left for the
    // question after it.
    GraphicsRun run = draw(s, "n\nX\nY\ny\n\nkNEXT\n");
    ASSERT_EQ(run.child.status, 0) << run.child.screen;
    // The figure: the plot viewport above the prompt's strip (rows 18 to 191),
    // its rows doubled so that its pixels are square.
    ASSERT_EQ(run.picture.width, 640);
    ASSERT_EQ(run.picture.height, 2 * (192 - 18));
    EXPECT_TRUE(run.picture.rows_repeated);

    const std::string& screen = run.child.screen;
    // adapter_of counts an image file as VGA, so VGA is reported although the answer chose CGA;
    // settle_driver accepts the CGA driver on either adapter.
    EXPECT_NE(
        screen.find("USE CGA GRAPHICS (n,Y)? \nSorry: Your PC lacks suitable graphics facilities\n"
                    "Graphics hardware detected as VGA\n"
                    "Try enter to continue, and, failing that, try CTRL C\n"),
        std::string::npos)
        << screen;
    // The key that ended the picture is not the next answer.
    EXPECT_NE(screen.find("NEXT ANSWER NEXT"), std::string::npos) << screen;

    const Picture& p = run.picture;
    // The frame's top line is the figure's first row; the status lines above
    // it and the prompt below are the screen's only.
    EXPECT_TRUE(p.at(100, 18));
    EXPECT_TRUE(shows_text(p, 8, 20, "SCATTER DIAGRAM WITH VALUES PREDICTED BY THE MODEL"));
    // Labels: y high at viewport row 1, y low at row 17, the x line at row 18.
    EXPECT_TRUE(shows_text(p, 0, 29, "        20.000"));
    // Viewport rows 11, 156 and 165 plus the top row 18 give the label rows 29, 174 and 183.
    EXPECT_TRUE(shows_text(p, 0, 174, "         3.000"));
    EXPECT_TRUE(shows_text(p, 0, 183, "             1.000"));

    // Each observation: a circle of radius 3 with its centre pixel.
    AxisRange xr{1, 5};
    AxisRange yr{3, 20};
    for (int o = 1; o <= 5; ++o) {
        Pixel c = cga_pixel(o, data_value(s.data, 2, o), xr, yr);
        EXPECT_TRUE(p.at(c.x, c.y)) << "centre of observation " << o;
        EXPECT_TRUE(p.at(c.x + 3, c.y)) << "circle of observation " << o;
        EXPECT_TRUE(p.at(c.x - 3, c.y)) << "circle of observation " << o;
    }
    // Observation 5 lies off the regression line: inside its circle only the centre is set.
    Pixel off_line = cga_pixel(5, 20, xr, yr);
    // Observations 1 to 4 lie on the line, which runs through their circles, so the gap between
    // centre and circle can be tested just at this one.
    EXPECT_FALSE(p.at(off_line.x + 1, off_line.y));
    EXPECT_FALSE(p.at(off_line.x - 1, off_line.y));
    // The regression line runs from (xlow, lowest predicted) to (xhigh, highest predicted).
    Pixel from = cga_pixel(1, 3, xr, yr);
    Pixel to = cga_pixel(5, 11, xr, yr);
    EXPECT_TRUE(p.at(from.x, from.y));
    EXPECT_TRUE(p.at(to.x, to.y));
    // X = 3 is predicted as 7, the middle of the line, which runs from 120, 178 to 608, 108 and so
    // passes 364, 143. One row either way is allowed, because the rounding along a drawn line may
    // differ from that of a single point.
    Pixel middle = cga_pixel(3, 7, xr, yr);
    bool near_middle = false;
    for (int dy = -1; dy <= 1; ++dy) near_middle = near_middle || p.at(middle.x, middle.y + dy);
    EXPECT_TRUE(near_middle);
    EXPECT_FALSE(p.at(to.x + 3, to.y)) << "no predicted circle with the regression line";
}

TEST(GraphicsDiagram, SwappedAxesShowPredictedCirclesAndTheOtherTitle)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    simple_regression(s);
    // With Y across and X up the axes are swapped against the model, and the predictions are drawn
    // as circles in place of the line.
    GraphicsRun run = draw(s, "n\nY\nX\ny\n\nk\n");
    ASSERT_EQ(run.child.status, 0) << run.child.screen;
    const Picture& p = run.picture;
    EXPECT_TRUE(shows_text(p, 8, 20, "SCATTER DIAGRAM (+) WITH VALUES (o) PREDICTED BY THE MODEL"));
    // Horizontal Y 3..20, vertical X with the predicted values 3..11 included: 1..11.
    AxisRange xr{3, 20};
    AxisRange yr{1, 11};
    Pixel predicted = cga_pixel(20, 11, xr, yr);  // observation 5: Y = 20, predicted 11
    EXPECT_TRUE(p.at(predicted.x + 3, predicted.y));
    EXPECT_FALSE(p.at(predicted.x, predicted.y)) << "a predicted value has no centre pixel";
    Pixel observed = cga_pixel(20, 5, xr, yr);
    EXPECT_TRUE(p.at(observed.x, observed.y));
}

TEST(GraphicsDiagram, NegativeSlopeLineFallsToTheRight)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    simple_regression(s, -2);  // Y = -1, -3, -5, -7, 0
    GraphicsRun run = draw(s, "n\nX\nY\ny\n\nk\n");
    ASSERT_EQ(run.child.status, 0) << run.child.screen;
    AxisRange xr{1, 5};
    // The top of the range is observation 5 with Y = 0 and the bottom its prediction, 1 - 2 * 5 =
    // -9. The line thus starts below the top of the plot area, at screen row 45, and ends at row
    // 178.
    AxisRange yr{-9, 0};  // predicted -1 .. -9
    Pixel upper_left = cga_pixel(1, -1, xr, yr);
    Pixel lower_right = cga_pixel(5, -9, xr, yr);
    EXPECT_TRUE(run.picture.at(upper_left.x, upper_left.y));
    EXPECT_TRUE(run.picture.at(lower_right.x, lower_right.y));
    // Pixel rows grow downwards, so the smaller y is the higher point.
    EXPECT_LT(upper_left.y, lower_right.y);
}

TEST(GraphicsDiagram, ResidualDiagramHasItsZeroLineInTheMiddle)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    simple_regression(s);
    // A residual diagram asks for the horizontal variable and then for the mode, with no question
    // about the vertical one or the predicted values.
    GraphicsRun run = draw(s, "y\nX\n\nk\n");
    ASSERT_EQ(run.child.status, 0) << run.child.screen;
    PlotGeometry g = plot_geometry(639, 199);
    // The middle lies at viewport row (160 + 11) / 2 = 85.5, on a rounding edge, so the row is
    // computed with the geometry's own functions and not written as a number.
    const int zero_y = g.view_top + pixel_y(g, (g.ya + g.yb) / 2);
    // Every seventh pixel is probed, from the vertical axis, 10 units left of the plot area at
    // pixel 116, to the right edge at 608. view_left is 0, so viewport and screen columns agree.
    for (int x = pixel_x(g, g.xa - AXIS_OFFSET_X); x <= pixel_x(g, g.xb); x += 7) {
        EXPECT_TRUE(run.picture.at(x, zero_y)) << x;
    }
    // The label's row goes through a whole world unit first: 530 gives 182 - 96.46 = 85.54, which
    // is viewport row 86.
    EXPECT_TRUE(shows_text(run.picture, 0,
                           g.view_top + pixel_y(g, round_half_away((g.ya + g.yb) / 2)),
                           "      RESIDUAL"));
    EXPECT_TRUE(shows_text(run.picture, 8, 20, "SCATTER DIAGRAM"));
    // The 15 characters of the title end at 8 + 15 * 8 = 128. Row 25 is the last one tested, since
    // a circle around a point on the top row of the plot area, 29, could reach row 26.
    EXPECT_TRUE(blank_area(run.picture, 8 + 15 * GLYPH_SIZE, 20, 600, 25))
        << "nothing follows the title";
}

TEST(GraphicsDiagram, AutomaticDetectionGivesVgaAndTheAnswerBecomesTheDefault)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    simple_regression(s);
    // The last n declines CGA and leaves the driver to detection, for which settle_driver picks
    // EGA/VGA when the picture goes to an image file.
    GraphicsRun run = draw(s, "n\nX\nY\nn\nn\nk\n");
    ASSERT_EQ(run.child.status, 0) << run.child.screen;
    // The viewport above the prompt's strip (rows 46 to 461), of square pixels as it is.
    EXPECT_EQ(run.picture.width, 640);
    EXPECT_EQ(run.picture.height, 462 - 46);
    EXPECT_FALSE(run.use_cga_after);

    // The setting starts as false here, so the prompt shows N as the default and the empty answer
    // keeps VGA.
    GraphicsRun again = draw(s, "n\nX\nY\nn\n\nk\n", "p.pbm", false);
    EXPECT_NE(again.child.screen.find("USE CGA GRAPHICS (N,y)? \n"), std::string::npos)
        << again.child.screen;
    EXPECT_EQ(again.picture.height, 462 - 46);
    EXPECT_FALSE(again.use_cga_after);
}

TEST(GraphicsDiagram, DriverHelpIsShownAndTheQuestionAskedAgain)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    simple_regression(s);
    // The question mark uses up one answer without choosing a mode, so y has to follow before k
    // can end the picture.
    GraphicsRun run = draw(s, "n\nX\nY\nn\n?\ny\nk\n");
    ASSERT_EQ(run.child.status, 0) << run.child.screen;
    EXPECT_NE(run.child.screen.find(
                  "USE CGA GRAPHICS (n,Y)? ?\n"
                  "You have to choose your graphics driver. If you choose Y, CGA hi-resolution\n"),
              std::string::npos)
        << run.child.screen;
    EXPECT_NE(run.child.screen.find(
                  "a crash, and you shall have re-boot your PC.\nUSE CGA GRAPHICS (n,Y)? y\n"),
              std::string::npos);
    EXPECT_EQ(run.picture.height, 2 * (192 - 18));
}

TEST(GraphicsDiagram, AnUnwritableImageFileIsToldAndTheDiagramEndsNormally)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    simple_regression(s);
    // The missing directory makes the write fail. The k must still be taken after the message, or
    // the next answer would read kNEXT.
    GraphicsRun run = draw(s, "n\nX\nY\nn\n\nkNEXT\n", "no-such-directory/p.pbm");
    EXPECT_EQ(run.child.status, 0);
    EXPECT_NE(run.child.screen.find("\aGRAPHICS FILE "), std::string::npos) << run.child.screen;
    EXPECT_NE(
        run.child.screen.find("no-such-directory/p.pbm NOT WRITTEN: No such file or directory\n"),
        std::string::npos);
    EXPECT_NE(run.child.screen.find("NEXT ANSWER NEXT"), std::string::npos);
}

// ---- the text rendering of the terminals without sixel graphics ----------------------------

// The code points of one line of a text picture.
std::u32string cells_of(const std::string& line)
{
    std::u32string cells;
    for (std::size_t i = 0; i < line.size();) {
        const unsigned char lead = static_cast<unsigned char>(line[i]);
        // The lead byte gives the length of the sequence and its first bits, and each further byte
        // adds six. U+28FF is E2 A3 BF: 2, then 0xA3, then 0x28FF. Decoding is needed because a
        // screen column is one code point, not one byte.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        for (std::size_t k = 1; k < length && i + k < line.size(); ++k)
            code = (code << 6) | (line[i + k] & 0x3F);
        cells.push_back(code);
        i += length;
    }
    return cells;
}

// U+2800, the pattern without dots, is left out: a cell showing it has lost its point.
bool braille(char32_t c) { return c >= 0x2801 && c <= 0x28FF; }

// Every plotted observation, and every predicted circle, shows as dots in the
// cell of its centre, whatever title and labels the diagram has: none lies
// under a character.
TEST(GraphicsTextRendering, EveryPlottedPointStaysVisible)
{
    struct Case {
        const char* what;
        std::vector<Real> x, y;
        const char* keys;
        // Also stands for swapped axes, with variable 2 across and variable 1 up, since that is
        // when predictions become circles.
        bool predicted_circles;
    };
    // The data put points close to the title and the labels: 20 at x = 1 is the top left of the
    // plot area, and one case has a point in each corner.
    const Case cases[] = {
        {"regression line, an observation top left",
         {1, 2, 3, 4, 5},
         {20, 5, 7, 9, 3},
         "n\nX\nY\ny\ny\nk",
         false},
        {"predicted circles, the long title",
         {1, 2, 3, 4, 5},
         {20, 5, 7, 9, 3},
         "n\nY\nX\ny\ny\nk",
         true},
        {"the four corners", {1, 5, 1, 5, 3}, {1, 1, 9, 9, 5}, "n\nX\nY\nn\ny\nk", false},
        {"residuals", {1, 2, 3, 4, 5}, {20, 5, 7, 9, 3}, "y\nX\ny\nk", false},
        {"long names",
         {1, 2, 3, 4, 5},
         {3, 9, 1, 9, 3},
         "n\nVERTICAL10\nLONGNAME10\ny\ny\nk",
         true},
    };
    for (const Case& c : cases) {
        Scenario s;
        ASSERT_TRUE(s.reserved);
        const bool long_names = std::string(c.what) == "long names";
        s.set_data({long_names ? "LONGNAME10" : "X", long_names ? "VERTICAL10" : "Y"}, {c.x, c.y});
        // Predictions are 1 + 1.5 x, so 2.5 to 8.5 for x from 1 to 5. In the case of the four
        // corners they lie inside the data's 1 to 9, so its range is the same with and without
        // them.
        s.set_model(2, {1}, 1, {1.5});
        ScratchDir dir;
        ChildRun run = run_in_child(
            [&] {
                bool cga = true;
                graphics_diagram_dialogue(screen_report(), s.data, s.work.lad.model,
                                          s.work.lad.result, s.work.diagrams, cga);
                // The framebuffer outlasts close_graphics, so the picture can still be rendered
                // after the dialogue. In cells of 8 pixels its 200 rows and 640 columns are 25 x
                // 80.
                const std::string text = text_picture(graphics_picture(), 25, 80);
                std::vector<std::u32string> rows;
                // Each row, the last too, has to end in a newline, for the next one is taken to
                // start right after the newline found.
                for (std::size_t start = 0; start < text.size();) {
                    const std::size_t end = text.find('\n', start);
                    rows.push_back(cells_of(text.substr(start, end - start)));
                    start = end + 1;
                }
                const bool residual = c.keys[0] == 'y';
                const bool swapped = c.predicted_circles;
                // Repeats the choice that the keys made, so that the series and ranges, and with
                // them the expected pixels, agree with the drawn diagram. Whoever changes the keys
                // of a case must keep this in step.
                DiagramChoice choice;
                choice.residual = residual;
                choice.x_variable = swapped ? 2 : 1;
                choice.y_variable = residual ? 0 : swapped ? 1 : 2;
                choice.include_predicted = !residual;
                std::uint8_t skip[OBSERVATION_SLOTS + 1] = {};
                DiagramSeries series = prepare_diagram_series(
                    choice, s.data, s.work.lad.model, s.work.lad.result, s.work.diagrams, skip);
                AxisRange xr;
                AxisRange yr;
                diagram_ranges(choice, series, xr, yr);
                int checked = 0;
                for (int o = 1; o <= series.observation_count; ++o) {
                    std::vector<Real> values = {series.vertical[o]};
                    if (c.predicted_circles) values.push_back(series.predicted[o]);
                    for (Real v : values) {
                        Pixel p = cga_pixel(series.horizontal[o], v, xr, yr);
                        // Pixel 608, 29 is in column 76 of row 3. A position outside the picture
                        // makes `at` throw instead of reading past a row.
                        const char32_t shown = rows.at(static_cast<std::size_t>(p.y / GLYPH_SIZE))
                                                   .at(static_cast<std::size_t>(p.x / GLYPH_SIZE));
                        if (!braille(shown)) write_line("HIDDEN " + std::to_string(o));
                        ++checked;
                    }
                }
                // The count shows that the loop really ran; without it an empty series would pass,
                // as it prints no HIDDEN line.
                write_line("CHECKED " + std::to_string(checked));
            },
            c.keys, {{"KOVRAMEL_GRAPHICS", dir.file("p.pbm")}});
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.screen;
        EXPECT_NE(run.screen.find("CHECKED " + std::to_string(c.predicted_circles ? 10 : 5)),
                  std::string::npos)
            << c.what << "\n"
            << run.screen;
        EXPECT_EQ(run.screen.find("HIDDEN"), std::string::npos) << c.what << "\n" << run.screen;
    }
}

// ---- without a presenter -------------------------------------------------------------------

TEST(GraphicsStart, PlainOutputHasNoGraphicsAndTheStartFails)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    simple_regression(s);
    // One pass takes the CGA default, the other leaves the driver to detection. Without a
    // presenter settle_driver refuses both before it looks at the driver, so they end alike.
    for (const char* cga_answer : {"\n", "n\n"}) {
        ChildRun run = run_in_child(
            [&] {
                bool cga = true;
                graphics_diagram_dialogue(screen_report(), s.data, s.work.lad.model,
                                          s.work.lad.result, s.work.diagrams, cga);
                write_line("NOT REACHED");
            },
            std::string("n\nX\nY\nn\n") + cga_answer);
        EXPECT_EQ(run.status, EXIT_STATUS_FAILURE) << run.screen;
        std::vector<std::string> lines = lines_of(run.screen);
        ASSERT_GE(lines.size(), 4u);
        // That the error text is the last line also shows that NOT REACHED was not written.
        const std::vector<std::string> tail(lines.end() - 4, lines.end());
        EXPECT_EQ(tail[0], "Sorry: Your PC lacks suitable graphics facilities");
        EXPECT_EQ(tail[1], "Graphics hardware detected as NO GRAPHICS");
        EXPECT_EQ(tail[2], "Try enter to continue, and, failing that, try CTRL C");
        EXPECT_EQ(tail[3], "\aGraphics init error: No graphics hardware detected");
    }
}

TEST(GraphicsStart, AFailedDriverRegistrationEndsWithStatusOne)
{
    struct Case {
        int driver;
        const char* line;
    };
    for (const Case& c : {Case{DRIVER_CGA, "CGA: Invalid display driver"},
                          Case{DRIVER_EGA_VGA, "EGA/VGA: Invalid display driver"}}) {
        ChildRun run = run_in_child([&] {
            // The failure is set inside the child, so it does not carry over to the next case.
            set_display_driver_failure(c.driver);
            register_display_drivers();
            write_line("NOT REACHED");
        });
        EXPECT_EQ(run.status, EXIT_STATUS_GRAPHICS_DRIVER);
        EXPECT_EQ(run.screen, std::string(c.line) + "\n");
    }
}

TEST(GraphicsStart, NoObservationToPlotIsToldBeforeTheGraphicsStart)
{
    Scenario s;
    ASSERT_TRUE(s.reserved);
    // W is missing in each observation, so with W across there is nothing to plot.
    s.set_data({"X", "Y", "W"}, {{1, 2, 3}, {3, 5, 8}, {MISSING, MISSING, MISSING}});
    s.set_model(2, {1}, 1, {2});
    ChildRun run = run_in_child(
        [&] {
            bool cga = true;
            graphics_diagram_dialogue(screen_report(), s.data, s.work.lad.model, s.work.lad.result,
                                      s.work.diagrams, cga);
            write_line("BACK");
        },
        "n\nW\nY\nn\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.screen.find("\aNO OBSERVATION WITH VALUES OF THE CHOSEN VARIABLES\nBACK\n"),
              std::string::npos)
        << run.screen;
    // The dialogue returns before the question of the mode, which is why the keys hold neither an
    // answer to it nor a k.
    EXPECT_EQ(run.screen.find("USE CGA GRAPHICS"), std::string::npos);
}

TEST(GraphicsLayer, InitialisationNeedsRegisteredDriversAndValidModes)
{
    struct Case {
        bool register_drivers;
        int driver, mode;
        int want;
    };
    // Mode 7 is refused after the registration test has passed, and 42 falls through both driver
    // branches of settle_driver. The 0 given with detection has no effect, because detection sets
    // the mode itself.
    const Case cases[] = {
        {true, DRIVER_CGA, CGA_HIGH_MODE, GRAPHICS_OK},
        {true, DRIVER_DETECT, 0, GRAPHICS_OK},
        {false, DRIVER_CGA, CGA_HIGH_MODE, GRAPHICS_DRIVER_NOT_REGISTERED},
        {true, DRIVER_CGA, 7, GRAPHICS_INVALID_MODE},
        {true, 42, 0, GRAPHICS_INVALID_DRIVER},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        // Each case needs its own child: registrations last as long as the process and would
        // satisfy the case that expects them to be absent.
        ChildRun run = run_in_child(
            [&] {
                if (c.register_drivers) {
                    register_display_driver(DRIVER_CGA);
                    register_display_driver(DRIVER_EGA_VGA);
                }
                int driver = c.driver;
                int mode = c.mode;
                initialise_graphics(driver, mode);
                write_line(std::to_string(graphics_result()) + " " + std::to_string(driver) + " " +
                           std::to_string(graphics_max_x()) + " " +
                           std::to_string(graphics_max_y()));
            },
            "", {{"KOVRAMEL_GRAPHICS", dir.file("x.pbm")}});
        std::string want = std::to_string(c.want) + " ";
        // On failure the driver carries the same code as graphics_result, and both maxima are 0
        // because no mode is active.
        if (c.want == GRAPHICS_OK)
            want += std::to_string(c.driver == DRIVER_DETECT ? DRIVER_EGA_VGA : c.driver);
        else
            want += std::to_string(c.want);
        want += c.want != GRAPHICS_OK       ? " 0 0"
                : c.driver == DRIVER_DETECT ? " 639 479"
                                            : " 639 199";
        EXPECT_EQ(run.screen, want + "\n") << c.driver << " " << c.mode;
    }
}

TEST(GraphicsHelp, HighResolutionHelpText)
{
    ChildRun run = run_in_child([] { show_high_resolution_help(); });
    std::vector<std::string> lines = lines_of(run.screen);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0],
              "Draws high-resolution scatter diagrams on the screen. You must have a CGA");
    EXPECT_EQ(lines[5], "cannot be written to a file, nor printed by TIRPALON.");
    EXPECT_EQ(lines[7], "customary scatter diagrams.");
}

}  // namespace
