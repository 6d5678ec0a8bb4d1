/*
 * Puts questions to the user on the console and repeats them until the answer can be accepted. The
 * yes/no and integer questions read through read_answer, while page_pause calls the line editor
 * itself; both hand an abort request to confirm_abort, which returns if the user cancels. General
 * text output first closes an open progress line, tracked by a flag in the single DialogueState.
 * That state also holds the recall text that integer questions carry from one call to the next,
 * whereas a yes/no question keeps its recall text for the length of one call.
 */
#include "console/dialogue.h"

#include <string>

#include "platform/console.h"
#include "support/clock_text.h"
#include "support/exit_actions.h"

namespace {

constexpr int INT16_LOWEST = -32768;
constexpr int INT16_HIGHEST = 32767;

// Folds ASCII letters without regard to the locale; other bytes, such as parts of UTF-8
// characters, pass unchanged.
char upper_letter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

enum class YesNoReply { Yes, No, Help };

// The common loop of the yes/no questions. Within one call the previous answer
// is the recall text, so an answer that was refused can be fetched back and
// corrected.
YesNoReply ask_yes_no_reply(std::string_view question, char default_letter, bool self_explanatory)
{
    // Folded once here because the prompt, the empty answer and the complaint all compare against
    // capital letters.
    const char letter = upper_letter(default_letter);
    const std::string prompt = yes_no_prompt(question, letter);
    std::string previous;
    for (;;) {
        std::string answer = read_answer(prompt, previous);
        // Stored before the default and the folding change the answer, so recall brings back
        // exactly what was typed.
        previous = answer;
        if (answer == "?") {
            if (!self_explanatory) return YesNoReply::Help;
            show_self_explanatory();
            continue;
        }
        // Also guarantees that answer[0] exists below. A default of ' ' turns Enter into " ",
        // which is then refused.
        if (answer.empty()) answer.assign(1, letter);
        // Folds the first character but compares the whole string, so "y" passes while "yes"
        // becomes "Yes" and is refused.
        answer[0] = upper_letter(answer[0]);
        if (answer == "Y") return YesNoReply::Yes;
        if (answer == "N") return YesNoReply::No;
        complain_yes_no(letter);
    }
}

// The caret under the offending character of the answer line just written.
void show_integer_error(std::string_view question, int position)
{
    // The 2 covers the "? " that ask_integer appends. A 25-character question with position 2
    // gives 25 + 2 + 1 = 28 blanks, so the caret lands in column 29.
    std::string line(question.size() + 2 + static_cast<std::size_t>(position - 1), ' ');
    line += '^';
    write_line(line);
    attention_signal();
    write_line("ERROR IN INTEGER VALUE");
}

}  // namespace

DialogueState& dialogue()
{
    static DialogueState state;
    return state;
}

// ---- screen text -------------------------------------------------------------

void end_progress_line()
{
    DialogueState& state = dialogue();
    if (!state.progress_line_open) return;
    state.progress_line_open = false;
    // In column 1 nothing stands on the line, and a line end would leave an empty one.
    if (con_column() > 1) con_line_end();
}

void begin_progress_line(std::string_view cp437)
{
    // The flag must be set after this call, because write_text ends any open progress line and
    // clears the flag.
    write_text(cp437);
    dialogue().progress_line_open = true;
}

// Bypasses write_text, which would close the progress line before adding the mark.
void write_progress_mark(std::string_view cp437) { con_write(cp437); }

void write_text(std::string_view cp437)
{
    end_progress_line();
    con_write(cp437);
}

void write_line(std::string_view cp437)
{
    end_progress_line();
    con_write(cp437);
    con_line_end();
}

void write_name_text(std::string_view text)
{
    end_progress_line();
    con_write_utf8(text);
}

void write_name_line(std::string_view text)
{
    end_progress_line();
    con_write_utf8(text);
    con_line_end();
}

void set_normal_colours()
{
    con_set_text_colour(NORMAL_COLOUR);
    con_set_background(BACKGROUND_COLOUR);
}

void write_help(std::initializer_list<std::string_view> lines)
{
    con_set_text_colour(HELP_COLOUR);
    for (std::string_view line : lines) write_line(line);
    con_set_text_colour(NORMAL_COLOUR);
}

void attention_signal()
{
    end_progress_line();
    con_bell();
}

void flush_type_ahead() { con_flush_type_ahead(); }

void show_self_explanatory() { write_help({"The item is self-explanatory."}); }

void complain_yes_no(char default_letter)
{
    attention_signal();
    write_text("Type N or Y or ?");
    if (default_letter == 'N' || default_letter == 'Y')
        write_text(" or just press Enter (for the Upper-case choice)");
    con_line_end();
}

// ---- the questions -------------------------------------------------------------

