// High-resolution scatter diagrams on the graphics screen: the same kinds
// and ranges as the character diagrams, with circles for the observations
// and the predicted values, and the regression line of a simple regression.

#include <cmath>
#include <string>

#include "console/dialogue.h"
#include "diagrams/diagrams.h"
#include "diagrams/graphics_geometry.h"
#include "diagrams/graphics_layer.h"
#include "files/files.h"
#include "platform/console.h"
#include "report/number_format.h"
#include "support/exit_actions.h"
#include "support/identity.h"

namespace {

// Runs one graphics diagram from the questions to the return to text mode. The dialogue turns the
// user's choice into series and skip flags, leaves early if nothing can be plotted, and only then
// registers the drivers and starts graphics. The status lines are placed by the whole screen and
// so come before the plot viewport is set; the geometry returned with that viewport then carries
// the drawing and the closing prompt. Values pass through map_to_world to world points and through
// pixel_x and pixel_y to pixels.
constexpr int STATUS_LINE_LENGTH = 80;
constexpr int X_LABEL_GAP = 17;
constexpr int X_LABEL_INDENT = 4;
// The prompt has 36 characters and starts at column 1, so the strip cleared for it runs to one
// column past its last character.
constexpr int PROMPT_LAST_COLUMN = 37;
constexpr int PROMPT_ROW = 19;

// Gives nullptr for a code outside the list, which start_graphics reports as an unknown driver or
// a detection error; ADAPTER_NONE still has a text of its own.
const char* adapter_name(int code)
{
    switch (code) {
    case ADAPTER_CGA: return "CGA";
    case ADAPTER_MCGA: return "MCGA";
    case ADAPTER_EGA: return "EGA";
    case ADAPTER_EGA64: return "EGA64";
    case ADAPTER_EGA_MONO: return "EGAMono";
    case ADAPTER_IBM8514: return "IBM8514";
    case ADAPTER_HERC_MONO: return "HercMono";
    case ADAPTER_ATT400: return "ATT400";
    case ADAPTER_VGA: return "VGA";
    case ADAPTER_PC3270: return "PC3270";
    case ADAPTER_NONE: return "NO GRAPHICS";
    default: return nullptr;
    }
}

std::string cut_to(std::string text, std::size_t length)
{
    if (text.size() > length) text.resize(length);
    return text;
}

// The centre pixel tells the two kinds of marker apart: observations have it, predicted values are
// plain circles.
void draw_marker(const PlotGeometry& g, WorldPoint point, bool centre_pixel)
{
    const int x = pixel_x(g, point.u);
    const int y = pixel_y(g, point.v);
    graphics_circle(x, y, marker_radius_pixels(g));
    if (centre_pixel) graphics_put_pixel(x, y, graphics_colour());
}

void world_line(const PlotGeometry& g, Real u1, Real v1, Real u2, Real v2)
{
    graphics_line(pixel_x(g, u1), pixel_y(g, v1), pixel_x(g, u2), pixel_y(g, v2));
}

}  // namespace

void register_display_drivers()
{
    struct Driver {
        int number;
        const char* name;
    };
    for (Driver d : {Driver{DRIVER_CGA, "CGA"}, Driver{DRIVER_EGA_VGA, "EGA/VGA"}}) {
        // A negative return means failure; the reason is then read from graphics_result, and the
        // program ends before any graphics mode is tried.
        if (register_display_driver(d.number) >= 0) continue;
        write_line(std::string(d.name) + ": " + graphics_error_text(graphics_result()));
        end_program(EXIT_STATUS_GRAPHICS_DRIVER);
    }
}

// Warns first and switches afterwards, so that the advice is already on the text screen if the
// switch fails. A failed start ends the program, so a caller that gets control back has
// GRAPHICS_OK.
int start_graphics(bool& use_cga_graphics)
{
    // A true return leads to the help text and the same question again. The answer is kept in
    // use_cga_graphics, which also supplies the default for the next diagram.
    while (ask_yes_no("USE CGA GRAPHICS", use_cga_graphics ? 'Y' : 'N', use_cga_graphics)) {
        show_graphics_driver_help();
    }
    // The mark must be taken before the first warning, since everything written after it is erased
    // once graphics has started.
    const ConsoleMark before_warnings = con_mark();
    write_line("Sorry: Your PC lacks suitable graphics facilities");
    const char* name = adapter_name(detect_graphics_hardware());
    if (name != nullptr)
        write_line(std::string("Graphics hardware detected as ") + name);
    else
        write_line("Unknown graphics driver or graphics hardware detection error");
    write_line("Try enter to continue, and, failing that, try CTRL C");

    int driver = use_cga_graphics ? DRIVER_CGA : DRIVER_DETECT;
    int mode = use_cga_graphics ? CGA_HIGH_MODE : 0;
    initialise_graphics(driver, mode);
    const int result = graphics_result();
    if (result != GRAPHICS_OK) {
        attention_signal();
        write_line("Graphics init error: " + graphics_error_text(driver));
        end_program(EXIT_STATUS_FAILURE);
    }
    // The graphics mode appeared: the warnings were not true, so they do not
    // stay on the text screen (a transcript keeps them).
    con_erase_since(before_warnings);
    return result;
}

