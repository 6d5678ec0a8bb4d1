#include "console/line_editor.h"

#include <algorithm>
#include <vector>

#include "platform/cp437.h"
#include "support/types.h"

namespace {

constexpr int FIRST_PRINTABLE = 32;
constexpr int LAST_PRINTABLE = 254;
constexpr char32_t FIRST_C1_CONTROL = 0x80;
constexpr char32_t LAST_C1_CONTROL = 0x9F;

// The columns of the field: its last character may stand in the width's column.
int field_columns(const LineEditor& e)
{
    // Both end columns count: width 20 and start column 11 leave 10. A negative result would
    // become a huge size in the casts that use it, so it is held at 0.
    int room = e.width - e.start_column + 1;
    return room < 0 ? 0 : room;
}

// Room for the answer: the field, or a scrolling field's own length (in
// bytes: a name's limit is the file system's).
std::size_t answer_room(const LineEditor& e)
{
    if (e.scrolling) return e.max_length;
    return std::min(static_cast<std::size_t>(field_columns(e)), MAX_TEXT_LENGTH);
}

// The characters of the text: where each one begins, and the columns of the
// text before it (prefix sums), both with one entry more for the end. In a
// field of names a character is a UTF-8 one and may take two columns; in
// every other field it is a byte that takes one.
struct TextUnits {
    std::vector<std::size_t> start;
    std::vector<int> columns_before;
    int count() const { return static_cast<int>(start.size()) - 1; }
    int columns(int from, int to) const
    {
        return columns_before[static_cast<std::size_t>(to)] -
               columns_before[static_cast<std::size_t>(from)];
    }
};

TextUnits units_of(std::string_view text, bool unicode)
{
    TextUnits u;
    u.start.reserve(text.size() + 1);
    u.columns_before.reserve(text.size() + 1);
    int columns = 0;
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        u.start.push_back(i);
        u.columns_before.push_back(columns);
        std::size_t length = unicode ? text_character_at(text, i, cp) : 1;
        columns += unicode && terminal_columns(cp) == 2 ? 2 : 1;
        i += length;
    }
    u.start.push_back(text.size());
    u.columns_before.push_back(columns);
    return u;
}

TextUnits units_of(const LineEditor& e) { return units_of(e.text, e.unicode); }

int cursor_screen_column_of(const LineEditor& e, const TextUnits& u)
{
    if (!e.scrolling) return e.cursor_column;
    int from = std::min(e.view_offset, u.count());
    int index = std::clamp(e.cursor_column - e.start_column, from, u.count());
    return e.start_column + u.columns(from, index);
}

int character_count(const LineEditor& e)
{
    return e.unicode ? static_cast<int>(text_character_count(e.text))
                     : static_cast<int>(e.text.size());
}

// A text cut to at most `room` bytes, at the end of a character.
std::string cut_to_room(std::string_view text, std::size_t room, bool unicode)
{
    if (text.size() <= room) return std::string(text);
    std::size_t end = room;
    if (unicode) {
        end = 0;
        char32_t cp;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t next = i + text_character_at(text, i, cp);
            if (next > room) break;
            end = i = next;
        }
    }
    return std::string(text.substr(0, end));
}

// A scrolling field follows the cursor: the character under it is always
// shown whole, the cursor stands after the last column only at the end of the
// text, and no columns are left empty while text is hidden to the left.
void follow_cursor(LineEditor& e)
{
    if (!e.scrolling) return;
    const int field = field_columns(e);
    const TextUnits u = units_of(e);
    const int length = u.count();
    // (After Ctrl-C the text is gone while the cursor stays where it was.)
    const int index = std::clamp(e.cursor_column - e.start_column, 0, length);
    const int before = e.view_offset;
    int offset = std::min(e.view_offset, length);
    while (offset > 0 && u.columns(offset - 1, length) <= field) --offset;
    if (index < offset) offset = index;
    auto needed = [&](int from) {
        return u.columns(from, index) + (index < length ? u.columns(index, index + 1) : 0);
    };
    while (offset < index && needed(offset) > field) ++offset;
    e.view_offset = offset;
    if (offset != before) e.redraw = LineRedraw::WholeLine;
}

// Whether the whole text stands in the field: a scrolling field then
// behaves exactly as a plain one (Right stops at the width's column).
bool text_fits_field(const LineEditor& e)
{
    if (!e.scrolling) return true;
    const TextUnits u = units_of(e);
    return u.columns(0, u.count()) <= field_columns(e);
}

