// Character scatter diagrams: a grid of 17 x 55 characters with labelled
// axes, written into the report like any other text.

#include <cmath>
#include <limits>
#include <string>

#include "console/dialogue.h"
#include "data/data_input.h"
#include "diagrams/diagrams.h"
#include "files/files.h"
#include "report/number_format.h"
#include "support/exit_actions.h"

namespace {

constexpr char BLANK_CELL = ' ';
constexpr char ZERO_LINE_CELL = '-';
constexpr char PREDICTED_CELL = 'O';
constexpr char OBSERVATION_CELL = 'X';
constexpr char RESIDUAL_CELL = 'R';
// The labels line must end under the last cell: indent 4, label 14, gap 14, name 10, gap 14 and
// label 14 make 70, the same as a label of 14, the "!" and 55 cells. A change to one width needs a
// matching change in the others.
constexpr int LABEL_GAP = 14;
constexpr int LABEL_INDENT = 4;
// How far below the minimum spread, in units of the values' last place, a
// spread still counts as reaching it.
constexpr Real SPREAD_ROUNDING_ULPS = 16;

// Ends the program instead of returning, so callers may use the range after the check without a
// further test. It is reached when every observation is skipped.
[[noreturn]] void range_program_error(std::string_view module)
{
    write_line("PROGRAM ERROR IN MODULE " + std::string(module));
    write_line("Please record the details and contact the author");
    attention_signal();
    end_program(EXIT_STATUS_FAILURE);
}

// The range of one series over the plotted observations; false when none is plotted.
bool plotted_range(int n, const Real* values, const std::uint8_t* skip, Real& low, Real& high)
{
    low = -1;
    high = -1;
    // Observations are numbered from 1, so element 0 of values and skip is never read here. The
    // first plotted value seeds both ends, which keeps the -1 set above out of the result.
    int first = 1;
    while (first <= n && skip[first] != 0) ++first;
    if (first > n) return false;
    low = high = values[first];
    for (int j = first + 1; j <= n; ++j) {
        if (skip[j] != 0) continue;
        if (values[j] < low) low = values[j];
        if (values[j] > high) high = values[j];
    }
    return true;
}

// A cell number 1..cells; the clamp only matters for values whose scaling
// overflows, so that no write can leave the grid.
int grid_cell(Real value, const AxisRange& range, int cells)
{
    // Linear scale that puts range.low in cell 1 and range.high in the last cell: 5 in 0..10 over
    // 55 cells gives 1 + 54 * 5 / 10 = 28. The two ends must differ, or this divides by zero;
    // widen_flat_range sees to that for the diagram axes.
    Real t = 1 + (cells - 1) * (value - range.low) / (range.high - range.low);
    // Written as a negated comparison so that a NaN, which infinity divided by infinity gives,
    // also ends in cell 1. With t < 1 it would fall through to the rounding.
    if (!(t >= 1)) return 1;
    // Tested before rounding because lround has no defined result for a value too large for long.
    if (t > cells) return cells;
    return static_cast<int>(std::lround(t));
}

void put_cell(char* grid, int column, int row, char symbol)
{
    // Column and row count from 1, and row 1 is stored first although it is the bottom line of the
    // diagram. The rows lie end to end without terminators.
    grid[(row - 1) * DIAGRAM_COLUMNS + (column - 1)] = symbol;
}

void diagram_line(ReportOutput& out, std::string_view text)
{
    write_margin(out);
    report_write_checked(out, text);
    report_line_end_checked(out);
}

// Asks for a variable until one is found; "N" and "END" are refused here.
int ask_axis_variable(std::string_view prompt, const DataMatrix& data, void (*help_text)())
{
    for (;;) {
        bool help = false;
        int v = find_variable(prompt, data, help);
        // Help has to be tested first: find_variable returns 0 with it, and that would otherwise
        // be handed on as a variable number.
        if (help) {
            help_text();
            continue;
        }
        if (v == ANSWER_NO || v == ANSWER_END) {
            attention_signal();
            write_line(v == ANSWER_NO ? "VARIABLE N NOT FOUND" : "VARIABLE END NOT FOUND");
            continue;
        }
        return v;
    }
}

}  // namespace

