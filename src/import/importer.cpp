/*
 * Makes the text of a data file from CSV text. import_csv has the table read, checks that the
 * records have equal field counts, picks rows and then columns, gives the columns names, and
 * formats each row as plain decimals packed into continued lines. The steps pass on pointers into
 * one table and column numbers that count from 1. Each step that can fail sets the error and
 * returns false, which ends the import; the report collects what was kept and left out.
 */
#include "import/importer.h"

#include <cmath>

namespace {

// This limit and the next are also written out as digits in the messages of choose_rows and
// choose_columns, which have to change along with them.
constexpr int MAX_ROWS = 80;
constexpr int MAX_COLUMNS = 20;

// What the fields of one column hold over the chosen rows.
struct ColumnSurvey {
    // True once a field is neither text nor missing, infinities included. Look at text_row first:
    // the survey stops at a text field, so later numbers go unseen.
    bool has_number = false;
    int text_row = -1;  // the first row (index into the rows) whose field is text, or -1
};

// What the messages need to name a spot. It holds references, so it must not outlive the options
// and the table.
struct Place {
    const ImportOptions& options;
    const CsvTable& table;
};

std::string quoted(std::string_view text) { return "\"" + shown_text(text) + "\""; }

// Columns count from 1 and fields from 0, hence the - 1 here and below. It reads the header
// record, so an empty table must have been refused before.
std::string column_place(const Place& p, int column)
{
    return "column " + std::to_string(column) + " " +
           quoted(p.table.records.front().fields[column - 1]);
}

std::string field_place(const Place& p, const CsvRecord& record, int column)
{
    return p.options.source_name + ", line " + std::to_string(record.line) + ", " +
           column_place(p, column);
}

// The text cut to at most `limit` characters (UTF-8 sequences kept whole).
std::string cut_characters(const std::string& text, std::size_t limit)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls on
        // the first byte of the character past the limit. With limit 2, "aéb" (four bytes) is cut
        // at byte 3, which leaves "aé" whole.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (++count > limit) return text.substr(0, i);
    }
    return text;
}

std::string comment_line(const std::string& text)
{
    return cut_characters(text, DATA_LINE_LIMIT) + "\n";
}

// A power of ten that brings the value within reach, for the hint to rescale.
std::string rescale_hint(double value)
{
    // log10 of 0 is minus infinity, which has no int value, so 0 is kept out. 2.5E50 gives 50 and
    // "divide it by 1E50"; 3E-130 gives floor(-129.5) = -130 and "multiply it by 1E130".
    int magnitude = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(value))));
    if (magnitude >= 0) return "divide it by 1E" + std::to_string(magnitude);
    return "multiply it by 1E" + std::to_string(-magnitude);
}

// Looks at the chosen rows only, so text in a row outside --rows does not count against a column.
ColumnSurvey survey_column(const std::vector<const CsvRecord*>& rows, int column,
                           bool decimal_comma)
{
    ColumnSurvey survey;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        double value = 0;
        FieldKind kind = classify_field(rows[r]->fields[column - 1], decimal_comma, value);
        if (kind == FieldKind::Text) {
            survey.text_row = static_cast<int>(r);
            return survey;
        }
        survey.has_number = survey.has_number || kind != FieldKind::Missing;
    }
    return survey;
}

bool check_shape(const Place& p, std::string& error)
{
    if (p.table.records.empty()) {
        error = p.options.source_name + ": the file is empty (no header row)";
        return false;
    }
    const std::size_t columns = p.table.records.front().fields.size();
    // Equal field counts are what lets later code use fields[column - 1] on a record without a
    // check.
    for (const CsvRecord& record : p.table.records) {
        if (record.fields.size() != columns) {
            error = p.options.source_name + ", line " + std::to_string(record.line) + ": " +
                    std::to_string(record.fields.size()) + " fields, but the header row has " +
                    std::to_string(columns);
            return false;
        }
    }
    return true;
}

bool choose_rows(const Place& p, std::vector<const CsvRecord*>& rows, std::string& error)
{
    // Record 0 is the header, so data row r is records[r], and 81 records hold 80 rows of data.
    const int available = static_cast<int>(p.table.records.size()) - 1;
    int first = 1, last = available;
    if (p.options.first_row > 0) {
        first = p.options.first_row;
        last = p.options.last_row;
        if (first > last || last > available) {
            error = p.options.source_name + ": rows " + std::to_string(first) + "-" +
                    std::to_string(last) + " were chosen, but the file has " +
                    std::to_string(available) + " rows of data";
            return false;
        }
    }
    if (available == 0) {
        error = p.options.source_name + ": no rows of data after the header row";
        return false;
    }
    if (last - first + 1 > MAX_ROWS) {
        error = p.options.source_name + ": " + std::to_string(last - first + 1) +
                " rows of data, but a data file holds at most 80; choose them with --rows (e.g. "
                "--rows=1-80)";
        return false;
    }
    // These pointers go into the table, whose records must not be added to or moved while rows is
    // in use.
    for (int r = first; r <= last; ++r) rows.push_back(&p.table.records[r]);
    return true;
}

