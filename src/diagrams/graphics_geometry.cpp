// The coordinate systems of the high-resolution diagrams.

#include "diagrams/graphics_geometry.h"

#include <cmath>

namespace {

constexpr Real COORDINATE_LIMIT = 32767;
constexpr int VIEWPORT_OFFSET_DIVISOR = 100;
constexpr int AREA_LEFT_COLUMN = 15;
constexpr int AREA_RIGHT_COLUMN = 76;
constexpr int AREA_BOTTOM_ROWS[2] = {18, 17};
constexpr int AREA_TOP_ROW = 1;
constexpr int VIEWPORT_FIRST_SCREEN_ROW = 2;

}  // namespace

int round_half_away(Real value)
{
    // The negated test also catches a NaN, which fails each comparison and would otherwise reach
    // lround; it becomes -32767. A range whose low equals its high yields one for a point at low,
    // from 0 / 0.
    if (!(value > -COORDINATE_LIMIT)) return static_cast<int>(-COORDINATE_LIMIT);
    if (value > COORDINATE_LIMIT) return static_cast<int>(COORDINATE_LIMIT);
    return static_cast<int>(std::lround(value));
}

int screen_grid_x(int max_x, int column) { return column * max_x / GRID_COLUMNS; }

int screen_grid_y(int max_y, int row) { return row * max_y / GRID_ROWS; }

PlotGeometry plot_geometry(int max_x, int max_y)
{
    PlotGeometry g;
    const int row2 = screen_grid_y(max_y, VIEWPORT_FIRST_SCREEN_ROW);
    g.view_left = 0;
    g.view_top = row2 - 1;
    g.view_right = max_x + 1;
    g.view_bottom = max_y + 1;
    g.view_width = max_x + 1;
    g.view_height = max_y - row2 + 2;
    g.top_offset = (max_y + 1) / VIEWPORT_OFFSET_DIVISOR;
    // The grid and world functions read the viewport fields of g, so the plot area comes after the
    // width, height and offset are set.
    g.xa = world_u(g, viewport_grid_x(g, AREA_LEFT_COLUMN));
    g.xb = world_u(g, viewport_grid_x(g, AREA_RIGHT_COLUMN));
    // Midway between two grid rows, in whole pixels: (165 + 156) / 2 = 160 in CGA mode.
    g.ya = world_v(
        g, (viewport_grid_y(g, AREA_BOTTOM_ROWS[0]) + viewport_grid_y(g, AREA_BOTTOM_ROWS[1])) / 2);
    g.yb = world_v(g, viewport_grid_y(g, AREA_TOP_ROW));
    return g;
}

int viewport_grid_x(const PlotGeometry& g, int column)
{
    return column * g.view_width / GRID_COLUMNS;
}

int viewport_grid_y(const PlotGeometry& g, int row)
{
    return g.top_offset + row * g.view_height / GRID_ROWS;
}

int pixel_x(const PlotGeometry& g, Real u)
{
    return round_half_away(g.view_width * u / WORLD_WIDTH);
}

int pixel_y(const PlotGeometry& g, Real v)
{
    // World v grows upwards and pixel rows downwards, hence the subtraction: v = 0 gives
    // view_height, one below the last row.
    return round_half_away(g.view_height - g.view_height * v / WORLD_HEIGHT);
}

Real world_u(const PlotGeometry& g, int x) { return WORLD_WIDTH * x / g.view_width; }

Real world_v(const PlotGeometry& g, int y)
{
    return WORLD_HEIGHT - WORLD_HEIGHT * y / g.view_height;
}

int marker_radius_pixels(const PlotGeometry& g) { return pixel_x(g, MARKER_RADIUS); }

WorldPoint map_to_world(const PlotGeometry& g, Real x, Real y, const AxisRange& x_range,
                        const AxisRange& y_range)
{
    WorldPoint p;
    // Linear between the edges of the plot area, so low must differ from high, and values outside
    // the range land outside the area. With edges 281.25 and 1425, x = 5 in 0..10 is 853.125, kept
    // as 853.
    p.u = round_half_away(g.xa + (x - x_range.low) * (g.xb - g.xa) / (x_range.high - x_range.low));
    p.v = round_half_away(g.ya + (y - y_range.low) * (g.yb - g.ya) / (y_range.high - y_range.low));
    return p;
}
