#pragma once
// The one-line answer editor EDREABLN as a record and a feed function.
//
// feed() applies one key to the record and notes what the screen needs (a
// signal, a redraw, a new cursor shape) without drawing anything, so the
// editing rules can be exercised without a terminal. The blocking EDREABLN
// (dialogue.h) is a short loop: read a key, feed it, draw what was noted.

#include <string>
#include <string_view>

#include "platform/console.h"

// In insert mode the cursor runs from this scan line to the saved end line.
constexpr int INSERT_CURSOR_START = 3;
// The bit of a cursor's start line that hides it.
constexpr int CURSOR_HIDDEN_BIT = 0x20;

enum class EditStatus { More, Done, Aborted };

// What the last key needs on the screen.
enum class LineRedraw {
    None,       // only the cursor moves (it is placed before every key read)
    FromStart,  // the text from the start column (typing never shortens it)
    WholeLine,  // blanks over the width, then prompt and text from column 1
};

struct LineEditor {
    std::string prompt;
    int start_column = 1;  // length of the prompt + 1
    int width = 0;         // the largest column the line may use
    std::string text;      // the answer being edited
    // The column the cursor would have if the whole text stood on the line:
    // start_column .. start_column + text length. Without scrolling it is the
    // screen column; a scrolling field shows it at cursor_column - view_offset.
    int cursor_column = 1;
    std::string recall_text;  // offered by Cursor-Up; Esc may replace it
    std::string last_edit;    // the text after the last typing, Backspace or Del
    bool insert_mode = true;

    // A scrolling field (the file-name questions): the text may hold up to
    // max_length bytes, and the field between the start column and the width
    // shows its characters from the view_offset-th on.
    bool scrolling = false;
    std::size_t max_length = 0;
    int view_offset = 0;
    // A field of names (the scrolling ones): the text is UTF-8 and takes every
    // character a file system may hold, also those code page 437 lacks (a wide
    // one takes two columns). cursor_column then counts characters, not
    // columns: it is start_column + the index of the character at the cursor.
    bool unicode = false;

    // Effects of the last key fed.
    bool signal = false;
    LineRedraw redraw = LineRedraw::None;
    bool shape_changed = false;
};

// The range check of entry: false when the prompt and the default text leave
// no room on a line of the width.
bool line_editor_fits(std::string_view prompt, std::string_view default_text, int width);

// The record as the editor enters: text = default, cursor on its first character.
LineEditor start_line_editor(std::string_view prompt, std::string_view recall_text,
                             std::string_view default_text, int width);

// The same with a field that scrolls sideways: the text (the default too) may
// hold up to max_length characters, and every other key works as on a line
// that is wide enough. A field needs one column at least (the prompt shorter
// than the width).
LineEditor start_scrolling_line_editor(std::string_view prompt, std::string_view recall_text,
                                       std::string_view default_text, int width,
                                       std::size_t max_length);
bool scrolling_line_editor_fits(std::string_view prompt, int width);

// The part of the text the field shows, the screen column of the cursor, and
// the index of the cursor's character in the part shown.
std::string_view visible_text(const LineEditor& editor);
int cursor_screen_column(const LineEditor& editor);
int visible_cursor_index(const LineEditor& editor);

// What a terminal without cursor control (keys from a terminal, the screen
// output plain) is sent so that it shows the new text and cursor in place of
// the old: backspaces, the changed text and blanks over what became shorter.
// Indexes are 0-based positions of characters in the texts: bytes, or UTF-8
// characters when `unicode` (a wide one is backed over with two backspaces).
std::string line_echo_update(std::string_view old_text, int old_index, std::string_view new_text,
                             int new_index, bool unicode = false);

// One key. Done after Enter (text holds the answer); Aborted after Ctrl-C
// (the answer is empty).
EditStatus feed(LineEditor& editor, Key key);

// The shape for the current mode: the insert shape (a tall block) or the saved
// one, always visible.
CursorShape editor_cursor_shape(const LineEditor& editor, CursorShape saved);
