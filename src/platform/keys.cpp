#include "platform/keys.h"

#include "platform/cp437.h"

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char BEL = 0x07;
constexpr unsigned char DEL = 0x7F;

// Longer sequences are not keys; they are cut off here so that a stray
// introducer cannot swallow the rest of a script.
constexpr std::size_t MAX_SEQUENCE_LENGTH = 64;
// Counted from the ESC, like the limit above: a string still open at index 4096 is given up there,
// and what follows is decoded as ordinary input.
constexpr std::size_t MAX_STRING_LENGTH = 4096;

constexpr Key UNKNOWN_KEY{0, SCAN_UNKNOWN};

enum class Modifier { None, Shift, Ctrl, Alt };

// xterm's modifier parameter is 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8). The
// BIOS gives Alt precedence over Ctrl, and Ctrl over Shift.
Modifier modifier_from_parameter(int parameter)
{
    // 0 and 1 both mean no modifier. 7 gives the bits 6, Alt and Ctrl, and the order of the tests
    // makes that Alt; Meta alone (9, bits 8) passes every test and counts as None.
    int bits = parameter > 1 ? parameter - 1 : 0;
    if (bits & 2) return Modifier::Alt;
    if (bits & 4) return Modifier::Ctrl;
    if (bits & 1) return Modifier::Shift;
    return Modifier::None;
}

enum EditKey {
    EDIT_UP,
    EDIT_DOWN,
    EDIT_RIGHT,
    EDIT_LEFT,
    EDIT_HOME,
    EDIT_END,
    EDIT_INS,
    EDIT_DEL,
    EDIT_PGUP,
    EDIT_PGDN,
    EDIT_KEY_COUNT
};

struct EditKeyScans {
    int plain, ctrl, alt;  // Shift gives the plain code, as the BIOS does for the grey keys
};

constexpr EditKeyScans EDIT_KEY_SCANS[EDIT_KEY_COUNT] = {
    {SCAN_UP, SCAN_CTRL_UP, SCAN_ALT_UP},          {SCAN_DOWN, SCAN_CTRL_DOWN, SCAN_ALT_DOWN},
    {SCAN_RIGHT, SCAN_CTRL_RIGHT, SCAN_ALT_RIGHT}, {SCAN_LEFT, SCAN_CTRL_LEFT, SCAN_ALT_LEFT},
    {SCAN_HOME, SCAN_CTRL_HOME, SCAN_ALT_HOME},    {SCAN_END, SCAN_CTRL_END, SCAN_ALT_END},
    {SCAN_INS, SCAN_CTRL_INS, SCAN_ALT_INS},       {SCAN_DEL, SCAN_CTRL_DEL, SCAN_ALT_DEL},
    {SCAN_PGUP, SCAN_CTRL_PGUP, SCAN_ALT_PGUP},    {SCAN_PGDN, SCAN_CTRL_PGDN, SCAN_ALT_PGDN},
};

Key edit_key(EditKey k, Modifier m)
{
    const EditKeyScans& s = EDIT_KEY_SCANS[k];
    switch (m) {
    case Modifier::Ctrl: return {0, s.ctrl};
    case Modifier::Alt: return {0, s.alt};
    default: return {0, s.plain};
    }
}

// F1..F12.
Key function_key(int number, Modifier m)
{
    // F11 and F12 do not continue the run of F1 to F10: 59 + 10 would be 69, but F11 is 133.
    if (number >= 11) {
        bool f12 = number == 12;
        switch (m) {
        case Modifier::Shift: return {0, f12 ? SCAN_SHIFT_F12 : SCAN_SHIFT_F11};
        case Modifier::Ctrl: return {0, f12 ? SCAN_CTRL_F12 : SCAN_CTRL_F11};
        case Modifier::Alt: return {0, f12 ? SCAN_ALT_F12 : SCAN_ALT_F11};
        default: return {0, f12 ? SCAN_F12 : SCAN_F11};
        }
    }
    // Each modifier has its own run of ten codes in the same order, so Ctrl-F5 is 94 + 4 = 98.
    int offset = number - 1;
    switch (m) {
    case Modifier::Shift: return {0, SCAN_SHIFT_F1 + offset};
    case Modifier::Ctrl: return {0, SCAN_CTRL_F1 + offset};
    case Modifier::Alt: return {0, SCAN_ALT_F1 + offset};
    default: return {0, SCAN_F1 + offset};
    }
}

