// File-name syntax, device names, paths and the small file services.

#include <algorithm>
#include <cstddef>

#include "files/files.h"
#include "platform/cp437.h"
#include "platform/filesys.h"
#include "platform/output_file.h"
#include "platform/printer.h"

namespace {

// Both limits count characters, not bytes, and are inclusive: a base name of eight passes, one of
// nine is refused.
constexpr std::size_t MAX_BASE_NAME = 8;
constexpr std::size_t MAX_EXTENSION = 3;

// Entries must stay in upper case, because in_list compares exactly and only the name being looked
// up is converted.
constexpr const char* DEVICE_NAMES[] = {"CON",  "PRN",  "NUL",  "LPT1", "LPT2", "LPT3",  "LPT4",
                                        "COM1", "COM2", "COM3", "COM4", "AUX",  "CLOCK$"};
// A subset of DEVICE_NAMES: a printer listed here alone would fail is_device_name, and file_exists
// would then look for it on disk.
constexpr const char* PRINTER_NAMES[] = {"PRN", "LPT1", "LPT2", "LPT3", "LPT4"};

// CON is the screen; NUL, AUX and COM1-COM4 are files of this system (the
// same map the report stream uses); printers go to the spooler.
constexpr const char* CONSOLE_DEVICE = "/dev/tty";

std::string upper_case(std::string_view text)
{
    std::string s(text);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The characters of a name: code page 437's 128 to 254 stand for every
// character beyond ASCII, so all of those are allowed but the no-break space
// (code 255) and the control codes that have no place in a text.
bool allowed_file_name_char(char32_t c)
{
    constexpr char32_t NO_BREAK_SPACE = 0xA0;
    if (c >= 128) return c != NO_BREAK_SPACE && !(c >= 0x80 && c <= 0x9F);
    if (c >= '0' && c <= '9') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 'a' && c <= 'z') return true;
    // The dot, the colon and both slashes are here because file_name_problem checks the whole path
    // as typed, not just its last part. The space and the mask characters "*" and "?" end in the
    // default.
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '-':
    case '.':
    case ':':
    case '@':
    case '\\':
    case '/':
    case '_':
    case '`':
    case '{':
    case '}':
    case '~': return true;
    default: return false;
    }
}

bool in_list(std::string_view upper, const char* const* list, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (upper == list[i]) return true;
    }
    return false;
}

// A leading drive ("C:") means nothing here; "\" is a directory separator.
std::string without_drive(std::string_view name)
{
    std::string s(name);
    // Only a single ASCII letter before the colon is a drive. "C:\DATA\X" becomes "/DATA/X", while
    // "C:data.dat" becomes "data.dat" and stays relative.
    if (s.size() >= 2 && s[1] == ':' &&
        ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) {
        s.erase(0, 2);
    }
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// "." and ".." resolved and separators folded, as text only.
std::string fold_path(const std::string& path)
{
    bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            // A ".." takes away the part before it, so "/work/../data.dat" gives "/data.dat". With
            // nothing left to take away it is kept in a relative path, as in "../../x", and
            // dropped at the root, so "/../x" gives "/x".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += '/';
        out += parts[k];
    }
    // Only a relative path can end up empty, such as "a/.."; an absolute one already holds "/".
    if (out.empty()) out = ".";
    return out;
}

// The characters of a name as code points (see text_character_at).
std::u32string characters_of(std::string_view text)
{
    std::u32string out;
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        i += text_character_at(text, i, cp);
        out.push_back(cp);
    }
    return out;
}

char32_t upper_code_point(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }

bool glob_matches(std::u32string_view pattern, std::u32string_view text)
{
    if (pattern.empty()) return text.empty();
    char32_t p = pattern[0];
    // The star tries each length from nothing to the whole rest and stops at the first that lets
    // the remaining pattern match: for "A*B" and "AXXB", two characters. Each further star
    // multiplies the tries.
    if (p == U'*') {
        for (std::size_t skip = 0; skip <= text.size(); ++skip) {
            if (glob_matches(pattern.substr(1), text.substr(skip))) return true;
        }
        return false;
    }
    // While text remains, "?" takes exactly one character and never goes back to try none, so "?X"
    // does not match "X".
    if (p == U'?') {
        // At the end of the name "?" also stands for no character, as DOS has it.
        if (text.empty()) return glob_matches(pattern.substr(1), text);
        return glob_matches(pattern.substr(1), text.substr(1));
    }
    if (text.empty() || upper_code_point(p) != upper_code_point(text[0])) return false;
    return glob_matches(pattern.substr(1), text.substr(1));
}

