// The row of variable names: the character check and the splitting shared
// with the observations, and the checks of the items as names.

#include <algorithm>
#include <string>

#include "console/dialogue.h"
#include "data/data_input.h"

namespace {

constexpr unsigned char CP437_CAPITAL_A_DIAERESIS = 142;
constexpr unsigned char CP437_CAPITAL_A_RING = 143;
constexpr unsigned char CP437_CAPITAL_O_DIAERESIS = 153;
constexpr char MISSING_MARK = '#';

// Takes an unsigned char because the three national capitals lie above 127 and would compare as
// negative in a signed char. Lower-case letters do not count, so a row of names must be in upper
// case to pass.
bool is_letter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || c == CP437_CAPITAL_A_DIAERESIS || c == CP437_CAPITAL_A_RING ||
           c == CP437_CAPITAL_O_DIAERESIS;
}
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_separator(char c) { return c == ' ' || c == ','; }

// Digits and separators pass in both modes. Signs, the point and the missing mark pass only in
// observations and letters only in names, so 1E5 is refused as an observation and A-B as a name.
bool allowed_in_row(unsigned char c, bool observation_mode)
{
    if (is_digit(c) || is_separator(static_cast<char>(c))) return true;
    if (observation_mode) return c == '+' || c == '-' || c == '.' || c == MISSING_MARK;
    return is_letter(c);
}

// These match the whole name: N is refused but N1 is not. The prefixes below also refuse longer
// names, such as RESIDUAL2.
constexpr std::string_view RESERVED_EXACT[] = {"END", "LOPPU", "N"};
constexpr std::string_view RESERVED_PREFIXES[] = {"REGRESSED", "RESIDUAL"};

void report_reserved(std::string_view name)
{
    write_line("Name " + std::string(name) + " is reserved");
}

}  // namespace

bool check_row_characters(std::string_view row, bool observation_mode, const RowSource* source)
{
    // Returns false so that a check can write its message and fail in one statement; the file line
    // comes first, and only for a row from a file.
    auto refuse = [source](std::string message) {
        if (source != nullptr && source->file != nullptr)
            write_name_line("ERROR IN FILE " + source->file_name);
        write_line(message);
        return false;
    };
    if (!observation_mode) {
        // Checked before the single characters, so an empty row or one such as "12 ?" is told
        // about the missing names, not about the illegal character.
        bool any_letter = false;
        for (char c : row) any_letter = any_letter || is_letter(static_cast<unsigned char>(c));
        if (!any_letter) return refuse("VARIABLE NAME(S) MISSING, AT LEAST ONE LETTER REQUIRED");
    }
    std::size_t question_marks = 0;
    for (char ch : row) {
        auto c = static_cast<unsigned char>(ch);
        if (!allowed_in_row(c, observation_mode)) {
            // Stays a plain question mark when there is no source or the source has no record for
            // this one.
            char32_t stands_for = U'?';
            if (c == '?' && source != nullptr &&
                question_marks < source->row_question_marks.size()) {
                stands_for = source->row_question_marks[question_marks];
            }
            return refuse("ILLEGAL CHARACTER " + illegal_character_name(c, stands_for));
        }
        if (c == '?') ++question_marks;
    }
    return true;
}

bool check_row_characters(std::string_view row, bool observation_mode)
{
    return check_row_characters(row, observation_mode, nullptr);
}

// A run of separators counts as one, so " A,,B " gives items[1] = A, items[2] = B and count 2; an
// empty row succeeds with count 0.
bool split_items(std::string_view row, std::string* items, int& count, const RowSource* source)
{
    count = 0;
    std::size_t at = 0;
    for (;;) {
        while (at < row.size() && is_separator(row[at])) ++at;
        if (at >= row.size()) return true;
        // Tested after the separators are skipped and before the next item is stored: a full row
        // with trailing blanks still passes, and nothing is written beyond items[MAX_VARIABLES].
        if (count == MAX_VARIABLES) {
            if (source != nullptr && source->file != nullptr)
                write_name_line("ERROR IN FILE " + source->file_name);
            write_line("CAPACITY EXCEEDED: OVER " + std::to_string(MAX_VARIABLES) +
                       " ITEMS ON A ROW");
            return false;
        }
        std::size_t end = at;
        while (end < row.size() && !is_separator(row[end])) ++end;
        ++count;
        // A longer item is cut to MAX_TEXT_LENGTH, but the scan still resumes at its real end, so
        // the rest does not become a second item.
        std::size_t length = std::min(end - at, MAX_TEXT_LENGTH);
        items[count].assign(row.data() + at, length);
        at = end;
    }
}

bool split_items(std::string_view row, std::string* items, int& count)
{
    return split_items(row, items, count, nullptr);
}

// Copies while it checks, so after a failure the names before the long one are already replaced.
bool check_name_lengths(const std::string* items, int count, std::string* names)
{
    for (int i = 1; i <= count; ++i) {
        if (items[i].size() > static_cast<std::size_t>(MAX_NAME_LENGTH)) {
            write_line("OVER " + std::to_string(MAX_NAME_LENGTH) + " CHARACTERS IN " + items[i]);
            return false;
        }
        names[i] = items[i];
    }
    return true;
}

bool check_duplicate_names(const std::string* names, int count)
{
    if (count < 2) return true;
    for (int i = 1; i <= count; ++i) {
        for (int j = 1; j <= count; ++j) {
            if (j != i && names[i] == names[j]) {
                write_line("DUPLICATE NAME " + names[i]);
                return false;
            }
        }
    }
    return true;
}

// The exact words are sought through the whole row before any prefix, so "RESIDUAL1 END" is
// reported for END.
bool check_reserved_names(const std::string* names, int count)
{
    for (std::string_view reserved : RESERVED_EXACT) {
        for (int i = 1; i <= count; ++i) {
            if (names[i] == reserved) {
                report_reserved(reserved);
                return false;
            }
        }
    }
    for (int i = 1; i <= count; ++i) {
        for (std::string_view prefix : RESERVED_PREFIXES) {
            // substr stops at the end of a name shorter than the prefix, which then simply does
            // not match.
            if (std::string_view(names[i]).substr(0, prefix.size()) == prefix) {
                report_reserved(names[i]);
                return false;
            }
        }
    }
    return true;
}

bool read_name_row(RowSource& source, std::string& header_comment, std::string* names, int& count,
                   std::string* row_items)
{
    header_comment.clear();
    for (;;) {
        DataRow row = read_data_row(source, false, 0, header_comment);
        if (row.failed) return true;
        int items = 0;
        // The order matters: splitting is skipped after an illegal character, and the later checks
        // rely on the items it stores.
        bool ok = check_row_characters(row.text, false, &source) &&
                  split_items(row.text, row_items, items, &source);
        // Set before the name checks, so count and names are meaningful to the caller only when
        // the function returns false.
        if (ok) count = items;
        ok = ok && check_name_lengths(row_items, items, names) &&
             check_duplicate_names(names, items) && check_reserved_names(names, items);
        if (ok) return false;
        attention_signal();
        // A bad row in a file ends the reading, while at the keyboard the loop asks for a new row.
        if (source.file != nullptr) return true;
    }
}
