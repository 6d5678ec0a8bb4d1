#pragma once
// Scatter diagrams after a regression.

#include <cstdint>
#include <string>
#include <string_view>

#include "data/data_matrix.h"
#include "lad/lad_types.h"
#include "report/report_writer.h"

constexpr int DIAGRAM_GRID_ROWS = 17;
constexpr int DIAGRAM_GRID_COLUMNS = 55;

// The diagrams' work areas.
struct DiagramWork {
    Real* x = nullptr;     // [1..OBSERVATION_SLOTS] the horizontal variable's column
    Real* y = nullptr;     // [1..OBSERVATION_SLOTS] the vertical variable's column
    char* grid = nullptr;  // DIAGRAM_GRID_ROWS x DIAGRAM_GRID_COLUMNS
};
// The diagrams' work areas, step by step in the start-up order
// (support/work_area.h); the release is safe after a partial reservation.
bool reserve_diagram_step(int step, DiagramWork& work);
void release_diagram_step(int step, DiagramWork& work);
std::size_t diagram_step_bytes(int step);

void character_diagram_dialogue(ReportOutput& out, const DataMatrix& data, const ModelSpec& model,
                                const LadResult& result, DiagramWork& work);
// Returns normally after the diagram (or after a failed graphics start that does not end the
// program). A picture file never replaces the input file or the open report file of `out`.
void graphics_diagram_dialogue(const ReportOutput& out, const DataMatrix& data,
                               const ModelSpec& model, const LadResult& result, DiagramWork& work,
                               bool& use_cga_graphics);
void show_low_resolution_help();
void show_high_resolution_help();

// ---- the parts of the diagrams -----------------------------------------------------

constexpr int DIAGRAM_ROWS = DIAGRAM_GRID_ROWS;        // row 1 at the bottom
constexpr int DIAGRAM_COLUMNS = DIAGRAM_GRID_COLUMNS;  // column 1 at the left
constexpr int DIAGRAM_ZERO_ROW = (DIAGRAM_ROWS + 1) / 2;
constexpr int AXIS_LABEL_WIDTH = 14;
constexpr int AXIS_LABEL_DECIMALS = 3;
constexpr int AXIS_NAME_WIDTH = 10;
constexpr Real MIN_AXIS_SPREAD = 0.05;

// What the diagram dialogue chose.
struct DiagramChoice {
    bool residual = false;
    int x_variable = 0;
    int y_variable = 0;  // 0 in a residual diagram
    bool include_predicted = false;
};

// The series of one diagram, each [1..N]; an observation whose skip flag is set is not plotted.
struct DiagramSeries {
    int observation_count = 0;
    const Real* horizontal = nullptr;
    const Real* vertical = nullptr;  // the residuals in a residual diagram
    const Real* predicted = nullptr;
    const Real* observed = nullptr;  // the dependent variable
    const std::uint8_t* skip = nullptr;
};

struct AxisRange {
    Real low = 0;
    Real high = 0;
};

// Ranges. Both end the program with a program-error message when no observation is plotted.
void widen_flat_range(Real& low, Real& high);
void RUZU_MINMAX(bool widen, int n, bool include_second, const Real* first, const Real* second,
                 const std::uint8_t* skip, Real& low, Real& high);
void RUZU_MINMAX_RESID(int n, const Real* residuals, const Real* observed, const std::uint8_t* skip,
                       Real& low, Real& high);
// The horizontal and vertical ranges of a diagram, the same for both kinds of picture.
void diagram_ranges(const DiagramChoice& choice, const DiagramSeries& series, AxisRange& x,
                    AxisRange& y);

// The grid cell (column 1..DIAGRAM_COLUMNS, row 1..DIAGRAM_ROWS) of a value in its range;
// values outside the range are held at the border.
int diagram_column(Real x, const AxisRange& range);
int diagram_row(Real y, const AxisRange& range);

// The questions of both dialogues: the kind of diagram, the axes and the predicted values.
DiagramChoice ask_diagram_choice(const DataMatrix& data);
// Copies the chosen columns into work.x / y, and builds the skip flags
// (length OBSERVATION_SLOTS + 1): the model's incomplete observations and those with
// no value in a plotted variable. Returns the series of the diagram.
DiagramSeries prepare_diagram_series(const DiagramChoice& choice, const DataMatrix& data,
                                     const ModelSpec& model, const LadResult& result,
                                     DiagramWork& work, std::uint8_t* skip);
// Whether any observation is plotted; when none is, the user is told so.
bool check_plotted_observations(const DiagramSeries& series);

// Fills work's grid and writes the diagram to the report.
void write_character_diagram(ReportOutput& out, char* grid, std::string_view header_comment,
                             const DiagramChoice& choice, const std::string* names,
                             const DiagramSeries& series);

void show_x_axis_help();
void show_y_axis_help();
void show_predicted_help();

// ---- graphics diagrams ----------------------------------------------------------------

void show_graphics_driver_help();
