// The residual listing: observation by observation, then the sums.

#include <cmath>
#include <string>

#include "console/dialogue.h"
#include "report/number_format.h"
#include "reports/report_lines.h"
#include "reports/reports.h"

namespace {

// Six columns fit the heading "OBS NR" exactly, and the same width pads the observation numbers
// below it, so heading and numbers end in the same column.
constexpr int OBSERVATION_NUMBER_WIDTH = 6;

// A summary line; a value other than zero that would show only zeros is in
// exponent form, as in the lines above it.
void write_summary_line(ReportOutput& out, const char* label, Real value, int width, int decimals)
{
    // The value is formatted twice: with equal texts the fixed form is readable and
    // write_labelled_real can write the line; with different texts the exponent form was chosen,
    // and the line is put together here with the same label width.
    const std::string text = format_real_readable(value, width, decimals);
    if (text == format_real(value, width, decimals)) {
        write_labelled_real(out, label, value, SUMMARY_LABEL_WIDTH, width, decimals);
    } else {
        guarded_line(out, pad_right(label, SUMMARY_LABEL_WIDTH) + "= " + text);
    }
}

}  // namespace

void write_residual_listing(ReportOutput& out, const DataMatrix& data, const ModelSpec& model,
                            const LadResult& result, int width, int decimals)
{
    const int k = model.explaining_count;
    // The explaining variables stand in used_variables[1] to [k] and the dependent one follows
    // them: with k = 3 it is used_variables[4].
    const int dependent = model.used_variables[k + 1];
    if (out.to_file) write_page_header(out, data.header_comment, out.date_time_text);

    std::string heads = pad_left("OBS NR", OBSERVATION_NUMBER_WIDTH);
    // A heading is one column wider than a value, because a blank goes before each field in the
    // rows.
    for (const char* head : {"OBSERVED", "PREDICTED", "RESIDUAL", "RESID PROS"})
        heads += pad_left(head, width + 1);
    checked_line(out, heads);

    int line_counter = 0;
    for (int i = 1; i <= data.observation_count; ++i) {
        std::string line = integer_field(i, OBSERVATION_NUMBER_WIDTH);
        // An incomplete observation keeps its row and number, so the numbering follows the data;
        // its predicted value and residual are not read.
        if (model.incomplete[i]) {
            for (int column = 0; column < 4; ++column) line += " " + pad_left("missing", width);
        } else {
            // A value other than zero that would show only zeros is shown in
            // exponent form, so that the listing reads in any units.
            Real y = data_value(data, dependent, i);
            line += " " + format_real_readable(y, width, decimals);
            line += " " + format_real_readable(result.predicted[i], width, decimals);
            line += " " + format_real_readable(result.residuals[i], width, decimals);
            // The last column is the residual in per cent of the observed value: y = 4 and a
            // residual of 0.5 give 12.5. An observed value no larger in size than relative_floor
            // is not divided by, and the field shows "overflow".
            if (std::fabs(y) > result.relative_floor) {
                line += " " + format_real_readable(100 * result.residuals[i] / y, width, decimals);
            } else {
                line += " " + pad_left("overflow", width);
            }
        }
        write_counted_line(out, line, line_counter);
    }

    write_summary_line(out, "SUM OF ABSOLUTE RESIDUALS", result.sum_abs_residuals, width, decimals);
    // The divisor is the number of complete observations, not of rows: 5 rows with 2 incomplete
    // and a sum of 6 give 2. With no complete observation the division is skipped and
    // UNDEFINED_REAL goes on to the formatting.
    Real mean =
        model.complete_count > 0 ? result.sum_abs_residuals / model.complete_count : UNDEFINED_REAL;
    write_summary_line(out, "MEAN OF ABSOLUTE RESIDUALS", mean, width, decimals);
    const char* relative = "MEAN OF RELATIVE ABSOLUTE RESIDUALS";
    if (result.relative_available) {
        write_summary_line(out, relative, result.mean_abs_relative, width, decimals);
    } else {
        // The equals sign stands one column further right here.
        guarded_line(out,
                     pad_right(relative, SUMMARY_LABEL_WIDTH) + " = " + pad_left(NO_VALUE, width));
    }
}

void show_residuals_help()
{
    write_help({
        "Writes the observed value, the predicted value, and the residual for the",
        "dependent variable, observation by observation. They are written to the output",
        "device (screen or file). Notice that if the output device is a file, the",
        "results will not be echoed on the screen.",
        "When other fits reach the same least sum of absolute residuals, the results",
        "end with \"LAD SOLUTION NOT UNIQUE\" and, for each estimate, the smallest and",
        "the largest value it takes over all these best fits; every value in between",
        "is the estimate of some best fit. The estimates reported are those of one of",
        "them. An estimate of collinear variables can take any value (INFINITY).",
    });
}
