#pragma once
// The data importer: a CSV file (RFC 4180; also tab-separated, and
// semicolon-separated with decimal commas) made into a data file the program
// reads. Names are made valid, numbers written as plain decimals that the
// program's own number syntax reads back to the same double, missing values
// as "#", rows continued so that every line fits. Every refusal is a text that
// names the place (file, line, column); nothing here writes or ends anything.

#include <string>
#include <string_view>
#include <vector>

enum class Separator { Detect, Comma, Tab, Semicolon };

// The longest physical line of a data file, and the longest number on one
// line with its continuation mark (" &").
constexpr int DATA_LINE_LIMIT = 126;
constexpr int NUMBER_LENGTH_LIMIT = DATA_LINE_LIMIT - 2;
constexpr int JOINED_ROW_LIMIT = 1023;
// The program's number syntax takes at most this many integer digits.
constexpr int INTEGER_DIGITS_LIMIT = 38;

// ---- the CSV file -------------------------------------------------------------------------

struct CsvRecord {
    std::vector<std::string> fields;
    int line = 0;  // the physical line (from 1) on which the record begins
};

struct CsvTable {
    std::vector<CsvRecord> records;  // the header first
    Separator separator = Separator::Comma;
};

// The separator of the header row: the most frequent of tab, semicolon and
// comma outside quotes (a tie goes to the comma, then the tab).
Separator detect_separator(std::string_view text);
// Splits the text (a UTF-8 byte order mark skipped) into records: quoted
// fields with doubled quotes, separators and line ends inside quotes; CR LF,
// LF or a lone CR end a record. Empty lines are skipped (in a file of one
// column, those before its last record are empty fields). False with `error`
// for a quote left open.
bool read_csv(std::string_view text, Separator separator, CsvTable& table, std::string& error);

// ---- fields and numbers -------------------------------------------------------------------

enum class FieldKind { Number, Missing, Infinity, TooSmall, Text };
// What a field holds, blanks around it ignored: a number in any common form
// (a sign, "1.", ".5", an exponent; with `decimal_comma` also "1,5"), a missing
// value (empty, NA, NaN, N/A, #N/A, ".", "#"), an infinity (Inf, Infinity, or
// a number beyond the range of a double), a nonzero number too small for a
// double, or text.
FieldKind classify_field(std::string_view field, bool decimal_comma, double& value);

// The shortest plain decimal (sign, digits, at most one point, no exponent)
// that the program reads back as exactly `value`; where its digit-by-digit
// reading reaches no text of that value (some values below 1 or beyond 2^53),
// the text it reads nearest to it. False when the value would need more than
// NUMBER_LENGTH_LIMIT characters or INTEGER_DIGITS_LIMIT integer digits.
bool plain_decimal(double value, std::string& text);

// ---- names --------------------------------------------------------------------------------

// A valid name for each header: letters (A-Z, and Ä Å Ö) and digits only, upper
// case, at most 10 characters, at least one letter, no reserved name, every
// name distinct from those before it. `columns` gives the column numbers
// (from 1) of the headers, for the names of headers left with nothing.
std::vector<std::string> make_names(const std::vector<std::string>& headers,
                                    const std::vector<int>& columns);
bool is_reserved_name(std::string_view name);
// The header as it may be shown on one line: valid UTF-8 (other bytes taken as
// Latin-1), control characters as "?".
std::string shown_text(std::string_view text);

// ---- the whole import ---------------------------------------------------------------------

struct ImportOptions {
    Separator separator = Separator::Detect;
    std::vector<std::string>
        columns;        // the columns to keep, by header or number; empty: every numeric one
    int first_row = 0;  // the rows of data to take (from 1); 0: all
    int last_row = 0;
    std::string source_name;  // named in the header comment and in every message
};

struct ImportedColumn {
    int column = 0;      // its number in the CSV file, from 1
    std::string header;  // as shown_text gives it
    std::string name;    // its name in the data file
};

struct ImportReport {
    std::vector<ImportedColumn> kept;
    std::vector<std::string> left_out;  // one note a column left out
    int rows = 0;
    Separator separator = Separator::Comma;
};

// The data file for the CSV text, or false with the refusal in `error`.
bool import_csv(std::string_view csv, const ImportOptions& options, std::string& data_file,
                ImportReport& report, std::string& error);

// The separator's name in messages: "comma", "tab", "semicolon".
const char* separator_name(Separator separator);
