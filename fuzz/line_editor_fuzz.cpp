// Bytes through the key decoder into the line editor, as a typed answer goes.
// The first byte chooses scripted or terminal decoding, insert or overwrite
// and the width; the next bytes, up to a NUL, are the prompt and default.
//
// What must hold:
//  - the decoder uses every byte exactly once: each event consumes at least
//    one byte and no more than are waiting, and with all bytes there it never
//    asks for more;
//  - after every key the answer fits its field and the cursor stays between
//    the start of the answer and the character after its end; in a field of
//    names (which scrolls sideways and takes any character, a wide one in two
//    columns) the text keeps its length, the part shown fits the field and
//    holds the cursor's character;
//  - the line as drawn (a model row that applies each noted redraw the way
//    the screen does) shows the prompt and exactly the edited text, nothing
//    left over from before.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/line_editor.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "support/types.h"

namespace {

constexpr int ROW_WIDTH = 80;
constexpr std::size_t NAME_FIELD_LENGTH = 300;  // short, so that the field's limit is reached

[[noreturn]] void check_failed(const char* condition, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, line, condition);
    std::abort();
}
#define check(condition) ((condition) ? (void)0 : check_failed(#condition, __LINE__))

// One row of the screen as the editor draws it, a cell per column: a byte
// of an ordinary field, a character of a field of names (a wide one in two
// cells, the right one marked).
constexpr char32_t RIGHT_HALF = 0xFFFFFFFF;

struct DrawnRow {
    std::u32string cells = std::u32string(ROW_WIDTH + 1, U' ');  // 1-based

    void write_at(int column, std::string_view text, bool unicode)
    {
        char32_t cp;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t length = 1;
            int columns = 1;
            if (unicode) {
                length = text_character_at(text, i, cp);
                columns = terminal_columns(cp) == 2 ? 2 : 1;
            } else {
                cp = static_cast<unsigned char>(text[i]);
            }
            i += length;
            put(column++, cp);
            if (columns == 2) put(column++, RIGHT_HALF);
        }
    }
    void put(int column, char32_t cp)
    {
        if (column >= 1 && column <= ROW_WIDTH) cells[static_cast<std::size_t>(column)] = cp;
    }
};

void draw(DrawnRow& row, const LineEditor& e)
{
    switch (e.redraw) {
    case LineRedraw::None: break;
    case LineRedraw::FromStart: row.write_at(e.start_column, visible_text(e), e.unicode); break;
    case LineRedraw::WholeLine:
        row.write_at(1, std::string(static_cast<std::size_t>(e.width), ' '), false);
        row.write_at(1, e.prompt, false);
        row.write_at(e.start_column, visible_text(e), e.unicode);
        break;
    }
}

void check_editor(const LineEditor& e, const DrawnRow& row)
{
    int room = e.width - e.start_column + 1;
    if (e.scrolling) {
        // A field of names: up to its length in bytes; the part shown fits the
        // field and holds the cursor's character, the cursor stands after the
        // field's last column only at the end of the text.
        const int count = static_cast<int>(text_character_count(e.text));
        const int index = e.cursor_column - e.start_column;
        check(e.text.size() <= e.max_length);
        check(index >= 0 && index <= count);
        check(e.view_offset >= 0 && e.view_offset <= index);
        check(text_columns(visible_text(e)) <= room);
        const int shown = static_cast<int>(text_character_count(visible_text(e)));
        check(index - e.view_offset <= shown);
        check(index == count || index - e.view_offset < shown);
        const int column = cursor_screen_column(e);
        check(column >= e.start_column && column <= e.width + 1);
        check(column <= e.width || index == count);
    } else {
        check(static_cast<int>(e.text.size()) <= (room > 0 ? room : 0));
        check(e.text.size() <= MAX_TEXT_LENGTH);
        check(e.cursor_column >= e.start_column);
        check(e.cursor_column <= e.start_column + static_cast<int>(e.text.size()));
    }
    DrawnRow expected;
    expected.write_at(1, e.prompt, false);
    expected.write_at(e.start_column, visible_text(e), e.unicode);
    check(row.cells.substr(1, static_cast<std::size_t>(e.width)) ==
          expected.cells.substr(1, static_cast<std::size_t>(e.width)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const bool scripted = data[0] & 1;
    const int width = 20 + (data[0] >> 1) % 60;  // 20..79
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t split = rest.find('\0');
    std::string_view head =
        split == std::string_view::npos ? std::string_view() : rest.substr(0, split);
    std::string_view bytes = split == std::string_view::npos ? rest : rest.substr(split + 1);
    std::size_t prompt_length =
        head.empty() ? 0 : static_cast<unsigned char>(head[0]) % (head.size());
    std::string_view prompt = head.empty() ? std::string_view("? ") : head.substr(1, prompt_length);
    std::string_view default_text =
        head.empty() ? std::string_view() : head.substr(1 + prompt_length);
    for (char c : prompt) {
        if (static_cast<unsigned char>(c) < ' ') return 0;  // prompts are printable text
    }
    // Every other input edits a field of names, which scrolls and takes any character.
    const bool names = (data[0] ^ data[size - 1]) & 1;
    if (names ? !scrolling_line_editor_fits(prompt, width)
              : !line_editor_fits(prompt, default_text, width)) {
        return 0;
    }

    LineEditor e = names ? start_scrolling_line_editor(prompt, "RECALLED \u6570\u0142",
                                                       default_text, width, NAME_FIELD_LENGTH)
                         : start_line_editor(prompt, "RECALLED", default_text, width);
    if (data[0] & 0x80) {
        check(feed(e, Key{0, SCAN_INS}) == EditStatus::More);
    }
    DrawnRow row;
    row.write_at(1, e.prompt, false);
    row.write_at(e.start_column, visible_text(e), e.unicode);
    check_editor(e, row);

    KeyDecoder decoder;
    decoder.scripted = scripted;
    std::size_t at = 0;
    while (at < bytes.size()) {
        DecodedKey d = decode_key(decoder, bytes.substr(at), true);
        check(d.status != DecodeStatus::NeedMore);
        check(d.consumed >= 1 && d.consumed <= bytes.size() - at);
        at += d.consumed;
        if (d.status != DecodeStatus::Key) continue;
        EditStatus status = feed(e, d.key);
        if (status == EditStatus::Aborted) return 0;
        draw(row, e);
        check_editor(e, row);
        if (status == EditStatus::Done) return 0;
    }
    // With no bytes at all the decoder always waits.
    check(decode_key(decoder, std::string_view(), true).status == DecodeStatus::NeedMore);
    return 0;
}