void draw_status_lines()
{
    const int max_x = graphics_max_x();
    const int max_y = graphics_max_y();
    graphics_text(screen_grid_x(max_x, 1), screen_grid_y(max_y, 0),
                  cut_to(std::string(PRODUCT_TITLE) + ", Ver " + VERSION_TEXT + CREDIT_TEXT,
                         STATUS_LINE_LENGTH));
    graphics_text(screen_grid_x(max_x, 1), screen_grid_y(max_y, 1),
                  cut_to(std::string(AFFILIATION_TEXT) + "  " + RELEASE_DATE, STATUS_LINE_LENGTH));
}

// From here on drawing coordinates count from the viewport's corner, which is why the frame of the
// diagram starts at 0, 0.
PlotGeometry set_plot_viewport()
{
    PlotGeometry g = plot_geometry(graphics_max_x(), graphics_max_y());
    graphics_set_viewport(g.view_left, g.view_top, g.view_right, g.view_bottom, true);
    return g;
}

void draw_graphics_diagram(const PlotGeometry& g, const DiagramChoice& choice, bool regression_line,
                           const std::string* names, const DiagramSeries& series,
                           const LadResult& result)
{
    AxisRange x_range;
    AxisRange y_range;
    // The ranges must be known before the first marker, because every point is scaled by them.
    // They end the program when all observations are skipped, so the caller checks for that
    // beforehand.
    diagram_ranges(choice, series, x_range, y_range);
    // A residual diagram has no predicted values to show, even if the choice asks for them.
    const bool with_predicted = choice.include_predicted && !choice.residual;

    std::string title = "SCATTER DIAGRAM";
    if (with_predicted) {
        title += regression_line ? " WITH VALUES PREDICTED BY THE MODEL"
                                 : " (+) WITH VALUES (o) PREDICTED BY THE MODEL";
    }
    graphics_text(viewport_grid_x(g, 1), viewport_grid_y(g, 0), title);
    graphics_rectangle(0, 0, g.view_width, g.view_height);

    const int n = series.observation_count;
    for (int o = 1; o <= n; ++o) {
        if (series.skip[o] != 0) continue;
        draw_marker(g, map_to_world(g, series.horizontal[o], series.vertical[o], x_range, y_range),
                    true);
    }

    // The axes meet outside the corner (xa, ya), moved left and down in world units by the
    // offsets, which keeps them apart from the markers near that corner.
    const Real axis_u = g.xa - AXIS_OFFSET_X;
    const Real axis_v = g.ya - AXIS_OFFSET_Y;
    world_line(g, axis_u, axis_v, g.xb, axis_v);
    world_line(g, axis_u, axis_v, axis_u, g.yb);
    if (choice.residual) world_line(g, axis_u, (g.ya + g.yb) / 2, g.xb, (g.ya + g.yb) / 2);

    if (with_predicted && regression_line) {
        Real low = 0;
        Real high = 0;
        // With one explaining variable the fit is a straight line, so its smallest and largest
        // predicted values lie at the ends of the horizontal range. They are taken without
        // widening, to stay on the line.
        RUZU_MINMAX(false, n, false, series.predicted, nullptr, series.skip, low, high);
        // A falling line has its largest value at the left. With intercept 10, slope -2 and x from
        // 1 to 4 the predicted values run from 8 to 2: low = 2 and high = 8 are swapped, and the
        // line goes from (1, 8) to (4, 2).
        if (result.coefficients[1] < 0) std::swap(low, high);
        WorldPoint from = map_to_world(g, x_range.low, low, x_range, y_range);
        WorldPoint to = map_to_world(g, x_range.high, high, x_range, y_range);
        world_line(g, from.u, from.v, to.u, to.v);
    } else if (with_predicted) {
        // Each predicted value stands at the horizontal position of its observation, so the
        // vertical distance between the two markers shows the residual.
        for (int o = 1; o <= n; ++o) {
            if (series.skip[o] != 0) continue;
            draw_marker(
                g, map_to_world(g, series.horizontal[o], series.predicted[o], x_range, y_range),
                false);
        }
    }

    // The y_variable of a residual diagram is 0 and names no column, so the label is a fixed word.
    const std::string vertical_name = choice.residual ? "RESIDUAL" : names[choice.y_variable];
    const int label_x = viewport_grid_x(g, 0);
    graphics_text(label_x, viewport_grid_y(g, 1),
                  format_real(y_range.high, AXIS_LABEL_WIDTH, AXIS_LABEL_DECIMALS));
    graphics_text(label_x, pixel_y(g, round_half_away(Real((g.ya + g.yb) / 2))),
                  pad_left(vertical_name, AXIS_LABEL_WIDTH));
    graphics_text(label_x, viewport_grid_y(g, 17),
                  format_real(y_range.low, AXIS_LABEL_WIDTH, AXIS_LABEL_DECIMALS));
    // One string holds the low value, the name and the high value: 4 + 14 + 17 + 10 + 17 + 14 = 76
    // characters, as long as no field outgrows its width.
    graphics_text(label_x, viewport_grid_y(g, 18),
                  std::string(X_LABEL_INDENT, ' ') +
                      format_real(x_range.low, AXIS_LABEL_WIDTH, AXIS_LABEL_DECIMALS) +
                      std::string(X_LABEL_GAP, ' ') +
                      pad_left(names[choice.x_variable], AXIS_NAME_WIDTH) +
                      std::string(X_LABEL_GAP, ' ') +
                      format_real(x_range.high, AXIS_LABEL_WIDTH, AXIS_LABEL_DECIMALS));
}

