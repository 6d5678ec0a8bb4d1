#include <algorithm>

#include "import/importer.h"
#include "platform/cp437.h"

namespace {

// A character of a name, as UTF-8 (one to two bytes).
using NameChars = std::vector<std::string>;

// A name has at most this many characters.
constexpr std::size_t MAX_NAME_CHARACTERS = 10;

// The letters Ä Å Ö in either case, from their UTF-8 (or Latin-1) code.
const char* nordic_capital(unsigned code)
{
    switch (code) {
    case 0xC4:
    case 0xE4: return "\xC3\x84";
    case 0xC5:
    case 0xE5: return "\xC3\x85";
    case 0xD6:
    case 0xF6: return "\xC3\x96";
    default: return nullptr;
    }
}

// The letters and digits of a header, upper case; every other character dropped.
NameChars name_characters(std::string_view header)
{
    const bool utf8 = is_valid_utf8(header);
    NameChars kept;
    for (std::size_t i = 0; i < header.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(header[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            kept.push_back(std::string(1, static_cast<char>(c)));
        } else if (c >= 'a' && c <= 'z') {
            kept.push_back(std::string(1, static_cast<char>(c - 'a' + 'A')));
        } else if (c >= 0x80) {
            unsigned code = c;
            if (utf8 && c == 0xC3 && i + 1 < header.size()) {
                code = 0x40 + (static_cast<unsigned char>(header[i + 1]) & 0x3F) + 0x80;
                ++i;
            } else if (utf8) {
                while (i + 1 < header.size() &&
                       (static_cast<unsigned char>(header[i + 1]) & 0xC0) == 0x80)
                    ++i;
                continue;
            }
            if (const char* capital = nordic_capital(code)) kept.push_back(capital);
        }
    }
    return kept;
}

std::string joined(const NameChars& chars, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < chars.size() && i < count; ++i) text += chars[i];
    return text;
}

bool has_letter(const NameChars& chars)
{
    for (const std::string& ch : chars) {
        if (ch.size() > 1 || (ch[0] >= 'A' && ch[0] <= 'Z')) return true;
    }
    return false;
}

bool taken(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& n : names) {
        if (n == name) return true;
    }
    return false;
}

// The name of one header before it is made distinct: its letters and digits;
// "V" and the column number when none is left; an "X" before a name without
// a letter and before a reserved one.
NameChars base_name(std::string_view header, int column)
{
    NameChars chars = name_characters(header);
    if (chars.empty()) {
        chars.push_back("V");
        for (char d : std::to_string(column)) chars.push_back(std::string(1, d));
    }
    return chars;
}

// The base cut to leave room for the suffix (a number), and the suffix, with an
// "X" in front when it would hold no letter or be reserved.
std::string name_with_suffix(const NameChars& base, const std::string& suffix)
{
    std::size_t room = MAX_NAME_CHARACTERS - suffix.size();
    NameChars cut(base.begin(), base.begin() + static_cast<long>(std::min(room, base.size())));
    std::string name = joined(cut, room) + suffix;
    if (has_letter(cut) && !is_reserved_name(name)) return name;
    return "X" + joined(cut, room - 1) + suffix;
}

}  // namespace

bool is_reserved_name(std::string_view name)
{
    return name == "N" || name == "END" || name == "LOPPU" || name.substr(0, 9) == "REGRESSED" ||
           name.substr(0, 8) == "RESIDUAL";
}

std::vector<std::string> make_names(const std::vector<std::string>& headers,
                                    const std::vector<int>& columns)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        NameChars chars = base_name(headers[i], columns[i]);
        std::string name = name_with_suffix(chars, "");
        // A name already given: its end gives way to a number, 2, 3, ...
        for (int k = 2; taken(names, name); ++k) name = name_with_suffix(chars, std::to_string(k));
        names.push_back(name);
    }
    return names;
}

std::string shown_text(std::string_view text)
{
    const bool utf8 = is_valid_utf8(text);
    std::string shown;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127) {
            shown += '?';
        } else if (c >= 0x80 && !utf8) {
            shown += static_cast<char>(0xC0 | (c >> 6));
            shown += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            shown += ch;
        }
    }
    return shown;
}
