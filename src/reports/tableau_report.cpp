// The display of an LP tableau: the column names, the objective, every
// constraint row, the criteria and the basis with its values.

#include <string>

#include "report/number_format.h"
#include "reports/reports.h"

namespace {

constexpr int DISPLAY_WIDTH = 12;
constexpr int DISPLAY_DECIMALS = 3;
constexpr int LINE_COUNTER_FORCING_PAUSE = 1000;

// An item: a blank, then the field.
std::string item_of(const std::string& field)
{
    std::string item(1, ' ');
    item += field;
    return item;
}

std::string number_item(Real x)
{
    // An item is 13 columns, a blank and 12 for the number. 123456789.5 with 3 decimals is
    // 123456789.500, 13 characters, so it is replaced by ********.*** and the columns after it
    // stay in place.
    return item_of(stars_if_too_wide(fixed_notation(x, DISPLAY_WIDTH, DISPLAY_DECIMALS),
                                     DISPLAY_WIDTH, DISPLAY_DECIMALS));
}

std::string name_item(const std::string& name)
{
    return item_of(right_justify_or_stars(name, DISPLAY_WIDTH));
}

void write_number_row(ReportOutput& out, const Real* values, int count, int& counter)
{
    write_margin(out);
    // The values are read from index 1 to count; values[0] is not shown.
    for (int j = 1; j <= count; ++j) write_row_item(out, j, number_item(values[j]), counter);
    end_row(out, count, out.to_file, counter);
}

}  // namespace

void display_tableau(const LpTableau& t, int tableau_number, ReportOutput& out)
{
    int counter = 0;
    // A file gets the page header, the screen an empty line. A tableau with no page comment passes
    // an empty string in its place.
    if (out.to_file) {
        write_page_header(out, t.page_comment != nullptr ? *t.page_comment : std::string(),
                          out.date_time_text);
    } else {
        write_counted_line(out, "", counter);
    }

    const int columns = t.column_count;
    write_counted_line(out, "SIMPLEX-TABLEAU " + std::to_string(tableau_number), counter);
    write_margin(out);
    for (int j = 1; j <= columns; ++j)
        write_row_item(out, j, name_item(t.column_names[j]), counter);
    end_row(out, columns, out.to_file, counter);

    write_report_text(out, "COEFFICIENTS: ");
    report_write_checked(out, "OBJECTIVE MIN");
    write_counted_line(out, "", counter);
    write_margin(out);
    for (int j = 1; j <= columns; ++j) {
        Real c = t.objective[j];
        // The stored objective has the opposite sign of the one shown: a stored -1 appears as
        // 1.000. Zero is handled apart, because negating it gives a negative zero that could print
        // with a minus sign.
        write_row_item(out, j, number_item(c == 0 ? 0.0 : -c), counter);
    }
    end_row(out, columns, out.to_file, counter);

    for (int r = 1; r <= t.row_count; ++r) {
        write_counted_line(out, "CONSTRAINT " + t.row_names[r], counter);
        write_number_row(out, t.rows[r], columns, counter);
    }

    write_report_text(out, "SIMPLEX CRITERIA: ");
    report_write_checked(out, "OBJECTIVE " + t.level_names[1]);
    write_counted_line(out, "", counter);
    write_number_row(out, t.criteria, columns, counter);

    write_counted_line(out, "VARIABLES IN BASIS", counter);
    write_margin(out);
    for (int r = 1; r <= t.row_count; ++r) {
        // basis[r] is the number of the column that is basic in row r. The values below are taken
        // from rhs in the same order of rows, so a value stands under its name.
        write_row_item(out, r, name_item(t.column_names[t.basis[r]]), counter);
    }
    end_row(out, t.row_count, out.to_file, counter);
    for (int r = 1; r <= t.row_count; ++r) write_row_item(out, r, number_item(t.rhs[r]), counter);
    end_row(out, t.row_count, out.to_file, counter);

    // Ends the last line and, the counter being beyond a page, pauses.
    counter = LINE_COUNTER_FORCING_PAUSE;
    end_row(out, 1, out.to_file, counter);
}
