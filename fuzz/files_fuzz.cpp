// Arbitrary text as a file name, a directory mask and an output name: the
// syntax check, the expansion, the device map and the mask match.
//
// What must hold:
//  - the check agrees with the rules stated on their own here (a name part
//    after the last "/", "\" or ":", allowed characters only, at most 8 + 3
//    characters, UTF-8 ones counted as one, not ".", ".." or CLOCK$);
//  - an expanded name is absolute and folded (no empty, "." or ".." parts)
//    and expanding it again changes nothing; a name always reaches itself as
//    the input file, so the output choice refuses it as a duplicate;
//  - the file-system path has no "\"; devices map as the table says;
//  - a mask always matches the name it was made from, and "*.*" every name.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "platform/output_file.h"

namespace {

[[noreturn]] void check_failed(const char* condition, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, line, condition);
    std::abort();
}
#define check(condition) ((condition) ? (void)0 : check_failed(#condition, __LINE__))

std::string upper(std::string_view text)
{
    std::string s(text);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// One character of a name: a well-formed UTF-8 sequence (no overlong form,
// no surrogate, nothing beyond U+10FFFF), or else a single byte, which stands
// for its code-page-437 character. Returns its length; `multibyte` tells which.
std::size_t character_at(std::string_view s, std::size_t i, std::uint32_t& cp, bool& multibyte)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    multibyte = false;
    cp = b(0);
    std::size_t length = cp >= 0xF0 ? 4 : cp >= 0xE0 ? 3 : cp >= 0xC0 ? 2 : 1;
    if (length == 1 || cp > 0xF4 || i + length > s.size()) return 1;
    std::uint32_t value = cp & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 1;
        value = (value << 6) | (b(k) & 0x3F);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 1;
    cp = value;
    multibyte = true;
    return length;
}

// Code page 437's 128..254 stand for every character beyond ASCII: a byte of
// those, or a UTF-8 character other than the no-break space (255) and the C1
// control codes.
bool allowed(std::uint32_t cp, bool multibyte)
{
    if (multibyte) return cp != 0xA0 && !(cp >= 0x80 && cp <= 0x9F);
    if (cp >= 128) return cp != 255;
    if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'))
        return true;
    return std::string_view("!#$%&'()-.:@\\/_`{}~").find(static_cast<char>(cp)) !=
           std::string_view::npos;
}

// Lengths count characters.
bool acceptable_by_rules(std::string_view name)
{
    std::vector<std::uint32_t> chars;
    for (std::size_t i = 0; i < name.size();) {
        std::uint32_t cp = 0;
        bool multibyte = false;
        i += character_at(name, i, cp, multibyte);
        if (!allowed(cp, multibyte)) return false;
        chars.push_back(multibyte || cp < 128 ? cp : 0x100);  // a lone byte is no separator or dot
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] == '/' || chars[i] == '\\' || chars[i] == ':') start = i + 1;
    }
    if (start == chars.size()) return false;
    std::size_t dot = chars.size();
    for (std::size_t i = start; i < chars.size(); ++i) {
        if (chars[i] == '.') dot = i;
    }
    std::size_t base = dot - start;
    std::size_t extension = dot == chars.size() ? 0 : chars.size() - dot - 1;
    if (extension > 3 || base > 8) return false;
    return name != "." && name != ".." && upper(name) != "CLOCK$";
}

void check_expanded(const std::string& path)
{
    check(!path.empty() && path[0] == '/');
    if (path.size() > 1) check(path.back() != '/');
    std::size_t i = 1;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string_view part(path.data() + i, j - i);
        check(!part.empty() && part != "." && part != "..");
        i = j + 1;
    }
}

void check_devices(std::string_view name)
{
    std::string u = upper(name);
    OutputTarget target = output_target_for(name);
    bool serial = u == "AUX" || u == "COM1" || u == "COM2" || u == "COM3" || u == "COM4";
    bool printer = u == "PRN" || u == "LPT1" || u == "LPT2" || u == "LPT3" || u == "LPT4";
    check((target.kind == OutputTargetKind::Device) == (serial || u == "NUL"));
    check((target.kind == OutputTargetKind::Printer) == printer);
    check(is_printer_name(name) == printer);
    if (u == "NUL") check(target.path == "/dev/null");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The refusals are written on the screen; they go nowhere here.
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 300) return 0;
    std::string_view name(reinterpret_cast<const char*>(data), size);
    bool accepted = file_name_problem(name).empty();
    check(accepted == acceptable_by_rules(name));
    check(check_file_name(name) == accepted);
    check_devices(name);

    if (name.find('\0') == std::string_view::npos && !name.empty()) {
        std::string expanded = expand_path(name);
        check_expanded(expanded);
        check(expand_path(expanded) == expanded);
        check(is_input_file(expanded, expanded));
        if (!is_device_name(name)) check(system_path(name).find('\\') == std::string::npos);
    }

    if (name.find_first_of("/\\:") == std::string_view::npos) {
        check(dos_mask_matches("*.*", name));
        check(dos_mask_matches(upper(name), name));
        MaskParts parts = split_mask(name);
        check(!parts.directory.empty() && parts.directory.back() == '/');
    }
    return 0;
}