int end_column(const LineEditor& e) { return e.start_column + character_count(e); }

// Right on a line whose text fits: the cursor goes no further than the
// width's column (past the character under it).
bool right_stays_in_width(const LineEditor& e)
{
    if (!e.unicode) return e.cursor_column < e.width;
    const TextUnits u = units_of(e);
    const int index = e.cursor_column - e.start_column;
    return cursor_screen_column_of(e, u) + u.columns(index, index + 1) <= e.width;
}

// Types one character, given as its bytes in the text (one byte, or the UTF-8
// form of a character in a field of names).
void type_character(LineEditor& e, std::string_view bytes)
{
    // The line is full one character before the room ends for an insert, and
    // an overwrite is refused there as well.
    if (e.text.size() + bytes.size() > answer_room(e)) {
        e.signal = true;
        return;
    }
    const TextUnits u = units_of(e);
    e.cursor_column += 1;
    int p = e.cursor_column - e.start_column;  // 1-based
    const std::size_t at = u.start[static_cast<std::size_t>(std::min(p - 1, u.count()))];
    if (e.insert_mode || p > u.count()) {
        e.text.insert(at, bytes);
    } else {
        e.text.replace(at, u.start[static_cast<std::size_t>(p)] - at, bytes);
    }
    e.last_edit = e.text;
    // In a field of names the columns may shrink (a narrow character over a
    // wide one) or the part shown end sooner: the whole line is drawn.
    e.redraw = e.unicode ? LineRedraw::WholeLine : LineRedraw::FromStart;
}

// Takes the character at the 0-based index out of the text.
void erase_character(LineEditor& e, int index)
{
    const TextUnits u = units_of(e);
    if (index < 0 || index >= u.count()) return;
    const std::size_t from = u.start[static_cast<std::size_t>(index)];
    e.text.erase(from, u.start[static_cast<std::size_t>(index) + 1] - from);
}

void backspace(LineEditor& e)
{
    if (e.cursor_column > e.start_column) {
        erase_character(e, e.cursor_column - e.start_column - 1);
        e.redraw = LineRedraw::WholeLine;
        e.cursor_column -= 1;
    }
    e.last_edit = e.text;
}

