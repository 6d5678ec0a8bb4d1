/*
 * Splits CSV text into records of fields, each with the line it began on. read_csv settles the
 * separator, skips a byte order mark and moves one Cursor through the text; the helpers share that
 * cursor and leave it where the next step takes over. Quoted fields may span lines, so lines are
 * counted at each line end passed. A quoted field left open ends the read with an error.
 */
#include "import/importer.h"

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

char separator_char(Separator separator)
{
    switch (separator) {
    case Separator::Tab: return '\t';
    case Separator::Semicolon: return ';';
    default: return ',';
    }
}

std::string_view without_bom(std::string_view text)
{
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
        text.remove_prefix(BYTE_ORDER_MARK.size());
    return text;
}

// The reader's position: the next byte and the physical line it is on.
struct Cursor {
    std::string_view text;
    std::size_t at = 0;
    int line = 1;
};

bool at_line_end(const Cursor& c)
{
    return c.at < c.text.size() && (c.text[c.at] == '\n' || c.text[c.at] == '\r');
}

// Steps over one line end (CR LF, LF or CR).
void skip_line_end(Cursor& c)
{
    if (c.text[c.at] == '\r' && c.at + 1 < c.text.size() && c.text[c.at + 1] == '\n') ++c.at;
    ++c.at;
    ++c.line;
}

// A quoted field from its opening quote; what follows the closing quote up to
// the separator is kept as written.
bool read_quoted(Cursor& c, char separator, std::string& field, std::string& error)
{
    const int opened = c.line;
    ++c.at;
    for (;;) {
        if (c.at >= c.text.size()) {
            error = "line " + std::to_string(opened) + ": a quoted field is not closed";
            return false;
        }
        char ch = c.text[c.at];
        if (ch == '"') {
            if (c.at + 1 < c.text.size() && c.text[c.at + 1] == '"') {
                field += '"';
                c.at += 2;
                continue;
            }
            ++c.at;
            break;
        }
        if (ch == '\n' || ch == '\r') {
            // Goes through skip_line_end to keep the line count right, while the bytes of the line
            // end stay in the field as written.
            std::size_t before = c.at;
            skip_line_end(c);
            field.append(c.text.substr(before, c.at - before));
            continue;
        }
        field += ch;
        ++c.at;
    }
    while (c.at < c.text.size() && c.text[c.at] != separator && !at_line_end(c))
        field += c.text[c.at++];
    return true;
}

// One record from the cursor, up to and over its line end.
bool read_record(Cursor& c, char separator, CsvRecord& record, std::string& error)
{
    record.fields.clear();
    record.line = c.line;
    for (;;) {
        std::string field;
        if (c.at < c.text.size() && c.text[c.at] == '"') {
            if (!read_quoted(c, separator, field, error)) return false;
        } else {
            while (c.at < c.text.size() && c.text[c.at] != separator && !at_line_end(c))
                field += c.text[c.at++];
        }
        record.fields.push_back(std::move(field));
        // A separator promises another field: "a," at the end of the text gives a and an empty
        // field.
        if (c.at < c.text.size() && c.text[c.at] == separator) {
            ++c.at;
            continue;
        }
        // Both ways of reading a field stop at a separator, a line end or the end of the text, so
        // only a line end can be left here.
        if (c.at < c.text.size()) skip_line_end(c);
        return true;
    }
}

}  // namespace

Separator detect_separator(std::string_view text)
{
    text = without_bom(text);
    int commas = 0, tabs = 0, semicolons = 0;
    bool quoted = false;
    for (char ch : text) {
        // The two quotes of a doubled quote flip the state twice and so leave it as it was.
        if (ch == '"') quoted = !quoted;
        if (quoted) continue;
        if (ch == '\n' || ch == '\r') break;
        commas += ch == ',';
        tabs += ch == '\t';
        semicolons += ch == ';';
    }
    // Semicolons must outnumber both others, tabs must outnumber commas. A tie with commas gives
    // Comma, as does a header of one column, where all counts are 0.
    if (semicolons > commas && semicolons > tabs) return Separator::Semicolon;
    if (tabs > commas) return Separator::Tab;
    return Separator::Comma;
}

bool read_csv(std::string_view text, Separator separator, CsvTable& table, std::string& error)
{
    table.records.clear();
    table.separator = separator == Separator::Detect ? detect_separator(text) : separator;
    Cursor c{without_bom(text)};
    const char sep = separator_char(table.separator);
    std::vector<CsvRecord> blank_lines;  // empty lines not yet known to be fields
    while (c.at < c.text.size()) {
        if (at_line_end(c)) {
            CsvRecord empty;
            empty.line = c.line;
            empty.fields.push_back("");
            blank_lines.push_back(empty);
            skip_line_end(c);
            continue;
        }
        CsvRecord record;
        if (!read_record(c, sep, record, error)) return false;
        // In a file of one column an empty line is an empty field, unless no record follows it.
        if (!table.records.empty() && table.records.front().fields.size() == 1 &&
            record.fields.size() == 1) {
            for (CsvRecord& e : blank_lines) table.records.push_back(e);
        }
        // Blank lines still held here are dropped: those before the header and those among records
        // of several fields. Those at the end of the text never get this far.
        blank_lines.clear();
        table.records.push_back(std::move(record));
    }
    return true;
}

const char* separator_name(Separator separator)
{
    switch (separator) {
    case Separator::Tab: return "tab";
    case Separator::Semicolon: return "semicolon";
    default: return "comma";
    }
}