// A column named by --columns: its header exactly, else its number.
int named_column(const Place& p, const std::string& wanted)
{
    const std::vector<std::string>& headers = p.table.records.front().fields;
    for (std::size_t c = 0; c < headers.size(); ++c) {
        // Headers come before numbers: if column 5 has the header "2", then 2 picks column 5.
        // Among equal headers the first is taken.
        if (headers[c] == wanted) return static_cast<int>(c) + 1;
    }
    if (wanted.empty() || wanted.size() > 6 ||
        wanted.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    int number = 0;
    for (char d : wanted) number = number * 10 + (d - '0');
    return number >= 1 && number <= static_cast<int>(headers.size()) ? number : 0;
}

bool chosen_columns(const Place& p, const std::vector<const CsvRecord*>& rows, bool decimal_comma,
                    std::vector<int>& kept, std::string& error)
{
    for (const std::string& wanted : p.options.columns) {
        int column = named_column(p, wanted);
        if (column == 0) {
            error = p.options.source_name + ": no column " + quoted(wanted) +
                    " (name it by its header as written, or by its number)";
            return false;
        }
        // A column can be named once by header and once by number, so the resolved numbers are
        // compared, not the words.
        for (int k : kept) {
            if (k == column) {
                error = p.options.source_name + ": " + column_place(p, column) + " is chosen twice";
                return false;
            }
        }
        ColumnSurvey survey = survey_column(rows, column, decimal_comma);
        // Naming a text column is an error, where found_columns would leave it out with a note. A
        // column of missing values alone passes here and is written as "#" in each row.
        if (survey.text_row >= 0) {
            const CsvRecord& record = *rows[survey.text_row];
            error = field_place(p, record, column) + ": " + quoted(record.fields[column - 1]) +
                    " is not a number";
            return false;
        }
        kept.push_back(column);
    }
    return true;
}

void found_columns(const Place& p, const std::vector<const CsvRecord*>& rows, bool decimal_comma,
                   std::vector<int>& kept, ImportReport& report)
{
    const std::vector<std::string>& headers = p.table.records.front().fields;
    for (int column = 1; column <= static_cast<int>(headers.size()); ++column) {
        // What write.csv and to_csv write first by default: the row names, under no name.
        if (column == 1 && headers.size() > 1 && headers[0].empty()) {
            report.left_out.push_back("column 1 (no name): taken for row names");
            continue;
        }
        ColumnSurvey survey = survey_column(rows, column, decimal_comma);
        if (survey.text_row >= 0) {
            const CsvRecord& record = *rows[survey.text_row];
            report.left_out.push_back(column_place(p, column) + ": not numeric (line " +
                                      std::to_string(record.line) + ": " +
                                      quoted(cut_characters(record.fields[column - 1], 20)) + ")");
        } else if (!survey.has_number) {
            report.left_out.push_back(column_place(p, column) + ": no values");
        } else {
            kept.push_back(column);
        }
    }
}

bool choose_columns(const Place& p, const std::vector<const CsvRecord*>& rows, bool decimal_comma,
                    std::vector<int>& kept, ImportReport& report, std::string& error)
{
    if (!p.options.columns.empty()) {
        if (!chosen_columns(p, rows, decimal_comma, kept, error)) return false;
    } else {
        found_columns(p, rows, decimal_comma, kept, report);
    }
    // chosen_columns adds a column for each name or fails, so only found_columns can leave this
    // empty.
    if (kept.empty()) {
        error = p.options.source_name + ": no numeric column to import";
        return false;
    }
    if (kept.size() > MAX_COLUMNS) {
        error = p.options.source_name + ": " + std::to_string(kept.size()) +
                " numeric columns, but a data file holds at most 20; choose them with --columns "
                "(e.g. --columns=1,2,5)";
        return false;
    }
    return true;
}

// One item of a data row: the plain decimal of the field, or "#".
bool data_item(const Place& p, const CsvRecord& record, int column, bool decimal_comma,
               std::string& item, std::string& error)
{
    const std::string& field = record.fields[column - 1];
    double value = 0;
    FieldKind kind = classify_field(field, decimal_comma, value);
    if (kind == FieldKind::Missing) {
        item = "#";
        return true;
    }
    if (kind == FieldKind::Infinity) {
        error =
            field_place(p, record, column) + ": " + quoted(field) +
            " is infinite (or beyond the range of numbers); a data file holds finite numbers only";
        return false;
    }
    // Text does not get this far, as both ways of choosing columns keep it out for these rows.
    // What falls through is a number that plain_decimal turned down, or one that is too small.
    if (kind == FieldKind::Number && plain_decimal(value, item)) return true;
    if (kind == FieldKind::TooSmall) value = 0;
    error = field_place(p, record, column) + ": " + quoted(field) +
            " is too long for a data file as a plain decimal (at most 124 characters, 38 digits "
            "before the point); rescale the column first" +
            (kind == FieldKind::Number ? " (e.g. " + rescale_hint(value) + ")" : std::string{});
    return false;
}

// The items as lines of at most DATA_LINE_LIMIT characters, each but the last
// continued with " &".
std::string packed_lines(const std::vector<std::string>& items)
{
    std::string lines, line;
    for (const std::string& item : items) {
        // Counts a space before the item and two characters for " &": with 100 on the line and an
        // item of 9, 100 + 1 + 9 + 2 = 112 is held against the limit. The room for " &" is kept
        // even for the last item. An empty line takes its item whatever the length.
        if (!line.empty() &&
            line.size() + 1 + item.size() + 2 > static_cast<std::size_t>(DATA_LINE_LIMIT)) {
            lines += line + " &\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += item;
    }
    return lines + line + "\n";
}

// The length of the row as the program joins it: the items and one separator between each two.
std::size_t joined_length(const std::vector<std::string>& items, std::size_t count)
{
    std::size_t length = 0;
    // Items of 4, 1 and 6 characters give 4 + (1 + 1) + (6 + 1) = 13.
    for (std::size_t i = 0; i < count; ++i) length += items[i].size() + (i > 0);
    return length;
}

bool data_row(const Place& p, const CsvRecord& record, const std::vector<int>& kept,
              bool decimal_comma, std::string& out, std::string& error)
{
    std::vector<std::string> items(kept.size());
    for (std::size_t c = 0; c < kept.size(); ++c) {
        if (!data_item(p, record, kept[c], decimal_comma, items[c], error)) return false;
        // Checked after each item, so that the message names the column where the limit is passed.
        // It is the joined row that counts, so breaking it over more lines does not help.
        if (joined_length(items, c + 1) > static_cast<std::size_t>(JOINED_ROW_LIMIT)) {
            error = field_place(p, record, kept[c]) +
                    ": the row passes 1023 characters here, the most a "
                    "data file's row may hold; rescale its longest numbers first";
            return false;
        }
    }
    out += packed_lines(items);
    return true;
}

std::string file_head(const ImportOptions& options, const ImportReport& report)
{
    std::string head = comment_line("!! " + shown_text(options.source_name));
    head += comment_line("! Imported by kovramel-import from " + shown_text(options.source_name) +
                         " (" + separator_name(report.separator) + "-separated), " +
                         std::to_string(report.rows) + " rows; the columns and their names:");
    for (const ImportedColumn& c : report.kept) {
        std::string name = c.name;
        if (name.size() < 10) name.resize(10, ' ');
        head += comment_line("! " + name + " <- column " + std::to_string(c.column) + " \"" +
                             c.header + "\"");
    }
    for (const std::string& note : report.left_out) head += comment_line("! left out: " + note);
    return head;
}

}  // namespace

bool import_csv(std::string_view csv, const ImportOptions& options, std::string& data_file,
                ImportReport& report, std::string& error)
{
    report = ImportReport{};
    CsvTable table;
    if (!read_csv(csv, options.separator, table, error)) {
        // The message from read_csv begins with "line" and a number, so the source name goes in
        // front with a comma, as in field_place.
        error = options.source_name + ", " + error;
        return false;
    }
    const Place p{options, table};
    report.separator = table.separator;
    // Semicolon-separated text is read with decimal commas, whether the separator was detected or
    // given.
    const bool decimal_comma = table.separator == Separator::Semicolon;
    std::vector<const CsvRecord*> rows;
    std::vector<int> kept;
    // The order matters: check_shape makes sure of the header and the field counts, and
    // choose_rows supplies the rows that the column survey reads.
    if (!check_shape(p, error) || !choose_rows(p, rows, error) ||
        !choose_columns(p, rows, decimal_comma, kept, report, error)) {
        return false;
    }
    std::vector<std::string> headers;
    for (int column : kept) headers.push_back(table.records.front().fields[column - 1]);
    // Names are made from the headers as written, while the report gets their shown_text form.
    // kept, headers and names run in step, one entry for each kept column.
    std::vector<std::string> names = make_names(headers, kept);
    for (std::size_t c = 0; c < kept.size(); ++c)
        report.kept.push_back({kept[c], shown_text(headers[c]), names[c]});
    report.rows = static_cast<int>(rows.size());

    std::string body = packed_lines(names);
    for (const CsvRecord* record : rows) {
        if (!data_row(p, *record, kept, decimal_comma, body, error)) return false;
    }
    // Set only when all rows are done, so a failed import leaves data_file as the caller passed
    // it.
    data_file = file_head(options, report) + body;
    return true;
}