void delete_under_cursor(LineEditor& e)
{
    erase_character(e, e.cursor_column - e.start_column);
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
    e.text = cut_to_room(e.recall_text, answer_room(e), e.unicode);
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
        if (e.cursor_column < end_column(e) && (!text_fits_field(e) || right_stays_in_width(e))) {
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
    // Counting from the start column keeps one column free after the default: with width 79, a
    // prompt of 70 allows 8 characters, not 9.
    long start_column = static_cast<long>(prompt.size()) + 1;
    return start_column + static_cast<long>(default_text.size()) <= width;
}

std::string line_echo_update(std::string_view old_text, int old_index, std::string_view new_text,
                             int new_index, bool unicode)
{
    const TextUnits o = units_of(old_text, unicode);
    const TextUnits n = units_of(new_text, unicode);
    auto back = [](int columns) {
        return std::string(static_cast<std::size_t>(std::max(0, columns)), '\b');
    };
    auto chars = [](std::string_view text, const TextUnits& u, int from, int to) {
        std::size_t begin = u.start[static_cast<std::size_t>(from)];
        return std::string(text.substr(begin, u.start[static_cast<std::size_t>(to)] - begin));
    };
    auto character = [](std::string_view text, const TextUnits& u, int i) {
        return text.substr(u.start[static_cast<std::size_t>(i)],
                           u.start[static_cast<std::size_t>(i) + 1] -
                               u.start[static_cast<std::size_t>(i)]);
    };
    old_index = std::clamp(old_index, 0, o.count());
    new_index = std::clamp(new_index, 0, n.count());
    if (old_text == new_text) {
        if (new_index >= old_index) return chars(new_text, n, old_index, new_index);
        return back(o.columns(new_index, old_index));
    }
    int same = 0;
    while (same < o.count() && same < n.count() &&
           character(old_text, o, same) == character(new_text, n, same)) {
        ++same;
    }
    int from = std::min({same, old_index, new_index});
    std::string out = back(o.columns(from, old_index));
    bool same_columns = o.count() == n.count();
    for (int i = 0; same_columns && i < n.count(); ++i)
        same_columns = o.columns(i, i + 1) == n.columns(i, i + 1);
    if (same_columns) {
        // Only the changed characters are written (an overwrite), then the cursor moves.
        int end = n.count();
        while (end > same && character(old_text, o, end - 1) == character(new_text, n, end - 1))
            --end;
        int at = std::max(from, end);
        out += chars(new_text, n, from, at);
        if (new_index >= at) {
            out += chars(new_text, n, at, new_index);
        } else {
            out += back(n.columns(new_index, at));
        }
        return out;
    }
    out += chars(new_text, n, from, n.count());
    int blanks = std::max(0, o.columns(0, o.count()) - n.columns(0, n.count()));
    out.append(static_cast<std::size_t>(blanks), ' ');
    out += back(n.columns(new_index, n.count()) + blanks);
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
    e.unicode = true;
    e.max_length = max_length;
    e.text = cut_to_room(default_text, max_length, true);
    e.cursor_column = e.start_column;
    e.recall_text = cut_to_room(recall_text, max_length, true);
    return e;
}

std::string_view visible_text(const LineEditor& e)
{
    std::string_view text = e.text;
    if (!e.scrolling) return text;
    const TextUnits u = units_of(e);
    const int field = field_columns(e);
    int from = std::min(e.view_offset, u.count());
    int to = from;
    while (to < u.count() && u.columns(from, to + 1) <= field) ++to;
    const std::size_t begin = u.start[static_cast<std::size_t>(from)];
    return text.substr(begin, u.start[static_cast<std::size_t>(to)] - begin);
}

int cursor_screen_column(const LineEditor& e)
{
    if (!e.scrolling) return e.cursor_column;
    return cursor_screen_column_of(e, units_of(e));
}

int visible_cursor_index(const LineEditor& e)
{
    return e.cursor_column - e.start_column - (e.scrolling ? e.view_offset : 0);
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

// A character in a field of names, kept as UTF-8; the C1 control codes are
// refused as the other control codes are.
void type_unicode_character(LineEditor& e, char32_t cp)
{
    if (cp >= FIRST_C1_CONTROL && cp <= LAST_C1_CONTROL) {
        e.signal = true;
        return;
    }
    std::string bytes;
    append_utf8(bytes, cp);
    type_character(e, bytes);
}

EditStatus feed_key(LineEditor& e, Key key)
{
    e.signal = false;
    e.redraw = LineRedraw::None;
    e.shape_changed = false;

    if (key.code == 0) {
        // A lone extended-key prefix without its second code is ignored.
        if (key.scan == 0) return EditStatus::More;
        // A character that code page 437 lacks belongs in a name only.
        if (e.unicode && key.character != 0) {
            type_unicode_character(e, key.character);
            return EditStatus::More;
        }
        return feed_extended(e, key.scan);
    }
    switch (key.code) {
    case KEY_ENTER: return EditStatus::Done;
    case KEY_CTRL_C: e.text.clear(); return EditStatus::Aborted;
    case KEY_BACKSPACE: backspace(e); return EditStatus::More;
    case KEY_ESC: escape(e); return EditStatus::More;
    default: break;
    }
    if (key.code >= FIRST_PRINTABLE && key.code <= LAST_PRINTABLE) {
        if (e.unicode) {
            type_unicode_character(e, cp437_to_unicode(static_cast<unsigned char>(key.code)));
        } else {
            const char c = static_cast<char>(key.code);
            type_character(e, std::string_view(&c, 1));
        }
    } else {
        e.signal = true;  // control codes without a meaning, and 255
    }
    return EditStatus::More;
}

}  // namespace

EditStatus feed(LineEditor& e, Key key)
{
    EditStatus status = feed_key(e, key);
    // Bytes of a name that are not UTF-8 on their own may become one character
    // when what stood between them is taken out: the cursor stays in the text.
    if (e.unicode && status == EditStatus::More) {
        e.cursor_column = std::clamp(e.cursor_column, e.start_column, end_column(e));
    }
    follow_cursor(e);
    return status;
}

CursorShape editor_cursor_shape(const LineEditor& e, CursorShape saved)
{
    CursorShape shape = saved;
    if (e.insert_mode) shape.start_line = INSERT_CURSOR_START;
    // The saved shape may itself be hidden, so the bit is cleared in both modes.
    shape.start_line &= ~CURSOR_HIDDEN_BIT;
    return shape;
}