void widen_flat_range(Real& low, Real& high)
{
    // Decimal values are not exact in binary: 0.35 - 0.30 comes out just below
    // 0.05. The shortfall is a few units in the last place of the values, so
    // the spread is compared with that much room.
    const Real magnitude = std::fmax(std::fmax(std::fabs(low), std::fabs(high)), MIN_AXIS_SPREAD);
    // For 0.30 and 0.35 the room is about 1.2e-15, far more than the rounding shortfall and far
    // less than a real difference such as that between 0.0499 and 0.05.
    const Real room = SPREAD_ROUNDING_ULPS * std::numeric_limits<Real>::epsilon() * magnitude;
    // A flat range is widened at any magnitude (the room can exceed 0.05 there).
    const Real spread = std::fabs(high - low);
    // At 1e17 the room is about 355 and the second comparison holds even for a spread of 0. The
    // first one then keeps a flat range from slipping through to the division in grid_cell.
    if (spread > 0 && spread >= MIN_AXIS_SPREAD - room) return;
    // Doubling a value near zero would leave the range too narrow, as 0.01 would give 0 to 0.02,
    // so low ends below 1 in magnitude get a fixed range instead.
    if (std::fabs(low) < 1) {
        low = -2;
        high = 2;
    } else if (low > 0) {
        // high is computed before low is cleared, since it depends on the old low. A flat 5
        // becomes 0 to 10, which puts the value in the middle of the axis.
        high = 2 * low;
        low = 0;
    } else {
        low = 2 * low;
        high = 0;
    }
}

// low and high are pure outputs; what they hold on entry is not used. The arrays are indexed from
// 1 to n, and second may be null when include_second is false.
void RUZU_MINMAX(bool widen, int n, bool include_second, const Real* first, const Real* second,
                 const std::uint8_t* skip, Real& low, Real& high)
{
    if (!plotted_range(n, first, skip, low, high)) range_program_error("RUZU_MINMAX");
    if (include_second) {
        // The range is already seeded from the first series, so the second can only extend it. The
        // same skip flags apply to both, and an extreme in a skipped observation has no effect.
        for (int j = 1; j <= n; ++j) {
            if (skip[j] != 0) continue;
            if (second[j] < low) low = second[j];
            if (second[j] > high) high = second[j];
        }
    }
    if (widen) widen_flat_range(low, high);
}

void RUZU_MINMAX_RESID(int n, const Real* residuals, const Real* observed, const std::uint8_t* skip,
                       Real& low, Real& high)
{
    if (!plotted_range(n, residuals, skip, low, high)) range_program_error("RUZU_MINMAX_RESID");
    widen_flat_range(low, high);
    Real observed_low = 0;
    Real observed_high = 0;
    // The observed range is widened as well, so constant observed values of 3 count as 0 to 6 and
    // give a half spread of 3 rather than 0.
    RUZU_MINMAX(true, n, false, observed, nullptr, skip, observed_low, observed_high);
    // The residual axis reaches at least half of the spread of the observed values.
    Real half_spread = (observed_high - observed_low) / 2;
    if (half_spread < low) low = half_spread;
    if (half_spread > high) high = half_spread;
    // The larger magnitude becomes both ends, so that zero falls exactly on the middle row where
    // the zero line is drawn. Residuals from -8 to 3 with a half spread of 5 give -8 to 8.
    Real reach = std::fmax(std::fabs(low), std::fabs(high));
    low = -reach;
    high = reach;
}

void diagram_ranges(const DiagramChoice& choice, const DiagramSeries& series, AxisRange& x,
                    AxisRange& y)
{
    const int n = series.observation_count;
    RUZU_MINMAX(true, n, false, series.horizontal, nullptr, series.skip, x.low, x.high);
    if (choice.residual) {
        RUZU_MINMAX_RESID(n, series.vertical, series.observed, series.skip, y.low, y.high);
    } else {
        RUZU_MINMAX(true, n, choice.include_predicted, series.vertical, series.predicted,
                    series.skip, y.low, y.high);
    }
}

int diagram_column(Real x, const AxisRange& range) { return grid_cell(x, range, DIAGRAM_COLUMNS); }

int diagram_row(Real y, const AxisRange& range) { return grid_cell(y, range, DIAGRAM_ROWS); }

