// Bytes through the key decoder into the line editor, as a typed answer goes.
// The first byte chooses scripted or terminal decoding, insert or overwrite
// and the width; the next bytes, up to a NUL, are the prompt and default.
//
// What must hold:
//  - the decoder uses every byte exactly once: each event consumes at least
//    one byte and no more than are waiting, and with all bytes there it never
//    asks for more;
//  - after every key the answer fits its field and the cursor stays between
//    the start of the answer and the character after its end;
//  - the line as drawn (a model row that applies each noted redraw the way
//    the screen does) shows the prompt and exactly the edited text, nothing
//    left over from before.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/line_editor.h"
#include "platform/keys.h"
#include "support/types.h"

namespace {

constexpr int ROW_WIDTH = 80;

[[noreturn]] void check_failed(const char* condition, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, line, condition);
    std::abort();
}
#define check(condition) ((condition) ? (void)0 : check_failed(#condition, __LINE__))

struct DrawnRow {
    std::string cells = std::string(ROW_WIDTH + 1, ' ');  // 1-based

    void write_at(int column, std::string_view text)
    {
        for (char c : text) {
            if (column >= 1 && column <= ROW_WIDTH) cells[static_cast<std::size_t>(column)] = c;
            ++column;
        }
    }
};

void draw(DrawnRow& row, const LineEditor& e)
{
    switch (e.redraw) {
    case LineRedraw::None: break;
    case LineRedraw::FromStart: row.write_at(e.start_column, e.text); break;
    case LineRedraw::WholeLine:
        row.write_at(1, std::string(static_cast<std::size_t>(e.width), ' '));
        row.write_at(1, e.prompt + e.text);
        break;
    }
}

void check_editor(const LineEditor& e, const DrawnRow& row)
{
    int room = e.width - e.start_column + 1;
    check(static_cast<int>(e.text.size()) <= (room > 0 ? room : 0));
    check(e.text.size() <= MAX_TEXT_LENGTH);
    check(e.cursor_column >= e.start_column);
    check(e.cursor_column <= e.start_column + static_cast<int>(e.text.size()));
    std::string shown = row.cells.substr(1, static_cast<std::size_t>(e.width));
    std::string expected = e.prompt + e.text;
    expected.resize(static_cast<std::size_t>(e.width), ' ');
    check(shown == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const bool scripted = data[0] & 1;
    const int width = 20 + (data[0] >> 1) % 60;  // 20..79
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t split = rest.find('\0');
    std::string_view head = split == std::string_view::npos ? std::string_view() : rest.substr(0, split);
    std::string_view bytes = split == std::string_view::npos ? rest : rest.substr(split + 1);
    std::size_t prompt_length = head.empty() ? 0 : static_cast<unsigned char>(head[0]) % (head.size());
    std::string_view prompt = head.empty() ? std::string_view("? ") : head.substr(1, prompt_length);
    std::string_view default_text = head.empty() ? std::string_view() : head.substr(1 + prompt_length);
    for (char c : prompt) {
        if (static_cast<unsigned char>(c) < ' ') return 0;  // prompts are printable text
    }
    if (!line_editor_fits(prompt, default_text, width)) return 0;

    LineEditor e = start_line_editor(prompt, "RECALLED", default_text, width);
    if (data[0] & 0x80) {
        check(feed(e, Key{0, SCAN_INS}) == EditStatus::More);
    }
    DrawnRow row;
    row.write_at(1, e.prompt + e.text);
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
