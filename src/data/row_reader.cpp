// The logical-row reader: physical lines from the input file or the keyboard,
// comments dropped, continuation lines joined, the row upper-cased.

#include <algorithm>
#include <string>

#include "console/dialogue.h"
#include "data/data_input.h"
#include "platform/cp437.h"
#include "support/runtime_error.h"

namespace {

// The line counter stops at the last recall line, so it stays a valid index into recall_lines,
// which is used from entry 1, however many lines a row takes.
constexpr int MAX_LINE_COUNTER = RECALL_LINES;

// A file line is read with at most a text's length; the rest is skipped (the
// line is refused anyway, being longer than MAX_LINE_LENGTH).
constexpr std::size_t FILE_LINE_CHARACTERS = MAX_TEXT_LENGTH;

constexpr unsigned char CP437_SMALL_A_RING = 134;
constexpr unsigned char CP437_SMALL_A_DIAERESIS = 132;
constexpr unsigned char CP437_SMALL_O_DIAERESIS = 148;
constexpr unsigned char CP437_CAPITAL_A_RING = 143;
constexpr unsigned char CP437_CAPITAL_A_DIAERESIS = 142;
constexpr unsigned char CP437_CAPITAL_O_DIAERESIS = 153;

void show_name_row_help()
{
    write_help({
        "Give the variable names separated by blanks or commas, e.g.",
        "   X1 X2 X3",
        "   or",
        "   X1,X2,X3",
        "It is possible to continue a line by ending it with ampersand (&), e.g.",
        "   X1 X2 &",
        "   X3",
        "Star * and backslash \\ can be used as alternative continuation marks.",
        "Line editing: Keys BackSpace, Del, CrLf, CrRg, PgUp, Home, End, Insert, and Esc",
    });
}

void show_observation_row_help()
{
    write_help({
        "Give the observation, separate its items by blanks or commas, e.g.",
        "   7.12 -8.45 4.55",
        "   or",
        "   7.12,-8.45,4.55",
        "It is possible to continue a line by ending it with ampersand (&), e.g.",
        "   7.12 -8.45 &",
        "   4.55",
        "Star * and backslash \\ can be used as alternative continuation marks.",
        "The number of the items on a line must agree with the number of the variables.",
        "A missing value can be coded by a hash (#).",
        "                      \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
        "To start the analysis \xB3 write END \xB3 after entering your last observation.",
        "                      \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
        "Line editing: Keys BackSpace, Del, CrLf, CrRg, PgUp, Home, End, Insert, and Esc",
    });
}

// The number is padded to three digits: 7 gives OBSERV007 and 1000 gives OBSERV1000. Up to 999 the
// prompt is nine characters wide, the same as VARIABLES.
std::string row_prompt(bool observation_mode, int observation_number)
{
    if (!observation_mode) return "VARIABLES";
    std::string digits = std::to_string(observation_number);
    // The size is unsigned, so without this test a number of four digits would make 3 - size wrap
    // to a huge count.
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "OBSERV" + digits;
}

// 1-based position of the first occurrence, 0 when absent.
std::size_t position_of(std::string_view text, std::string_view what)
{
    std::size_t at = text.find(what);
    return at == std::string_view::npos ? 0 : at + 1;
}

// Step 11: the line ends the data when the word that first occurs further to
// the right stands at its start (only blanks and control characters before it).
bool is_end_line(std::string_view line)
{
    // An absent word counts as 0, so the maximum picks the one further right. In "LOPPU END" the
    // positions are 1 and 7; the 7 counts, letters stand before it, and the line is a row. What
    // follows the word is not looked at, so "LOPPUX 3" ends the data.
    std::size_t e = std::max(position_of(line, "LOPPU"), position_of(line, "END"));
    if (e == 0) return false;
    for (std::size_t i = 0; i + 1 < e; ++i) {
        if (static_cast<unsigned char>(line[i]) > ' ') return false;
    }
    return true;
}

// Position of the continuation mark that counts: the leftmost of the first
// "&", the first "*" and the first "\" (0 when there is none).
std::size_t continuation_mark(std::string_view line)
{
    std::size_t m = 0;
    for (char mark : {'&', '*', '\\'}) {
        std::size_t p = position_of(line, std::string_view(&mark, 1));
        // For "1 * 2 &" the ampersand gives 7 first, then the star lowers m to 3.
        if (p > 0 && (m == 0 || p < m)) m = p;
    }
    return m;
}

// How one physical line was taken.
enum class LineStep { Next, Restart, Fail, EndOfData, RowComplete };

struct RowState {
    std::string row;
    std::u32string question_marks;  // what each "?" of the row stands for
    // Stays set from the first mark until the row is finished or restarted, also across comment
    // and empty lines. It selects the blank prompt and makes the end of the file an error.
    bool continuation_pending = false;
    int line_counter = 0;
};

// A refusal of the line: at the file the reading stops, at the keyboard the row restarts.
LineStep refused(const RowSource& source)
{
    return source.file != nullptr ? LineStep::Fail : LineStep::Restart;
}

void write_error_in_file(const RowSource& source)
{
    if (source.file != nullptr) write_name_line("ERROR IN FILE " + source.file_name);
}

// The "!!" comment as the file has it, in UTF-8, into `out` (whose reserved
// room is used): each question mark that stands for a character code page 437
// lacks becomes that character again. (The comment begins after "!!", so its
// question marks are the line's.)
void take_comment_as_written(std::string& out, std::string_view cp437,
                             const std::u32string& question_marks)
{
    out.clear();
    std::size_t mark = 0;
    for (char c : cp437) {
        if (c == UNMAPPABLE_CHARACTER) {
            append_utf8(out, mark < question_marks.size() ? question_marks[mark] : U'?');
            ++mark;
        } else {
            append_utf8(out, cp437_to_unicode(static_cast<unsigned char>(c)));
        }
    }
}

// Steps 7 to 15 for one physical line that has been read.
LineStep take_line(RowSource& source, bool observation_mode, std::string& header_comment,
                   const std::string& raw, const std::u32string& raw_question_marks,
                   RowState& state)
{
    if (raw.size() > static_cast<std::size_t>(MAX_LINE_LENGTH)) {
        attention_signal();
        write_error_in_file(source);
        write_line("A ROW MUST NOT EXCEED " + std::to_string(MAX_LINE_LENGTH) + " CHARACTERS, " +
                   "APPLY CONTINUATION MARK (& or * or \\)");
        return refused(source);
    }
    if (!observation_mode && raw.size() >= 2 && raw[0] == '!' && raw[1] == '!' &&
        header_comment.empty()) {
        take_comment_as_written(header_comment, std::string_view(raw).substr(2),
                                raw_question_marks);
    }
    std::string line = upper_case_text(trim_right(raw));

    std::size_t p = position_of(line, "!");
    if (p == 1) return LineStep::Next;
    if (p > 1) line = trim_right(std::string_view(line).substr(0, p - 1));

    if (observation_mode && is_end_line(line)) return LineStep::EndOfData;
    if (line.empty()) return LineStep::Next;

    std::size_t m = continuation_mark(line);
    if (m > 0) {
        state.continuation_pending = true;
        if (m != line.size()) {
            write_error_in_file(source);
            attention_signal();
            write_line("MISPLACED CONTINUATION MARK (& or * or \\)");
            return refused(source);
        }
        if (m == 1) return LineStep::Next;
        line = trim_right(std::string_view(line).substr(0, m - 1)) + ",";
    }

    if (state.row.size() + line.size() > static_cast<std::size_t>(MAX_ROW_LENGTH)) {
        write_error_in_file(source);
        write_line("THE COMBINED ROW EXCEEDS " + std::to_string(MAX_ROW_LENGTH) + " CHARACTERS");
        attention_signal();
        return refused(source);
    }
    state.row += line;
    // The line keeps a prefix of the raw line's characters, so its question
    // marks are the first ones of the raw line.
    std::size_t marks = static_cast<std::size_t>(std::count(line.begin(), line.end(), '?'));
    for (std::size_t k = 0; k < marks; ++k) {
        state.question_marks.push_back(k < raw_question_marks.size() ? raw_question_marks[k]
                                                                     : U'?');
    }
    return m > 0 ? LineStep::Next : LineStep::RowComplete;
}

// Step 5 from the file: the next line, echoed when asked. A failed read ends
// the program with a run-time error.
std::string read_file_line(RowSource& source)
{
    std::string line;
    int error = 0;
    LineResult result = text_input_read_line(*source.file, line, FILE_LINE_CHARACTERS, error);
    if (result == LineResult::Error)
        raise_runtime_error(runtime_error_number_for_errno(error, false));
    if (source.echo) write_line(displayable_text(line));
    return line;
}

}  // namespace

