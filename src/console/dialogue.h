#pragma once
// The question protocol, the colours and the screen-writing helpers that every
// part of the program uses for its dialogue.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/types.h"

constexpr int NORMAL_COLOUR = 14;
constexpr int BACKGROUND_COLOUR = 0;
constexpr int HELP_COLOUR = 11;
constexpr int LIST_COLOUR = 7;

constexpr int ANSWER_WIDTH = 79;

// Process-wide dialogue state: the start time (for the abort's closing line)
// and the recall text shared by the integer and variable questions.
struct DialogueState {
    Real start_time = 0;
    std::string shared_recall_text;
    bool progress_line_open = false;  // "Wait" and its dots stand on the current line
};
DialogueState& dialogue();

// ---- screen text -------------------------------------------------------------

void write_text(std::string_view cp437);       // no line end
void write_line(std::string_view cp437 = {});  // text and a line end
void set_normal_colours();                     // NORMAL_COLOUR on BACKGROUND_COLOUR
// The same for a text that holds a name as the file system spells it (UTF-8
// where it can be, with every character shown: see con_write_utf8).
void write_name_text(std::string_view text);
void write_name_line(std::string_view text);

// A progress line ("Wait" and a dot now and then) is held open for its marks
// only: any other text, a bell or a question written while it is open starts
// on a fresh line, so nothing runs onto the marks.
void begin_progress_line(std::string_view cp437);
void write_progress_mark(std::string_view cp437);
// Ends the progress line when it is still open.
void end_progress_line();
// A help text: HELP_COLOUR, the lines, then NORMAL_COLOUR again.
void write_help(std::initializer_list<std::string_view> lines);

// ---- the line editor ---------------------------------------------------------

struct EditorAnswer {
    std::string text;
    bool abort_requested = false;
};

// Full form: prompt, recall text (Cursor-Up), default text, width.
EditorAnswer EDREABLN(std::string_view prompt, std::string_view recall_text,
                      std::string_view default_text, int width);
// Form without a default text.
EditorAnswer EDREABLN(std::string_view prompt, std::string_view recall_text, int width);

// The editor of the file-name questions: EDREABLN with a field that scrolls
// sideways, so that a name as long as a path may be (MAX_PATH_TEXT_LENGTH)
// can be typed, recalled, offered as the default and edited; the editing keys
// are those of EDREABLN.
EditorAnswer edit_file_name(std::string_view prompt, std::string_view recall_text,
                            std::string_view default_text, int width);

// EDREABLN (full form, width ANSWER_WIDTH) asked until it is not aborted:
// every abort request goes to confirm_abort, and the same call is made again
// when the user cancels.
std::string read_answer(std::string_view prompt, std::string_view recall_text,
                        std::string_view default_text = {});

// ---- the questions -------------------------------------------------------------

// Returns true when help was requested ("?"); the answer is then unchanged.
bool ask_yes_no(std::string_view question, char default_letter, bool& answer);
// "?" shows "The item is self-explanatory." and asks again.
bool ask_yes_no_self_explanatory(std::string_view question, char default_letter);
// Returns true when help was requested; otherwise value holds an accepted integer.
bool ask_integer(std::string_view question, int lower, int upper, std::string_view default_text,
                 std::int16_t& value);

// The report writer's page pause: resets the counter; on the screen waits for Enter.
void page_pause(int& line_counter, bool to_file);

// Ctrl-C: TAB ends the program with the closing time line; any other key returns.
void confirm_abort(Real start_time);

void attention_signal();
void flush_type_ahead();
void complain_yes_no(char default_letter);
void show_self_explanatory();

// ---- pure helpers ----------------------------------------------------------------

// The prompt of a yes/no question: the question and the suffix that shows the
// default letter (already upper case) in upper case.
std::string yes_no_prompt(std::string_view question, char default_letter);

// An integer answer as a 16-bit signed value: leading blanks, an optional sign,
// then decimal digits up to the end. On failure false, with the 1-based
// position of the offending character, which always lies inside the answer:
// a missing digit at the end is reported at the last character, and a number
// beyond the 16-bit range at the digit that takes it out of range.
bool convert_integer_answer(std::string_view answer, std::int16_t& value, int& error_position);
