// Diagram scaling and placement: random series (with skipped observations,
// equal values, huge and tiny spreads) through the ranges, the character grid
// cells and the world and pixel coordinates of the graphics diagram.
//
// What must hold:
//  - every plotted value lies within its axis range, and the range is not
//    empty;
//  - grid cells stay on the grid, and a larger value never gets a smaller
//    cell;
//  - world points lie in the plot area and their pixels in the viewport.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagrams/diagrams.h"
#include "diagrams/graphics_geometry.h"

namespace {

constexpr int MAX_POINTS = 40;

[[noreturn]] void check_failed(const char* condition, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, line, condition);
    std::abort();
}
#define check(condition) ((condition) ? (void)0 : check_failed(#condition, __LINE__))

Real value_from(const std::uint8_t* p, Real scale, Real offset)
{
    std::int16_t raw;
    std::memcpy(&raw, p, sizeof raw);
    return offset + raw * scale;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    int n = 1 + data[0] % MAX_POINTS;
    DiagramChoice choice;
    choice.residual = data[1] & 1;
    choice.include_predicted = data[1] & 2;
    const int graphics_mode = (data[1] >> 2) & 3;
    Real x_scale = std::pow(10.0, (data[2] % 25) - 12);
    Real y_scale = std::pow(10.0, (data[3] % 25) - 12);
    Real x_offset = (data[2] & 0x80) ? 1e6 : 0;
    Real y_offset = (data[3] & 0x80) ? -1e5 : 0;

    Real horizontal[MAX_POINTS + 2] = {};
    Real vertical[MAX_POINTS + 2] = {};
    Real predicted[MAX_POINTS + 2] = {};
    Real observed[MAX_POINTS + 2] = {};
    std::uint8_t skip[MAX_POINTS + 2] = {};
    std::size_t at = 4;
    int plotted = 0;
    for (int i = 1; i <= n; ++i) {
        std::uint8_t buf[7] = {};
        for (std::uint8_t& b : buf) b = at < size ? data[at++] : 0;
        horizontal[i] = value_from(buf, x_scale, x_offset);
        vertical[i] = value_from(buf + 2, y_scale, y_offset);
        predicted[i] = value_from(buf + 4, y_scale, y_offset);
        observed[i] = vertical[i] + predicted[i];
        skip[i] = (buf[6] & 3) == 3;
        if (!skip[i]) ++plotted;
    }
    // No plotted observation is refused before the ranges are taken.
    if (plotted == 0) return 0;

    DiagramSeries series;
    series.observation_count = n;
    series.horizontal = horizontal;
    series.vertical = vertical;
    series.predicted = predicted;
    series.observed = observed;
    series.skip = skip;
    AxisRange xr, yr;
    diagram_ranges(choice, series, xr, yr);
    check(xr.low < xr.high && yr.low < yr.high);

    static const int MODES[][2] = {{639, 199}, {639, 349}, {639, 479}, {319, 199}};
    PlotGeometry g = plot_geometry(MODES[graphics_mode][0], MODES[graphics_mode][1]);

    int previous_column = 0;
    Real previous_x = 0;
    for (int i = 1; i <= n; ++i) {
        if (skip[i]) continue;
        Real ys[2] = {vertical[i], predicted[i]};
        int shown = choice.include_predicted && !choice.residual ? 2 : 1;
        check(horizontal[i] >= xr.low && horizontal[i] <= xr.high);
        int column = diagram_column(horizontal[i], xr);
        check(column >= 1 && column <= DIAGRAM_COLUMNS);
        if (previous_column != 0) {
            if (horizontal[i] > previous_x) check(column >= previous_column);
            if (horizontal[i] < previous_x) check(column <= previous_column);
        }
        previous_column = column;
        previous_x = horizontal[i];
        for (int s = 0; s < shown; ++s) {
            check(ys[s] >= yr.low && ys[s] <= yr.high);
            int row = diagram_row(ys[s], yr);
            check(row >= 1 && row <= DIAGRAM_ROWS);
            WorldPoint w = map_to_world(g, horizontal[i], ys[s], xr, yr);
            check(w.u >= std::floor(std::fmin(g.xa, g.xb)) &&
                  w.u <= std::ceil(std::fmax(g.xa, g.xb)));
            check(w.v >= std::floor(std::fmin(g.ya, g.yb)) &&
                  w.v <= std::ceil(std::fmax(g.ya, g.yb)));
            int px = pixel_x(g, w.u);
            int py = pixel_y(g, w.v);
            check(px >= 0 && px <= g.view_width);
            check(py >= 0 && py <= g.view_height);
        }
    }
    return 0;
}