void split_at_last_dot(std::u32string_view s, std::u32string_view& name,
                       std::u32string_view& extension)
{
    // The last dot decides: "a.tar.gz" splits into "a.tar" and "gz", ".hidden" into an empty name
    // and "hidden". Both results are views, so the storage behind s must outlive them.
    std::size_t dot = s.find_last_of(U'.');
    if (dot == std::u32string_view::npos) {
        name = s;
        extension = {};
    } else {
        name = s.substr(0, dot);
        extension = s.substr(dot + 1);
    }
}

}  // namespace

// ---- names ------------------------------------------------------------------------

std::string file_name_problem(std::string_view name)
{
    // Positions and lengths count characters: a name is UTF-8 (see cp437.h).
    std::string text(name);
    const std::u32string chars = characters_of(text);
    std::size_t n = chars.size();
    std::size_t s = 0;  // 1-based position of the last separator, 0 when none
    for (std::size_t i = 0; i < n; ++i) {
        // The test against 128 has to come before the narrowing: U+012F cut down to a char would
        // pass for "/".
        if (chars[i] < 128 && is_separator(static_cast<char>(chars[i]))) s = i + 1;
    }
    // Covers the empty name (0 == 0) and a trailing separator: "data/" has n = 5 and s = 5.
    if (s == n) return "NO FILENAME";

    char32_t cp;
    // This pass walks the bytes instead of chars so that the message can quote the refused
    // character as typed.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = text_character_at(text, i, cp);
        if (!allowed_file_name_char(cp)) {
            return "CHARACTER " + text.substr(i, length) + " NOT ALLOWED IN FILENAME " + text;
        }
        i += length;
    }

    std::size_t d = 0;  // 1-based position of the last dot after s, 0 when none
    for (std::size_t i = s; i < n; ++i) {
        if (chars[i] == U'.') d = i + 1;
    }
    // "DATA.TEXT" has n = 9 and d = 5, which leaves four characters after the dot. Tested first,
    // this message wins when the base name is too long as well.
    if (d > s && n - d > MAX_EXTENSION) return "EXTENSION MUST NOT EXCEED THREE CHARACTERS";
    // d - s - 1 is the length of the base name: "DATAFILE1.DAT" has d = 10 and s = 0, so 9.
    // Starting the dot search at s keeps dots in directory names out of this.
    if ((d > 0 && d - s - 1 > MAX_BASE_NAME) || (d == 0 && n - s > MAX_BASE_NAME)) {
        return "FILENAME " + text + " TOO LONG";
    }
    // The whole text is compared, not the part after s, so "C:\CLOCK$" passes.
    if (text == "." || text == ".." || lower_case_text(text) == "clock$") {
        return "FILENAME " + text + " ILLEGAL";
    }
    return {};
}

