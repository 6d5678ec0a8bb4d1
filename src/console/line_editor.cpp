#include "console/line_editor.h"

#include <algorithm>

#include "support/types.h"

namespace {

constexpr int FIRST_PRINTABLE = 32;
constexpr int LAST_PRINTABLE = 254;

// Room for the answer: its last character may stand in the width's column.
std::size_t answer_room(const LineEditor& e)
{
    int room = e.width - e.start_column + 1;
    if (room < 0) room = 0;
    return std::min(static_cast<std::size_t>(room), MAX_TEXT_LENGTH);
}

int end_column(const LineEditor& e)
{
    return e.start_column + static_cast<int>(e.text.size());
}

void type_character(LineEditor& e, char c)
{
    // The line is full one character before the room ends for an insert, and
    // an overwrite is refused there as well.
    if (e.text.size() + 1 > answer_room(e)) {
        e.signal = true;
        return;
    }
    e.cursor_column += 1;
    std::size_t p = static_cast<std::size_t>(e.cursor_column - e.start_column);  // 1-based
    if (e.insert_mode) {
        e.text.insert(p - 1, 1, c);
    } else if (p > e.text.size()) {
        e.text.push_back(c);
    } else {
        e.text[p - 1] = c;
    }
    e.last_edit = e.text;
    e.redraw = LineRedraw::FromStart;
}

void backspace(LineEditor& e)
{
    if (e.cursor_column > e.start_column) {
        e.text.erase(static_cast<std::size_t>(e.cursor_column - e.start_column - 1), 1);
        e.redraw = LineRedraw::WholeLine;
        e.cursor_column -= 1;
    }
    e.last_edit = e.text;
}

void delete_under_cursor(LineEditor& e)
{
    std::size_t index = static_cast<std::size_t>(e.cursor_column - e.start_column);
    if (index < e.text.size()) e.text.erase(index, 1);
    e.redraw = LineRedraw::WholeLine;
    e.last_edit = e.text;
}

void escape(LineEditor& e)
{
    // After an edit the text being thrown away becomes what Cursor-Up offers.
    if (!e.last_edit.empty()) e.recall_text = e.text;
    e.text.clear();
    e.cursor_column = e.start_column;
    e.redraw = LineRedraw::WholeLine;
}

void recall(LineEditor& e)
{
    if (e.recall_text.empty()) {
        e.signal = true;
        return;
    }
    e.text = e.recall_text.substr(0, answer_room(e));
    e.cursor_column = end_column(e);
    e.redraw = LineRedraw::WholeLine;
}

EditStatus feed_extended(LineEditor& e, int scan)
{
    switch (scan) {
    case SCAN_HOME: e.cursor_column = e.start_column; break;
    case SCAN_END: e.cursor_column = end_column(e); break;
    case SCAN_LEFT:
        if (e.cursor_column > e.start_column) e.cursor_column -= 1;
        break;
    case SCAN_RIGHT:
        if (e.cursor_column < e.width && e.cursor_column < end_column(e)) e.cursor_column += 1;
        break;
    case SCAN_UP: recall(e); break;
    case SCAN_INS:
        e.insert_mode = !e.insert_mode;
        e.shape_changed = true;
        break;
    case SCAN_DEL: delete_under_cursor(e); break;
    default: e.signal = true; break;
    }
    return EditStatus::More;
}

}  // namespace

bool line_editor_fits(std::string_view prompt, std::string_view default_text, int width)
{
    long start_column = static_cast<long>(prompt.size()) + 1;
    return start_column + static_cast<long>(default_text.size()) <= width;
}

LineEditor start_line_editor(std::string_view prompt, std::string_view recall_text,
                             std::string_view default_text, int width)
{
    LineEditor e;
    e.prompt = cut_text(std::string(prompt));
    e.start_column = static_cast<int>(e.prompt.size()) + 1;
    e.width = width;
    e.text = cut_text(std::string(default_text));
    e.cursor_column = e.start_column;
    e.recall_text = cut_text(std::string(recall_text));
    return e;
}

EditStatus feed(LineEditor& e, Key key)
{
    e.signal = false;
    e.redraw = LineRedraw::None;
    e.shape_changed = false;

    if (key.code == 0) {
        // A lone extended-key prefix without its second code is ignored.
        if (key.scan == 0) return EditStatus::More;
        return feed_extended(e, key.scan);
    }
    switch (key.code) {
    case KEY_ENTER: return EditStatus::Done;
    case KEY_CTRL_C:
        e.text.clear();
        return EditStatus::Aborted;
    case KEY_BACKSPACE: backspace(e); return EditStatus::More;
    case KEY_ESC: escape(e); return EditStatus::More;
    default: break;
    }
    if (key.code >= FIRST_PRINTABLE && key.code <= LAST_PRINTABLE) {
        type_character(e, static_cast<char>(key.code));
    } else {
        e.signal = true;  // control codes without a meaning, and 255
    }
    return EditStatus::More;
}

CursorShape editor_cursor_shape(const LineEditor& e, CursorShape saved)
{
    CursorShape shape = saved;
    if (e.insert_mode) shape.start_line = INSERT_CURSOR_START;
    shape.start_line &= ~CURSOR_HIDDEN_BIT;
    return shape;
}