void wait_key_and_close_graphics(const PlotGeometry& g)
{
    // A picture file is a figure: the plot viewport above the prompt's strip,
    // without the status lines and the prompt, which only the screen needs.
    const int prompt_y = viewport_grid_y(g, PROMPT_ROW);
    // The area ends one pixel above the prompt, so changing PROMPT_ROW also changes the height of
    // the picture.
    graphics_set_figure_area(0, 0, g.view_width, prompt_y - 1);
    graphics_set_empty_fill();
    graphics_bar(viewport_grid_x(g, 1), prompt_y, viewport_grid_x(g, PROMPT_LAST_COLUMN),
                 viewport_grid_y(g, GRID_ROWS) - g.top_offset);
    graphics_text(viewport_grid_x(g, 1), prompt_y, "PRESS ANY KEY TO RETURN TO TEXT MODE");
    // Keys typed while the diagram was being drawn are dropped, otherwise one of them would close
    // it at once.
    flush_type_ahead();
    graphics_show_and_wait_key();
    restore_text_mode();
    close_graphics();
}

void graphics_diagram_dialogue(const ReportOutput& out, const DataMatrix& data,
                               const ModelSpec& model, const LadResult& result, DiagramWork& work,
                               bool& use_cga_graphics)
{
    DiagramChoice choice = ask_diagram_choice(data);
    // The line needs exactly the model's own pair of variables: with one explaining variable,
    // used_variables[1] is that variable and used_variables[2] the dependent one. With any other
    // axes the predicted values are drawn as separate markers.
    const bool regression_line = choice.include_predicted && model.explaining_count == 1 &&
                                 choice.x_variable == model.used_variables[1] &&
                                 choice.y_variable == model.used_variables[2];
    // The series holds pointers and no copies, so this array and the columns in work must stay
    // unchanged until the drawing is done.
    std::uint8_t skip[OBSERVATION_SLOTS + 1];
    DiagramSeries series = prepare_diagram_series(choice, data, model, result, work, skip);
    if (!check_plotted_observations(series)) return;

    // The descriptor is handed over only for an open report of the file kind; in other cases -1
    // stands for no file. This comes before graphics starts, so the protection is in place before
    // there is a picture.
    const bool report_file = out.stream.open && out.stream.kind == ReportKind::File;
    graphics_protect_files(out.input_file_name.empty() ? std::string()
                                                       : system_path(out.input_file_name),
                           report_file ? out.stream.fd : -1);
    register_display_drivers();
    start_graphics(use_cga_graphics);
    draw_status_lines();
    PlotGeometry geometry = set_plot_viewport();
    draw_graphics_diagram(geometry, choice, regression_line, data.names, series, result);
    wait_key_and_close_graphics(geometry);

    // The console kept the text screen: it is shown again as it was.
    set_normal_colours();
    // Drops keys left over from the graphics screen, so that they do not answer the next question
    // in text mode.
    flush_type_ahead();
}

void show_high_resolution_help()
{
    write_help({
        "Draws high-resolution scatter diagrams on the screen. You must have a CGA",
        "(or compatible) graphics facility in your PC to utilize the graphics. The",
        "program will check it out for you, and thus avoid a crash if you don't have",
        "it.",
        "Notice that unlike the low-resolution diagrams the high-resolution diagrams",
        "cannot be written to a file, nor printed by TIRPALON.",
        "You will shortly be given the choice between drawing residuals and drawing",
        "customary scatter diagrams.",
    });
}

// Called from the question loop in start_graphics, which asks again after this text; it must
// therefore leave the answer untouched.
void show_graphics_driver_help()
{
    write_help({
        "You have to choose your graphics driver. If you choose Y, CGA hi-resolution",
        "graphics will be attempted. Depending on your facilities and configuration,",
        "this may succeed or fail. If you choose N, the program will attempt to",
        "autodetect your graphics facilities and will act accordingly. If it is",
        "possible, you should opt to the CGA graphics driver, since the program has",
        "been written on a CGA system.",
        "Notice, that depending on your graphics facilities and configuration,",
        "attempting unsuitable graphics may blank the screen. It may even cause a",
        "a crash, and you shall have re-boot your PC.",
    });
}