std::string lower_case_text(std::string_view text)
{
    std::string s(text);
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

bool is_console_name(std::string_view name) { return lower_case_text(name) == "con"; }

bool is_device_name(std::string_view name)
{
    return in_list(upper_case(name), DEVICE_NAMES, std::size(DEVICE_NAMES));
}

bool is_printer_name(std::string_view name)
{
    return in_list(upper_case(name), PRINTER_NAMES, std::size(PRINTER_NAMES));
}

bool is_device_with_file(std::string_view name)
{
    return output_target_for(name).kind == OutputTargetKind::Device;
}

// ---- paths --------------------------------------------------------------------------

std::string expand_path(std::string_view name)
{
    std::string text = without_drive(name);
    if (text.empty() || text[0] != '/') {
        std::string cwd = fs_current_directory();
        // Without a current directory the path stays relative, a case split_mask has a branch for.
        if (!cwd.empty()) text = cwd + "/" + text;
    }
    return fold_path(text);
}

std::string system_path(std::string_view name)
{
    OutputTarget target = output_target_for(name);
    // This must come first: is_device_name also knows NUL, AUX and the COM ports and would return
    // them as typed. Only the printers and CLOCK$ are meant to get that far.
    if (target.kind == OutputTargetKind::Device) return target.path;
    if (upper_case(name) == "CON") return CONSOLE_DEVICE;
    if (is_device_name(name)) return std::string(name);
    // Unlike expand_path, this leaves "." and ".." for the system to resolve.
    return without_drive(name);
}

// ---- file services --------------------------------------------------------------------

bool printer_ready(std::string_view name)
{
    if (!is_printer_name(name)) return true;
    return spooler_printer_ready();
}

bool file_exists(std::string_view name)
{
    // The screen, the printers and the clock can always be opened by name.
    if (is_device_name(name) && !is_device_with_file(name)) return true;
    return fs_readable_file(system_path(name));
}

bool output_target_exists(std::string_view name)
{
    // The second test adds names that cannot be read but are taken, such as a symbolic link to
    // nothing.
    return file_exists(name) || fs_non_directory_exists(system_path(name));
}

bool is_input_file(std::string_view output_name, std::string_view input_file_name)
{
    if (input_file_name.empty()) return false;
    if (output_name == input_file_name) return true;
    return fs_same_file(system_path(output_name), system_path(input_file_name));
}

// ---- directory masks -------------------------------------------------------------------

MaskParts split_mask(std::string_view mask)
{
    MaskParts parts;
    std::string text = without_drive(mask);
    std::string name;
    if (text.empty() || text.back() == '/') {
        parts.directory = expand_path(text);
    } else {
        std::string full = expand_path(text);
        std::size_t slash = full.find_last_of('/');
        if (slash == std::string::npos) {
            parts.directory = "";
            name = full;
        } else {
            // The slash stays with the directory, so "/x" gives "/" and not an empty string, which
            // would turn into "./" below.
            parts.directory = full.substr(0, slash + 1);
            name = full.substr(slash + 1);
        }
    }
    if (parts.directory.empty()) parts.directory = "./";
    if (parts.directory.back() != '/') parts.directory += '/';
    // The mask is shown as typed: the names it matches keep their case too.
    parts.name_part = name.empty() ? std::string("*.*") : name;
    return parts;
}

bool dos_mask_matches(std::string_view name_part, std::string_view entry_name)
{
    const std::u32string mask = characters_of(name_part);
    const std::u32string entry = characters_of(entry_name);
    std::u32string_view mask_name, mask_ext, entry_base, entry_ext;
    split_at_last_dot(mask, mask_name, mask_ext);
    split_at_last_dot(entry, entry_base, entry_ext);
    // "*" matches "readme" but not "data.dat", because its empty extension mask fits only an empty
    // extension. "*.*" matches "readme" too, as a star may stand for nothing.
    return glob_matches(mask_name, entry_base) && glob_matches(mask_ext, entry_ext);
}

std::vector<ListedEntry> matching_entries(std::string_view directory, std::string_view name_part)
{
    std::vector<ListedEntry> listed;
    std::vector<FsDirEntry> entries;
    // A directory that cannot be read gives the same empty list as one without matches.
    if (!fs_read_directory(system_path(directory), entries)) return listed;
    for (const FsDirEntry& e : entries) {
        const std::string& name = e.name;  // as the file system spells it
        if (!dos_mask_matches(name_part, name)) continue;
        ListedEntry item;
        item.text = name;
        // The letters follow the name without a gap, in the order d, h, r: a hidden read-only
        // ".hidden.sys" is listed as ".hidden.syshr".
        if (e.directory) item.text += 'd';
        if (e.hidden) item.text += 'h';
        if (e.read_only) item.text += 'r';
        item.directory = e.directory;
        listed.push_back(std::move(item));
    }
    return listed;
}

std::string directory_count_line(int files, int directories, bool space_known,
                                 unsigned long long free_bytes, unsigned long long total_bytes,
                                 std::string_view mount_point)
{
    std::string count = std::to_string(files);
    // Pads to a width of four, so 3 gets three spaces and 12345 none. Without the guard the
    // unsigned 4 - count.size() would wrap round.
    if (count.size() < 4) count.insert(0, 4 - count.size(), ' ');
    std::string line = count + " files, " + std::to_string(directories) + " directories";
    if (space_known) {
        line += ", " + std::to_string(free_bytes) + " bytes free of " +
                std::to_string(total_bytes) + " bytes on " + std::string(mount_point);
    }
    return line;
}