std::string read_answer(std::string_view prompt, std::string_view recall_text,
                        std::string_view default_text)
{
    for (;;) {
        // Text typed before an abort request is dropped; after a cancel the editor starts again
        // with the same recall and default texts.
        EditorAnswer reply = EDREABLN(prompt, recall_text, default_text, ANSWER_WIDTH);
        if (!reply.abort_requested) return reply.text;
        confirm_abort(dialogue().start_time);
    }
}

std::string yes_no_prompt(std::string_view question, char default_letter)
{
    std::string prompt(question);
    if (default_letter == 'Y') {
        prompt += " (n,Y)? ";
    } else if (default_letter == 'N') {
        prompt += " (N,y)? ";
    } else {
        prompt += " (n,y)? ";
    }
    return prompt;
}

bool ask_yes_no(std::string_view question, char default_letter, bool& answer)
{
    YesNoReply reply = ask_yes_no_reply(question, default_letter, false);
    if (reply == YesNoReply::Help) return true;
    answer = reply == YesNoReply::Yes;
    return false;
}

bool ask_yes_no_self_explanatory(std::string_view question, char default_letter)
{
    // With true passed, "?" is handled inside the loop, so anything other than Yes is No.
    return ask_yes_no_reply(question, default_letter, true) == YesNoReply::Yes;
}

bool convert_integer_answer(std::string_view answer, std::int16_t& value, int& error_position)
{
    const std::size_t length = answer.size();
    std::size_t i = 0;
    while (i < length && answer[i] == ' ') ++i;
    bool negative = false;
    if (i < length && (answer[i] == '+' || answer[i] == '-')) {
        negative = answer[i] == '-';
        ++i;
    }
    // A digit is needed here; at the end of the answer the last character is blamed.
    if (i >= length || answer[i] < '0' || answer[i] > '9') {
        // Turns the 0-based index into a 1-based position: "x" gives 1, "  +" gives 3, and an
        // empty answer gives 0, which is raised to 1.
        std::size_t at = i < length ? i + 1 : length;
        error_position = at == 0 ? 1 : static_cast<int>(at);
        return false;
    }
    // The digits are gathered without their sign, so the negative side allows 32768 and the
    // positive side 32767.
    const long limit = negative ? -static_cast<long>(INT16_LOWEST) : INT16_HIGHEST;
    long magnitude = 0;
    for (; i < length; ++i) {
        char c = answer[i];
        if (c < '0' || c > '9') {
            error_position = static_cast<int>(i + 1);
            return false;
        }
        magnitude = magnitude * 10 + (c - '0');
        // Testing after each digit keeps magnitude small enough that the next multiplication
        // cannot overflow. For "40000" it is 4000 after four digits, and the fifth exceeds 32767,
        // giving position 5.
        if (magnitude > limit) {
            error_position = static_cast<int>(i + 1);
            return false;
        }
    }
    value = static_cast<std::int16_t>(negative ? -magnitude : magnitude);
    return true;
}

bool ask_integer(std::string_view question, int lower, int upper, std::string_view default_text,
                 std::int16_t& value)
{
    const std::string prompt = std::string(question) + "? ";
    for (;;) {
        DialogueState& state = dialogue();
        std::string answer = read_answer(prompt, std::string(state.shared_recall_text));
        // Kept before any check, so "?", refused answers and even an empty one replace the text
        // offered at the next integer question.
        state.shared_recall_text = answer;
        if (answer == "?") return true;
        // The editor is not given the default; it is put in here and passes through the same
        // conversion and bounds checks as typed text.
        if (answer.empty()) answer = std::string(default_text);

        std::int16_t converted = 0;
        int position = 0;
        if (!convert_integer_answer(answer, converted, position)) {
            show_integer_error(question, position);
            continue;
        }
        if (converted < lower || converted > upper) {
            attention_signal();
            write_line("OUT OF BOUNDS");
            continue;
        }
        // Assigned only on acceptance, so a help request leaves the caller's value as it was.
        value = converted;
        return false;
    }
}

void page_pause(int& line_counter, bool to_file)
{
    line_counter = 0;
    if (to_file) return;
    // Keys typed while the output ran must not pass the pause.
    flush_type_ahead();
    // The typed text is ignored, and unlike read_answer a cancelled abort goes on without asking
    // again.
    EditorAnswer reply = EDREABLN("ENTER TO CONTINUE: ", "", "", ANSWER_WIDTH);
    if (reply.abort_requested) confirm_abort(dialogue().start_time);
}

void confirm_abort(Real start_time)
{
    // On an abort the editor leaves the cursor on the prompt line, so that line is ended first.
    con_line_end();
    write_line("You requested program abort");
    write_line("Press TAB to confirm, any other key to cancel");
    // Discards earlier keystrokes so that a TAB typed ahead does not confirm the abort.
    flush_type_ahead();
    // An extended key arrives whole, so cancelling with one drops its second code too.
    Key key = con_read_key();
    if (key.code != KEY_TAB) return;
    write_closing_time_line(start_time);
    end_program(EXIT_STATUS_OK);
}
