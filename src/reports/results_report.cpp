// The results of a regression: the estimates with their inference, the
// summary figures and the inaccuracy of the LP solution.

#include <limits>
#include <string>

#include "console/dialogue.h"
#include "lad/lad.h"
#include "platform/console.h"
#include "report/number_format.h"
#include "reports/report_lines.h"
#include "reports/reports.h"

namespace {

constexpr int WARNING_COLOUR = 4;  // red

// The three inference fields of one table row.
std::string inference_fields(bool available, Real std_error, Real t, Real prob, int width,
                             int decimals)
{
    // Three fields, a blank before each, come back in both branches, so the row keeps its columns
    // under the headings whether or not the inference was computed. The numbers are not looked at
    // when available is false.
    std::string text;
    if (!available) {
        for (int i = 0; i < 3; ++i) text += " " + pad_left(NO_VALUE, width);
        return text;
    }
    // A small estimate, error or t-value stays readable; a probability is
    // shown as it is (0.0000 when it is below 0.00005).
    for (Real value : {std_error, t}) text += " " + format_real_readable(value, width, decimals);
    text += " " + format_real(prob, width, decimals);
    return text;
}

const std::string& variable_name(const DataMatrix& data, int variable)
{
    return data.names[variable];
}

}  // namespace

void write_results_report(ReportOutput& out, const DataMatrix& data, const ModelSpec& model,
                          const LadResult& result, int width, int decimals)
{
    // Indexes start at 1: used_variables[1] to [k] are the explaining variables, matching the
    // result arrays, and used_variables[k + 1] is the dependent one.
    const int k = model.explaining_count;
    if (out.to_file) write_page_header(out, data.header_comment, out.date_time_text);

    checked_line(out, "LAD REGRESSION ANALYSIS ESTIMATION RESULTS");
    std::string heads = pad_left("VARIABLE", width);
    for (const char* head : {"COEFF", "STD.ERR", "t-VALUE", "Prob>|t|"})
        heads += pad_left(head, width + 1);
    checked_line(out, heads);

    // The intercept has its own members in the result, outside the arrays, so its row is written
    // before the loop.
    checked_line(out,
                 pad_left("INTERCEPT", width) + " " +
                     format_real_readable(result.intercept, width, decimals) +
                     inference_fields(result.std_errors_available, result.intercept_std_error,
                                      result.intercept_t, result.intercept_prob, width, decimals));
    for (int i = 1; i <= k; ++i) {
        checked_line(out, pad_left(variable_name(data, model.used_variables[i]), width) + " " +
                              format_real_readable(result.coefficients[i], width, decimals) +
                              inference_fields(result.std_errors_available, result.std_errors[i],
                                               result.t_values[i], result.probabilities[i], width,
                                               decimals));
    }

    checked_line(out, "DEPENDENT VARIABLE");
    checked_line(out, pad_left(variable_name(data, model.used_variables[k + 1]), width));
    write_labelled_integer(out, "NUMBER OF EXPLAINING VARIABLES", k, SUMMARY_LABEL_WIDTH, width);
    // This is the count of observations with no missing value among the used variables, which can
    // be less than the number of rows in the data.
    write_labelled_integer(out, "NUMBER OF OBSERVATIONS", model.complete_count, SUMMARY_LABEL_WIDTH,
                           width);

    const char* determination = "LAD COEFFICIENT OF DETERMINATION";
    // The determination has a flag of its own, apart from std_errors_available, so one of the two
    // summary figures can be shown while the other is NO_VALUE.
    if (result.determination_available) {
        write_labelled_real(out, determination, result.determination, SUMMARY_LABEL_WIDTH, width,
                            decimals);
    } else {
        guarded_line(out, pad_right(determination, SUMMARY_LABEL_WIDTH) + "= " +
                              pad_left(NO_VALUE, width));
    }
    const char* scale = "STANDARD ERROR OF RESIDUALS";
    if (result.std_errors_available) {
        // Equal texts mean that the fixed form is readable; otherwise the exponent form has been
        // chosen and is written as text, since write_labelled_real is given the number and not the
        // text.
        const std::string value = format_real_readable(result.residual_scale, width, decimals);
        if (value == format_real(result.residual_scale, width, decimals)) {
            write_labelled_real(out, scale, result.residual_scale, SUMMARY_LABEL_WIDTH, width,
                                decimals);
        } else {
            guarded_line(out, pad_right(scale, SUMMARY_LABEL_WIDTH) + "= " + value);
        }
    } else {
        guarded_line(out, pad_right(scale, SUMMARY_LABEL_WIDTH) + "= " + pad_left(NO_VALUE, width));
    }
    write_inaccuracy_line(out, result.lp_inaccuracy, result.lp_solution_size, width);
    // Called without a test, because it returns at once when the fit is unique.
    write_fit_ranges(out, data, model, result, width, decimals);
}

void write_inaccuracy_line(ReportOutput& out, Real lp_inaccuracy, Real solution_size, int width)
{
    // The line is written in pieces so that the warning can follow the figure on the same line;
    // both ways out of the function have to end it.
    write_margin(out);
    report_write_checked(out, pad_right("INACCURACY OF THE LP SOLUTION", SUMMARY_LABEL_WIDTH) +
                                  "= " + exponent_notation(lp_inaccuracy, width));
    // The distance is judged against the size of the basic solution.
    if (!lp_solution_inaccurate(lp_inaccuracy, solution_size)) {
        report_line_end_checked(out);
        return;
    }
    // The colour is changed for the warning alone. Without set_normal_colours at the end, later
    // console text would keep the warning's colour.
    con_set_text_colour(WARNING_COLOUR, true);
    report_write_checked(out, "  WARNING!");
    report_line_end_checked(out);
    set_normal_colours();
}

namespace {

// One end of a range: the number, or an infinity where the data leave the
// estimate free (collinear variables).
std::string range_end(Real value, int width, int decimals)
{
    // The infinities are picked out before formatting and get a word padded to the same width as a
    // number. Equality is exact here: a very large finite end is still written as a number.
    if (value == std::numeric_limits<Real>::infinity()) return pad_left("INFINITY", width);
    if (value == -std::numeric_limits<Real>::infinity()) return pad_left("-INFINITY", width);
    return format_real_readable(value, width, decimals);
}

}  // namespace

void write_fit_ranges(ReportOutput& out, const DataMatrix& data, const ModelSpec& model,
                      const LadResult& result, int width, int decimals)
{
    if (result.fit_unique) return;
    const int k = model.explaining_count;
    checked_line(out,
                 "LAD SOLUTION NOT UNIQUE: EACH ESTIMATE HAS ANY VALUE IN ITS RANGE IN A BEST FIT");
    // Index 0 of the ranges is the intercept and 1 to k are the coefficients, while used_variables
    // has its first explaining variable at 1. With k = 2 three lines follow the heading.
    for (int i = 0; i <= k; ++i) {
        const std::string name =
            i == 0 ? std::string("INTERCEPT") : variable_name(data, model.used_variables[i]);
        checked_line(out, pad_left(name, width) + " " +
                              range_end(result.range_low[i], width, decimals) + " TO " +
                              range_end(result.range_high[i], width, decimals));
    }
}