DiagramChoice ask_diagram_choice(const DataMatrix& data)
{
    DiagramChoice choice;
    choice.residual =
        ask_yes_no_self_explanatory("SELECT: DRAW RESIDUALS (N = NORMAL DIAGRAM)", 'N');
    list_variable_names(data);
    choice.x_variable = ask_axis_variable("X-AXIS? ", data, show_x_axis_help);
    // With residuals the vertical axis is fixed, so y_variable is left unasked. The functions
    // below test residual before they use it and must go on doing so.
    if (choice.residual) return choice;
    for (;;) {
        int v = ask_axis_variable("Y-AXIS? ", data, show_y_axis_help);
        std::string name = upper_case_text(data.names[v]);
        // Only the vertical question is repeated after a duplicate; the horizontal choice stands.
        if (name != upper_case_text(data.names[choice.x_variable])) {
            choice.y_variable = v;
            break;
        }
        attention_signal();
        write_line("DUPLICATE NAME " + name);
    }
    // A true result means that help was wanted, so the text is shown and the question put again.
    // The answer itself arrives through the last argument.
    while (ask_yes_no("INCLUDE PREDICTED VALUES", 'N', choice.include_predicted)) {
        show_predicted_help();
    }
    return choice;
}

DiagramSeries prepare_diagram_series(const DiagramChoice& choice, const DataMatrix& data,
                                     const ModelSpec& model, const LadResult& result,
                                     DiagramWork& work, std::uint8_t* skip)
{
    const Real* x_column = data_column(data, choice.x_variable);
    for (int o = 1; o <= OBSERVATION_SLOTS; ++o) work.x[o] = x_column[o];
    if (!choice.residual) {
        const Real* y_column = data_column(data, choice.y_variable);
        for (int o = 1; o <= OBSERVATION_SLOTS; ++o) work.y[o] = y_column[o];
    }
    // An axis variable outside the model may have no value in an observation
    // that is complete for the model: such an observation is left out of the
    // diagram and of its ranges, as an incomplete one is.
    const int n = data.observation_count;
    // Slot 0 is no observation; it is marked as skipped so that the whole array has defined
    // values.
    skip[0] = 1;
    for (int o = 1; o <= OBSERVATION_SLOTS; ++o) {
        // The test against n comes first and cuts the expression short, so the missing-value
        // checks are not made for slots beyond the data. Those slots are simply marked as skipped.
        bool left_out = o > n || model.incomplete[o] != 0 ||
                        data_missing(data, choice.x_variable, o) ||
                        (!choice.residual && data_missing(data, choice.y_variable, o));
        skip[o] = left_out ? 1 : 0;
    }
    // The series only points into work, result, data and skip, so all four must outlive it and
    // stay unchanged while it is in use.
    DiagramSeries series;
    series.observation_count = n;
    series.horizontal = work.x;
    series.vertical = choice.residual ? result.residuals : work.y;
    series.predicted = result.predicted;
    // The dependent variable stands right after the explaining ones in used_variables. Its values
    // are needed only to scale the residual axis.
    series.observed = data_column(data, model.used_variables[model.explaining_count + 1]);
    series.skip = skip;
    return series;
}

// Has to be called before write_character_diagram: with nothing to plot, the range functions there
// end the whole program, whereas this check lets the session go on.
bool check_plotted_observations(const DiagramSeries& series)
{
    for (int o = 1; o <= series.observation_count; ++o) {
        if (series.skip[o] == 0) return true;
    }
    attention_signal();
    write_line("NO OBSERVATION WITH VALUES OF THE CHOSEN VARIABLES");
    return false;
}

