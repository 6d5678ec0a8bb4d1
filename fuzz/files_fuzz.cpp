// Arbitrary text as a file name, a directory mask and an output name: the
// syntax check, the expansion, the device map and the mask match.
//
// What must hold:
//  - the check agrees with the rules stated on their own here (a name part
//    after the last "/", "\" or ":", allowed characters only, at most 8 + 3,
//    not ".", ".." or CLOCK$);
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

bool allowed(unsigned char c)
{
    if (c >= 128) return c != 255;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    return std::string_view("!#$%&'()-.:@\\/_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool acceptable_by_rules(std::string_view name)
{
    std::size_t last = name.find_last_of("/\\:");
    std::string_view part = last == std::string_view::npos ? name : name.substr(last + 1);
    if (part.empty()) return false;
    for (char c : name) {
        if (!allowed(static_cast<unsigned char>(c))) return false;
    }
    std::size_t dot = part.find_last_of('.');
    std::string_view base = dot == std::string_view::npos ? part : part.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
    if (extension.size() > 3 || base.size() > 8) return false;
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
