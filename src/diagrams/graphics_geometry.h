#pragma once
// The coordinate systems of the high-resolution diagrams: the screen grid of
// 80 x 20 cells, the plot viewport and its grid, and the world of 1500 x 1000
// units over the viewport, in which the plot area and the points lie.

#include "diagrams/diagrams.h"

constexpr Real WORLD_WIDTH = 1500;
constexpr Real WORLD_HEIGHT = 1000;
constexpr Real MARKER_RADIUS = 6;   // world units of width
constexpr Real AXIS_OFFSET_X = 10;  // the vertical axis, left of the plot area
constexpr Real AXIS_OFFSET_Y = 15;  // the horizontal axis, below the plot area
constexpr int GRID_COLUMNS = 80;
constexpr int GRID_ROWS = 20;

struct PlotGeometry {
    // The viewport, in screen pixels.
    int view_left = 0;
    int view_top = 0;
    int view_right = 0;
    int view_bottom = 0;
    int view_width = 0;   // VW
    int view_height = 0;  // VH
    int top_offset = 0;   // m, the top offset of the viewport grid
    // The plot area, in world units.
    Real xa = 0;
    Real xb = 0;
    Real ya = 0;
    Real yb = 0;
};

struct WorldPoint {
    Real u = 0;
    Real v = 0;
};

// Round to the nearest integer, halves away from zero, held within the
// coordinates of the graphics layer.
int round_half_away(Real value);

int screen_grid_x(int max_x, int column);
int screen_grid_y(int max_y, int row);
PlotGeometry plot_geometry(int max_x, int max_y);

// Relative to the viewport.
int viewport_grid_x(const PlotGeometry& g, int column);
int viewport_grid_y(const PlotGeometry& g, int row);
int pixel_x(const PlotGeometry& g, Real u);
int pixel_y(const PlotGeometry& g, Real v);
Real world_u(const PlotGeometry& g, int x);
Real world_v(const PlotGeometry& g, int y);
int marker_radius_pixels(const PlotGeometry& g);

// The world point of a data point (rounded to whole world units).
WorldPoint map_to_world(const PlotGeometry& g, Real x, Real y, const AxisRange& x_range,
                        const AxisRange& y_range);

// The steps of the diagram on the graphics screen.
void register_display_drivers();
int start_graphics(bool& use_cga_graphics);
void draw_status_lines();
PlotGeometry set_plot_viewport();
void draw_graphics_diagram(const PlotGeometry& g, const DiagramChoice& choice, bool regression_line,
                           const std::string* names, const DiagramSeries& series,
                           const LadResult& result);
void wait_key_and_close_graphics(const PlotGeometry& g);