// The keys of the "ESC [ n ~" form (also rxvt's "$" and "^" endings).
Key tilde_key(int n, Modifier m)
{
    switch (n) {
    case 1:
    case 7: return edit_key(EDIT_HOME, m);
    case 2: return edit_key(EDIT_INS, m);
    case 3: return edit_key(EDIT_DEL, m);
    case 4:
    case 8: return edit_key(EDIT_END, m);
    case 5: return edit_key(EDIT_PGUP, m);
    case 6: return edit_key(EDIT_PGDN, m);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return function_key(n - 10, m);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return function_key(n - 11, m);
    case 23:
    case 24: return function_key(n - 12, m);
    default: return UNKNOWN_KEY;
    }
}

// Final bytes shared by CSI and SS3: A-D cursor keys, H/F Home/End, P-S F1-F4.
bool letter_key(unsigned char final, Modifier m, Key& key)
{
    switch (final) {
    case 'A': key = edit_key(EDIT_UP, m); return true;
    case 'B': key = edit_key(EDIT_DOWN, m); return true;
    case 'C': key = edit_key(EDIT_RIGHT, m); return true;
    case 'D': key = edit_key(EDIT_LEFT, m); return true;
    case 'H': key = edit_key(EDIT_HOME, m); return true;
    case 'F': key = edit_key(EDIT_END, m); return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': key = function_key(final - 'P' + 1, m); return true;
    default: return false;
    }
}

// rxvt's cursor keys with lower-case finals a-d.
EditKey rxvt_arrow(unsigned char final)
{
    switch (final) {
    case 'a': return EDIT_UP;
    case 'b': return EDIT_DOWN;
    case 'c': return EDIT_RIGHT;
    // The callers pass 'a' to 'd' only, so this is 'd'.
    default: return EDIT_LEFT;
    }
}

struct Parameters {
    bool private_marker = false;  // '<', '=', '>' or '?' first: a terminal's answer, not a key
    unsigned char marker = 0;
    int count = 0;
    int values[4] = {0, 0, 0, 0};
    bool only_digits = true;  // digits and ';' only
};

Parameters parse_parameters(std::string_view p)
{
    Parameters out;
    std::size_t i = 0;
    if (!p.empty() && p[0] >= '<' && p[0] <= '?') {
        out.private_marker = true;
        out.marker = static_cast<unsigned char>(p[0]);
        out.only_digits = false;
        i = 1;
    }
    if (i < p.size()) out.count = 1;
    bool in_subparameter = false;
    for (; i < p.size(); ++i) {
        char c = p[i];
        if (c == ';') {
            ++out.count;
            in_subparameter = false;
        } else if (c == ':') {
            in_subparameter = true;
            out.only_digits = false;
        } else if (c >= '0' && c <= '9') {
            int k = out.count - 1;
            if (!in_subparameter && k < 4 && out.values[k] < 10000)
                out.values[k] = out.values[k] * 10 + (c - '0');
        } else {
            out.only_digits = false;
        }
    }
    return out;
}

DecodedKey key_event(Key key, std::size_t consumed, SequenceKind kind = SequenceKind::Keyboard)
{
    DecodedKey d;
    d.status = DecodeStatus::Key;
    d.key = key;
    d.consumed = consumed;
    d.kind = kind;
    return d;
}

DecodedKey need_more() { return DecodedKey{}; }

// A sequence that stops before it is complete: what came is one unusable key.
DecodedKey cut_off(std::size_t consumed, SequenceKind kind = SequenceKind::Keyboard)
{
    return key_event(UNKNOWN_KEY, consumed, kind);
}

