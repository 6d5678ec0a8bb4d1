/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8, and measures characters in
 * terminal columns. One table holds the upper 128 characters: it is indexed to get from byte to
 * code point and searched for the way back. UTF-8 is read through a single strict decoder that
 * reports invalid bytes with length 0, and its callers differ in what they make of that: the
 * validity check fails, the conversion to CP437 keeps the byte, and the mixed-text functions read
 * it as a CP437 character. The loops over a text step at least one byte each time, so they end on
 * any input.
 */
#include "platform/cp437.h"

#include <array>
#include <clocale>
#include <cwchar>
#include <locale.h>

namespace {

// The index is the byte less 128: byte 0x84 is entry 4, U+00E4. The order is therefore fixed, and
// a dropped entry would shift those after it and leave a silent zero at the end.
constexpr std::array<char32_t, 128> HIGH_HALF = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Decodes one UTF-8 sequence at bytes[i]; returns its length, 0 when invalid.
std::size_t decode_utf8(std::string_view bytes, std::size_t i, char32_t& cp)
{
    // i must lie inside bytes, since the first byte is read without a test. When the result is 0,
    // cp may be unset or half built, so callers look at the length first.
    auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    // The smallest code point that needs this many bytes; anything lower is an overlong form and
    // is refused at the end.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        // A continuation byte (80 to BF) or F8 and above cannot start a sequence.
        return 0;
    }
    if (i + len > bytes.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(bytes[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 95 94 gives 0x02, then 0x95, then 0x2554.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms (C0 80 would give 0), values past the end of Unicode, and the
    // surrogates, which UTF-8 does not allow.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

// The caller passes a valid code point; nothing is tested here. U+00E4 takes the second branch:
// 0xC0 | 3 and 0x80 | 0x24 give C3 A4.
void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t cp437_to_unicode(unsigned char byte)
{
    return byte < 128 ? static_cast<char32_t>(byte) : HIGH_HALF[byte - 128];
}

int unicode_to_cp437(char32_t code_point)
{
    if (code_point < 128) return static_cast<int>(code_point);
    for (std::size_t i = 0; i < HIGH_HALF.size(); ++i) {
        if (HIGH_HALF[i] == code_point) return static_cast<int>(i + 128);
    }
    // Negative, so it cannot be taken for a byte.
    return -1;
}

std::string cp437_to_utf8(std::string_view cp437)
{
    std::string out;
    // Only a first guess at the size: a box-drawing character needs three bytes, and the string
    // grows when the guess is short.
    out.reserve(cp437.size() + cp437.size() / 2);
    for (char c : cp437) append_utf8(out, cp437_to_unicode(static_cast<unsigned char>(c)));
    return out;
}

bool is_valid_utf8(std::string_view bytes)
{
    char32_t cp;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = decode_utf8(bytes, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string utf8_to_cp437(std::string_view utf8, bool* lossy)
{
    std::string out;
    out.reserve(utf8.size());
    char32_t cp;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t len = decode_utf8(utf8, i, cp);
        // A byte kept this way does not count as a loss, so *lossy is left alone.
        if (len == 0) {
            // Not UTF-8 here: take the byte as it is.
            out.push_back(utf8[i]);
            ++i;
            continue;
        }
        int byte = unicode_to_cp437(cp);
        if (byte < 0) {
            out.push_back('?');
            // Only ever set, never cleared: the caller starts it at false, and one flag can gather
            // the result of several texts.
            if (lossy) *lossy = true;
        } else {
            out.push_back(static_cast<char>(byte));
        }
        i += len;
    }
    return out;
}

std::size_t text_character_at(std::string_view text, std::size_t i, char32_t& code_point)
{
    // i must be below text.size(). The bytes C3 A4 give U+00E4 with length 2; a lone 0x84 gives
    // the same character with length 1.
    std::size_t len = decode_utf8(text, i, code_point);
    if (len > 0) return len;
    code_point = cp437_to_unicode(static_cast<unsigned char>(text[i]));
    return 1;
}

std::size_t text_character_count(std::string_view text)
{
    std::size_t count = 0;
    char32_t cp;
    for (std::size_t i = 0; i < text.size(); i += text_character_at(text, i, cp)) ++count;
    return count;
}

std::string text_as_utf8(std::string_view text)
{
    // A single stray byte sends the whole text through the loop, where the valid sequences come
    // out unchanged and only stray bytes are recoded.
    if (is_valid_utf8(text)) return std::string(text);
    std::string out;
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        i += text_character_at(text, i, cp);
        append_utf8(out, cp);
    }
    return out;
}

namespace {

// The C library's character widths of its built-in UTF-8 locale, whatever
// locale the program runs in; none when the library lacks that locale.
locale_t utf8_locale()
{
    // Made at the first call and kept for the life of the process. A failure is kept too, so a
    // missing locale is not looked for again.
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

// Without the library's tables: the main blocks of wide characters and of
// combining marks.
int fallback_columns(char32_t cp)
{
    if (cp >= 0x0300 && cp <= 0x036F) return 0;
    if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F) ||
        (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
        (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
        (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
        (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD)) {
        return 2;
    }
    return 1;
}

}  // namespace

int terminal_columns(char32_t code_point)
{
    // Settles the common case without the locale, and gives control characters one column too.
    if (code_point < 0x300) return 1;
    locale_t locale = utf8_locale();
    if (locale == static_cast<locale_t>(nullptr)) return fallback_columns(code_point);
    // wcwidth follows the current locale. uselocale changes it for this thread only, and the old
    // one must be put back before returning, or the caller would go on in C.UTF-8.
    locale_t previous = uselocale(locale);
    int width = wcwidth(static_cast<wchar_t>(code_point));
    uselocale(previous);
    if (width < 0) return 1;  // not printable: shown as it is in a column of its own
    return width > 2 ? 2 : width;
}

int text_columns(std::string_view text)
{
    int columns = 0;
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        i += text_character_at(text, i, cp);
        // A combining character has width 0 but is shown in a cell of its own, so it counts as 1
        // here.
        columns += terminal_columns(cp) == 2 ? 2 : 1;
    }
    return columns;
}
