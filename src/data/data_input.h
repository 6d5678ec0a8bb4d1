#pragma once
// Reading a data set: the logical-row reader, the names row, the observations,
// the number syntax, and the lookup and listing of variables.

#include <string>
#include <string_view>

#include "data/data_matrix.h"
#include "platform/text_input.h"

constexpr int MAX_LINE_LENGTH = 126;
constexpr int MAX_ROW_LENGTH = 1023;
constexpr int ROW_BUFFER_SIZE = 1024;

constexpr int ANSWER_NO = -1;
constexpr int ANSWER_END = -2;

// The reader's work areas, each [1..MAX_VARIABLES] or [1..RECALL_LINES].
struct ReaderWork {
    Real* row_values = nullptr;  // values of the row being read
    bool* row_missing = nullptr;
    std::string* row_items = nullptr;     // items of the row being read
    std::string* recall_lines = nullptr;  // keyboard recall lines
};

// Where rows come from: the open input file (when `file` is set) or the keyboard.
struct RowSource {
    TextInput* file = nullptr;  // null: the keyboard
    std::string file_name;      // shown in "ERROR IN FILE " and "PREMATURE END OF FILE "
    bool echo = false;
    std::string* recall_lines = nullptr;  // [1..RECALL_LINES], the keyboard recall lines
    // Set with every row read: what each question mark of the row stands for,
    // in order (U'?' for a question mark that is one; see TextInput).
    std::u32string row_question_marks;
};

struct DataRow {
    std::string text;  // the joined row, at most MAX_ROW_LENGTH characters
    bool end_of_data = false;
    bool failed = false;
};

std::string trim_right(std::string_view text);
std::string upper_case_text(std::string_view text);
// Text from a file as it may be shown on the screen: control characters
// (codes below 32 and 127) are written in caret form (^I, ^[, ^?).
std::string displayable_text(std::string_view text);
// An illegal character of a row as its message names it: the character itself
// when it shows as one; its code (U+20AC) when it does not, as a character
// that code page 437 lacks (`stands_for`, read as "?") or the no-break space;
// control characters in caret form.
std::string illegal_character_name(unsigned char c, char32_t stands_for);

DataRow read_data_row(RowSource& source, bool observation_mode, int observation_number,
                      std::string& header_comment);

// Names: fills names[1..count]; returns failed (only for a file).
bool read_name_row(RowSource& source, std::string& header_comment, std::string* names, int& count,
                   std::string* row_items);
bool check_row_characters(std::string_view row, bool observation_mode);
bool split_items(std::string_view row, std::string* items, int& count);
// The same, writing "ERROR IN FILE " and the file name before a message when
// the row came from the input file of `source`.
bool check_row_characters(std::string_view row, bool observation_mode, const RowSource* source);
bool split_items(std::string_view row, std::string* items, int& count, const RowSource* source);
// The checks of items[1..count] as names; each writes its own message.
bool check_name_lengths(const std::string* items, int count, std::string* names);
bool check_duplicate_names(const std::string* names, int count);
bool check_reserved_names(const std::string* names, int count);

// Observations: fills the matrix; returns failed.
bool read_observations(RowSource& source, DataMatrix& data, ReaderWork& work);
bool convert_observation(const std::string* items, int item_count, int variable_count,
                         Real* row_values, bool* row_missing);
bool parse_real(std::string_view text, Real& value);
bool check_complete_observations(const DataMatrix& data);

// Lookup and listing.
// Returns a variable number, ANSWER_NO or ANSWER_END; help is set for "?".
int find_variable(std::string_view prompt, const DataMatrix& data, bool& help);
void list_variable_names(const DataMatrix& data);
