#include <string>

#include "report/number_format.h"
#include "reports/reports.h"

// The whole data set, observation by observation, in rows of items: the names
// row first, then for every observation its number on a line of its own and
// its values.
void list_observations(ReportOutput& out, const DataMatrix& data, int width, int decimals)
{
    int line_counter = 0;
    if (out.to_file) {
        write_page_header(out, data.header_comment, out.date_time_text);
    } else {
        write_counted_line(out, "", line_counter);
    }

    write_margin(out);
    for (int v = 1; v <= data.variable_count; ++v) {
        write_row_item(out, v, " " + right_justify_or_stars(data.names[v], width), line_counter);
    }
    end_row(out, data.variable_count, true, line_counter);

    for (int o = 1; o <= data.observation_count; ++o) {
        write_counted_line(out, "OBSERVATION " + std::to_string(o), line_counter);
        write_margin(out);
        for (int v = 1; v <= data.variable_count; ++v) {
            std::string value =
                data_missing(data, v, o)
                    ? pad_left("missing", width)
                    : stars_if_too_wide(fixed_notation(data_value(data, v, o), width, decimals),
                                        width, decimals);
            write_row_item(out, v, " " + value, line_counter);
        }
        end_row(out, data.variable_count, true, line_counter);
    }
}