std::string trim_right(std::string_view text)
{
    // Everything up to code 32 is cut at the right, including tabs and the CR of a CR LF line end.
    // The cast keeps codes above 127 from turning negative where char is signed, which would cut
    // national letters too.
    std::size_t n = text.size();
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
    return std::string(text.substr(0, n));
}

std::string upper_case_text(std::string_view text)
{
    std::string out(text);
    for (char& ch : out) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        else if (c == CP437_SMALL_A_RING)
            c = CP437_CAPITAL_A_RING;
        else if (c == CP437_SMALL_A_DIAERESIS)
            c = CP437_CAPITAL_A_DIAERESIS;
        else if (c == CP437_SMALL_O_DIAERESIS)
            c = CP437_CAPITAL_O_DIAERESIS;
        ch = static_cast<char>(c);
    }
    return out;
}

std::string displayable_text(std::string_view text)
{
    constexpr unsigned char DELETE = 127;
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // Adding "@" (64) gives the letter: tab 9 becomes 73, shown as "^I", and escape 27 becomes
        // 91, shown as "^[".
        if (c < ' ' || c == DELETE) {
            out.push_back('^');
            out.push_back(c == DELETE ? '?' : static_cast<char>(c + '@'));
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string illegal_character_name(unsigned char c, char32_t stands_for)
{
    constexpr unsigned char NO_BREAK_SPACE = 255;
    char32_t code = 0;
    if (c == '?' && stands_for != U'?')
        code = stands_for;
    else if (c == NO_BREAK_SPACE)
        code = cp437_to_unicode(c);
    if (code == 0) return displayable_text(std::string_view(reinterpret_cast<const char*>(&c), 1));
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string hex;
    for (char32_t v = code; v != 0 || hex.size() < 4; v >>= 4)
        hex.insert(hex.begin(), DIGITS[v & 0xF]);
    return "U+" + hex;
}

DataRow read_data_row(RowSource& source, bool observation_mode, int observation_number,
                      std::string& header_comment)
{
    const bool from_file = source.file != nullptr;
    const std::string prompt = row_prompt(observation_mode, observation_number);
    const std::string blank_prompt(prompt.size(), ' ');
    DataRow result;
    RowState state;
    for (;;) {
        if (from_file && text_input_at_end(*source.file)) {
            if (observation_mode && !state.continuation_pending) {
                result.end_of_data = true;
                return result;
            }
            write_name_text("PREMATURE END OF FILE " + source.file_name);
            if (!observation_mode) write_text(" (MAY BE EMPTY)");
            write_line();
            attention_signal();
            result.failed = true;
            return result;
        }
        const std::string& shown = state.continuation_pending ? blank_prompt : prompt;
        if (state.line_counter < MAX_LINE_COUNTER) ++state.line_counter;

        std::string line;
        std::u32string question_marks;
        if (from_file) {
            if (source.echo) write_text(shown + "> ");
            line = read_file_line(source);
            question_marks = source.file->question_marks;
        } else {
            line = read_answer(shown + "> ", source.recall_lines[state.line_counter], "");
            if (line != "?")
                source.recall_lines[state.line_counter].assign(line, 0, MAX_TEXT_LENGTH);
            if (line == "?") {
                if (observation_mode)
                    show_observation_row_help();
                else
                    show_name_row_help();
                state = RowState{};
                continue;
            }
        }

        switch (take_line(source, observation_mode, header_comment, line, question_marks, state)) {
        case LineStep::Next: break;
        case LineStep::Restart: state = RowState{}; break;
        case LineStep::Fail: result.failed = true; return result;
        case LineStep::EndOfData: result.end_of_data = true; return result;
        case LineStep::RowComplete:
            result.text = std::move(state.row);
            source.row_question_marks = std::move(state.question_marks);
            return result;
        }
    }
}