// The three ranges do not overlap, so a byte has one role at most. Control bytes, DEL and bytes
// from 0x80 up have none and break a sequence off.
bool is_parameter_byte(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate_byte(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool is_final_byte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

Key csi_key(const Parameters& p, std::string_view intermediates, unsigned char final)
{
    if (p.private_marker || !intermediates.empty()) return UNKNOWN_KEY;
    Modifier m = modifier_from_parameter(p.count >= 2 ? p.values[1] : 1);
    Key key{};
    if (letter_key(final, m, key)) return key;
    switch (final) {
    case 'Z': return {0, SCAN_SHIFT_TAB};
    case '~': return tilde_key(p.values[0], m);
    case '^':
    case '@': return tilde_key(p.values[0], Modifier::Ctrl);  // rxvt Ctrl, Ctrl-Shift
    case 'a':
    case 'b':
    case 'c':
    case 'd': return edit_key(rxvt_arrow(final), Modifier::None);  // rxvt Shift
    default: return UNKNOWN_KEY;
    }
}

// ESC [ ...
DecodedKey decode_csi(std::string_view b, bool no_more)
{
    std::size_t n = b.size();
    // The Linux console's F1-F5: ESC [ [ A..E.
    if (n > 2 && b[2] == '[') {
        if (n == 3) return no_more ? cut_off(3) : need_more();
        unsigned char c = static_cast<unsigned char>(b[3]);
        if (c >= 'A' && c <= 'E') return key_event(function_key(c - 'A' + 1, Modifier::None), 4);
        return cut_off(3);
    }
    std::size_t j = 2;
    while (j < n && j < MAX_SEQUENCE_LENGTH && is_parameter_byte(static_cast<unsigned char>(b[j])))
        ++j;
    Parameters p = parse_parameters(b.substr(2, j - 2));
    // rxvt's Shift forms end with '$', which the grammar takes as an intermediate.
    if (j < n && b[j] == '$' && !p.private_marker && p.only_digits && p.count > 0) {
        return key_event(tilde_key(p.values[0], Modifier::Shift), j + 1);
    }
    std::size_t intermediates_start = j;
    while (j < n && j < MAX_SEQUENCE_LENGTH &&
           is_intermediate_byte(static_cast<unsigned char>(b[j])))
        ++j;
    if (j >= MAX_SEQUENCE_LENGTH) return cut_off(j);
    if (j >= n) return no_more ? cut_off(n) : need_more();
    unsigned char final = static_cast<unsigned char>(b[j]);
    if (!is_final_byte(final)) return cut_off(j);  // the stray byte is decoded on its own
    SequenceKind kind = (p.private_marker && p.marker == '?' && final == 'c')
                            ? SequenceKind::DeviceAttributes
                            : SequenceKind::Keyboard;
    return key_event(csi_key(p, b.substr(intermediates_start, j - intermediates_start), final),
                     j + 1, kind);
}

// The application keypad (SS3 j..y, M, X), in case a program before us left it on.
bool keypad_key(unsigned char final, Key& key)
{
    constexpr std::string_view KEYPAD = "*+,-./0123456789";
    if (final >= 'j' && final <= 'y') {
        key = {static_cast<unsigned char>(KEYPAD[final - 'j']), 0};
        return true;
    }
    if (final == 'M') {
        key = {KEY_ENTER, 0};
        return true;
    }
    if (final == 'X') {
        key = {'=', 0};
        return true;
    }
    return false;
}

// ESC O ...
DecodedKey decode_ss3(std::string_view b, bool no_more)
{
    std::size_t n = b.size();
    std::size_t j = 2;
    while (j < n && j < MAX_SEQUENCE_LENGTH && is_parameter_byte(static_cast<unsigned char>(b[j])))
        ++j;
    if (j >= MAX_SEQUENCE_LENGTH) return cut_off(j);
    if (j >= n) return no_more ? cut_off(n) : need_more();
    unsigned char final = static_cast<unsigned char>(b[j]);
    if (!is_final_byte(final)) return cut_off(j);
    Parameters p = parse_parameters(b.substr(2, j - 2));
    // SS3 carries the modifier as its only (or second) parameter: ESC O 2 P, ESC O 1 ; 2 P.
    Modifier m =
        modifier_from_parameter(p.count >= 2 ? p.values[1] : (p.count == 1 ? p.values[0] : 1));
    Key key{};
    if (p.private_marker) return cut_off(j + 1);
    if (letter_key(final, m, key)) return key_event(key, j + 1);
    if (final >= 'a' && final <= 'd')
        return key_event(edit_key(rxvt_arrow(final), Modifier::Ctrl), j + 1);
    if (keypad_key(final, key)) return key_event(key, j + 1);
    return cut_off(j + 1);
}

// DCS, OSC, APC, PM and SOS: everything up to ST (ESC \) or BEL. A control
// byte inside ends the string early: terminal answers hold none, and a line
// end in a script must never be swallowed.
DecodedKey decode_control_string(std::string_view b, bool no_more)
{
    constexpr SequenceKind K = SequenceKind::ControlString;
    std::size_t n = b.size();
    for (std::size_t j = 2; j < n; ++j) {
        if (j >= MAX_STRING_LENGTH) return cut_off(j, K);
        auto c = static_cast<unsigned char>(b[j]);
        if (c == BEL) return key_event(UNKNOWN_KEY, j + 1, K);
        if (c == ESC) {
            // This ESC may be the first half of ESC \, so its partner is awaited. If none comes,
            // the string ends before the ESC, which the next call decodes as a key.
            if (j + 1 >= n) return no_more ? cut_off(j, K) : need_more();
            if (b[j + 1] == '\\') return key_event(UNKNOWN_KEY, j + 2, K);
            return cut_off(j, K);
        }
        if (c < 0x20) return cut_off(j, K);
    }
    return no_more ? cut_off(n, K) : need_more();
}

// Alt with a printable character, which terminals send as ESC and the
// character: the DOS scan code of Alt and a letter, a digit, "-" or "=", and
// an extended key without a code of its own for the others.
Key alt_key(unsigned char c)
{
    // Alt-A .. Alt-Z.
    constexpr int LETTER_SCANS[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (c >= 'a' && c <= 'z') return {0, LETTER_SCANS[c - 'a']};
    if (c >= 'A' && c <= 'Z') return {0, LETTER_SCANS[c - 'A']};
    if (c >= '1' && c <= '9') return {0, SCAN_ALT_1 + (c - '1')};
    if (c == '0') return {0, SCAN_ALT_1 + 9};
    if (c == '-') return {0, SCAN_ALT_1 + 10};
    if (c == '=') return {0, SCAN_ALT_1 + 11};
    return UNKNOWN_KEY;
}

DecodedKey decode_escape(std::string_view b, bool no_more)
{
    if (b.size() == 1) return no_more ? key_event({KEY_ESC, 0}, 1) : need_more();
    switch (b[1]) {
    case '[': return decode_csi(b, no_more);
    case 'O': return decode_ss3(b, no_more);
    case 'P':
    case ']':
    case '_':
    case '^':
    case 'X': return decode_control_string(b, no_more);
    case '\t': return key_event({0, SCAN_SHIFT_TAB}, 2);
    default: break;
    }
    auto next = static_cast<unsigned char>(b[1]);
    if (next >= 0x20 && next < DEL) return key_event(alt_key(next), 2);
    return key_event({KEY_ESC, 0}, 1);
}

bool in_range(unsigned char b, unsigned char low, unsigned char high)
{
    return b >= low && b <= high;
}

DecodedKey decode_utf8_key(std::string_view b, bool no_more)
{
    auto b0 = static_cast<unsigned char>(b[0]);
    const DecodedKey as_cp437_byte = key_event({b0, 0}, 1);
    std::size_t len;
    char32_t cp;
    if (in_range(b0, 0xC2, 0xDF)) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (in_range(b0, 0xE0, 0xEF)) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (in_range(b0, 0xF0, 0xF4)) {
        len = 4;
        cp = b0 & 0x07;
    } else
        return as_cp437_byte;
    for (std::size_t k = 1; k < len; ++k) {
        if (k >= b.size()) return no_more ? as_cp437_byte : need_more();
        auto c = static_cast<unsigned char>(b[k]);
        unsigned char low = 0x80, high = 0xBF;
        if (k == 1) {
            // No overlong forms, no surrogates, nothing beyond U+10FFFF.
            if (b0 == 0xE0) low = 0xA0;
            if (b0 == 0xED) high = 0x9F;
            if (b0 == 0xF0) low = 0x90;
            if (b0 == 0xF4) high = 0x8F;
        }
        if (!in_range(c, low, high)) return as_cp437_byte;
        cp = (cp << 6) | (c & 0x3F);
    }
    int byte = unicode_to_cp437(cp);
    if (byte < 0) return key_event({0, SCAN_UNKNOWN, cp}, len);
    return key_event({byte, 0}, len);
}

}  // namespace

DecodedKey decode_key(KeyDecoder& decoder, std::string_view bytes, bool no_more_bytes)
{
    if (bytes.empty()) return need_more();
    auto b0 = static_cast<unsigned char>(bytes[0]);
    if (decoder.after_cr) {
        decoder.after_cr = false;
        if (b0 == '\n') {
            DecodedKey d;
            d.status = DecodeStatus::Skipped;
            d.consumed = 1;
            return d;
        }
    }
    switch (b0) {
    case 0: return key_event({0, SCAN_CTRL_SPACE}, 1);
    case '\b':
    case DEL: return key_event({KEY_BACKSPACE, 0}, 1);
    case '\r': decoder.after_cr = decoder.scripted; return key_event({KEY_ENTER, 0}, 1);
    case '\n': return key_event({decoder.scripted ? KEY_ENTER : '\n', 0}, 1);
    case ESC: return decode_escape(bytes, no_more_bytes);
    default: break;
    }
    if (b0 < 0x80) return key_event({b0, 0}, 1);
    return decode_utf8_key(bytes, no_more_bytes);
}