// Computes the ranges, fills the grid and then writes it out row by row. The caller supplies grid
// with room for DIAGRAM_ROWS * DIAGRAM_COLUMNS characters; its old contents are overwritten.
void write_character_diagram(ReportOutput& out, char* grid, std::string_view header_comment,
                             const DiagramChoice& choice, const std::string* names,
                             const DiagramSeries& series)
{
    AxisRange x_range;
    AxisRange y_range;
    diagram_ranges(choice, series, x_range, y_range);

    const bool with_predicted = choice.include_predicted && !choice.residual;
    for (int cell = 0; cell < DIAGRAM_ROWS * DIAGRAM_COLUMNS; ++cell) grid[cell] = BLANK_CELL;
    if (choice.residual) {
        // Drawn before the residuals, so that a residual of zero replaces the dash in its cell.
        for (int c = 1; c <= DIAGRAM_COLUMNS; ++c)
            put_cell(grid, c, DIAGRAM_ZERO_ROW, ZERO_LINE_CELL);
    }
    const int n = series.observation_count;
    if (with_predicted) {
        for (int o = 1; o <= n; ++o) {
            if (series.skip[o] != 0) continue;
            put_cell(grid, diagram_column(series.horizontal[o], x_range),
                     diagram_row(series.predicted[o], y_range), PREDICTED_CELL);
        }
    }
    // Observations come last, so that one hides a predicted value in its cell.
    const char symbol = choice.residual ? RESIDUAL_CELL : OBSERVATION_CELL;
    for (int o = 1; o <= n; ++o) {
        if (series.skip[o] != 0) continue;
        put_cell(grid, diagram_column(series.horizontal[o], x_range),
                 diagram_row(series.vertical[o], y_range), symbol);
    }

    if (out.to_file) write_page_header(out, header_comment, out.date_time_text);
    std::string title = std::string("SCATTER DIAGRAM (") + symbol + ") ";
    if (with_predicted) title += "WITH VALUES (O) PREDICTED BY THE MODEL";
    diagram_line(out, title);

    const std::string vertical_name = choice.residual ? "RESIDUAL" : names[choice.y_variable];
    // Goes from the top row down because row 1 belongs to the low end of the vertical axis. Just
    // three rows carry a label: the high end, the name at the middle and the low end.
    for (int r = DIAGRAM_ROWS; r >= 1; --r) {
        std::string line;
        if (r == DIAGRAM_ROWS)
            line = format_real(y_range.high, AXIS_LABEL_WIDTH, AXIS_LABEL_DECIMALS);
        else if (r == DIAGRAM_ZERO_ROW)
            line = pad_left(vertical_name, AXIS_LABEL_WIDTH);
        else if (r == 1)
            line = format_real(y_range.low, AXIS_LABEL_WIDTH, AXIS_LABEL_DECIMALS);
        else
            line = std::string(AXIS_LABEL_WIDTH, ' ');
        line += '!';
        // The length must be given, since a grid row has no terminator and the next row follows
        // directly.
        line.append(grid + (r - 1) * DIAGRAM_COLUMNS, DIAGRAM_COLUMNS);
        diagram_line(out, line);
    }
    diagram_line(out, std::string(AXIS_LABEL_WIDTH, ' ') + "+" + std::string(DIAGRAM_COLUMNS, '-'));
    diagram_line(out, std::string(LABEL_INDENT, ' ') +
                          format_real(x_range.low, AXIS_LABEL_WIDTH, AXIS_LABEL_DECIMALS) +
                          std::string(LABEL_GAP, ' ') +
                          pad_left(names[choice.x_variable], AXIS_NAME_WIDTH) +
                          std::string(LABEL_GAP, ' ') +
                          format_real(x_range.high, AXIS_LABEL_WIDTH, AXIS_LABEL_DECIMALS));
    report_written_notice(out, choice.residual ? "SCATTER DIAGRAM FOR RESIDUALS"
                                               : "NORMAL SCATTER DIAGRAM");
}

void character_diagram_dialogue(ReportOutput& out, const DataMatrix& data, const ModelSpec& model,
                                const LadResult& result, DiagramWork& work)
{
    DiagramChoice choice = ask_diagram_choice(data);
    // Lives in this frame because the series keeps a pointer to it until the diagram is written.
    std::uint8_t skip[OBSERVATION_SLOTS + 1];
    DiagramSeries series = prepare_diagram_series(choice, data, model, result, work, skip);
    if (!check_plotted_observations(series)) return;
    write_character_diagram(out, work.grid, data.header_comment, choice, data.names, series);
}

void show_low_resolution_help()
{
    write_help({
        "Draws low-resolution scatter diagrams on the output device (screen or file).",
        "The low-resolution diagrams are written rather than drawn with the ascii",
        "character set. Thus the low-resolution diagrams can be treated (e.g. edited or",
        "printed) like any other ascii text.",
        "Notice that if the output device is a file, the scatter diagram will not be",
        "echoed on the screen.",
        "You will shortly be given the choice between drawing residuals and drawing",
        "normal scatter diagrams.",
    });
}

void show_x_axis_help()
{
    write_help({
        "Give the name of the variable for the horizontal axis. (Usually an explaining",
        "variable.)",
    });
}

void show_y_axis_help()
{
    write_help({
        "Give the name of the variable for the vertical axis. (Usually the dependent",
        "variable.)",
    });
}

void show_predicted_help()
{
    write_help({
        "The observations are denoted by x in the scatter diagram. If predicted values",
        "values are included, they will be denoted by o in the scatter diagram.",
    });
}
