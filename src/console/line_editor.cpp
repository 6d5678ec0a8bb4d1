#include "console/line_editor.h"

#include <algorithm>

#include "support/types.h"

namespace {

constexpr int FIRST_PRINTABLE = 32;
constexpr int LAST_PRINTABLE = 254;

// The columns of the field: its last character may stand in the width's column.
int field_columns(const LineEditor& e)
{
    int room = e.width - e.start_column + 1;
    return room < 0 ? 0 : room;
}

// Room for the answer: the field, or a scrolling field's own length.
std::size_t answer_room(const LineEditor& e)
{
    if (e.scrolling) return e.max_length;
    return std::min(static_cast<std::size_t>(field_columns(e)), MAX_TEXT_LENGTH);
}

// A scrolling field follows the cursor: the character under it is always
// shown, the cursor stands after the last column only at the end of the text,
// and no columns are left empty while text is hidden to the left.
void follow_cursor(LineEditor& e)
{
    if (!e.scrolling) return;
    const int field = field_columns(e);
    const int length = static_cast<int>(e.text.size());
    const int index = e.cursor_column - e.start_column;
    const int before = e.view_offset;
    int offset = e.view_offset;
    if (offset > 0 && length - offset < field) offset = std::max(0, length - field);
    const int last = index == length ? field : field - 1;
    if (index < offset) offset = index;
    if (index - offset > last) offset = index - last;
    e.view_offset = offset;
    if (offset != before) e.redraw = LineRedraw::WholeLine;
}

// Whether the whole text stands in the field: a scrolling field then
// behaves exactly as a plain one (Right stops at the width's column).
bool text_fits_field(const LineEditor& e)
{
    return !e.scrolling || static_cast<int>(e.text.size()) <= field_columns(e);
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
        if (e.cursor_column < end_column(e) && (e.cursor_column < e.width || !text_fits_field(e))) {
            e.cursor_column += 1;
        }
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

std::string line_echo_update(std::string_view old_text, int old_index, std::string_view new_text,
                             int new_index)
{
    auto back = [](int n) { return std::string(static_cast<std::size_t>(std::max(0, n)), '\b'); };
    if (old_text == new_text) {
        if (new_index >= old_index) {
            return std::string(new_text.substr(static_cast<std::size_t>(old_index),
                                               static_cast<std::size_t>(new_index - old_index)));
        }
        return back(old_index - new_index);
    }
    std::size_t same = 0;
    while (same < old_text.size() && same < new_text.size() && old_text[same] == new_text[same]) ++same;
    int from = std::min({static_cast<int>(same), old_index, new_index});
    std::string out = back(old_index - from);
    if (old_text.size() == new_text.size()) {
        // Only the changed characters are written (an overwrite), then the cursor moves.
        std::size_t end = new_text.size();
        while (end > same && old_text[end - 1] == new_text[end - 1]) --end;
        int at = std::max(from, static_cast<int>(end));
        out += new_text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(at - from));
        if (new_index >= at) {
            out += new_text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(new_index - at));
        } else {
            out += back(at - new_index);
        }
        return out;
    }
    out += new_text.substr(static_cast<std::size_t>(from));
    int blanks = std::max(0, static_cast<int>(old_text.size()) - static_cast<int>(new_text.size()));
    out.append(static_cast<std::size_t>(blanks), ' ');
    out += back(static_cast<int>(new_text.size()) + blanks - new_index);
    return out;
}

bool scrolling_line_editor_fits(std::string_view prompt, int width)
{
    return static_cast<long>(prompt.size()) + 1 <= width;
}

LineEditor start_scrolling_line_editor(std::string_view prompt, std::string_view recall_text,
                                       std::string_view default_text, int width,
                                       std::size_t max_length)
{
    LineEditor e;
    e.prompt = cut_text(std::string(prompt));
    e.start_column = static_cast<int>(e.prompt.size()) + 1;
    e.width = width;
    e.scrolling = true;
    e.max_length = max_length;
    e.text = std::string(default_text.substr(0, max_length));
    e.cursor_column = e.start_column;
    e.recall_text = std::string(recall_text.substr(0, max_length));
    return e;
}

std::string_view visible_text(const LineEditor& e)
{
    std::string_view text = e.text;
    if (!e.scrolling) return text;
    std::size_t offset = std::min(static_cast<std::size_t>(e.view_offset), text.size());
    return text.substr(offset, static_cast<std::size_t>(field_columns(e)));
}

int cursor_screen_column(const LineEditor& e)
{
    return e.scrolling ? e.cursor_column - e.view_offset : e.cursor_column;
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

namespace {

EditStatus feed_key(LineEditor& e, Key key)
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

}  // namespace

EditStatus feed(LineEditor& e, Key key)
{
    EditStatus status = feed_key(e, key);
    follow_cursor(e);
    return status;
}

CursorShape editor_cursor_shape(const LineEditor& e, CursorShape saved)
{
    CursorShape shape = saved;
    if (e.insert_mode) shape.start_line = INSERT_CURSOR_START;
    shape.start_line &= ~CURSOR_HIDDEN_BIT;
    return shape;
}
