// Arbitrary text as a CSV file through the importer; the first byte chooses the
// separator. A refusal must say why; a data file must be one the program's
// reader takes: valid UTF-8, lines within 126 characters, the names valid and
// distinct, every item "#" or a number of the program's syntax, as many items
// in each row as names, joined rows within 1023 characters, at most 80 rows;
// and the program's own reader, run on it as the session runs it, must read
// the names and as many observations as the importer wrote, without an error.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_input.h"
#include "import/importer.h"
#include "platform/console.h"
#include "session/work_areas.h"

namespace {

DataMatrix g_data;
WorkStorage g_work;
std::string g_path;

void check(bool condition)
{
    if (!condition) std::abort();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        check(end != std::string::npos);  // every line ends
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::size_t characters(std::string_view text)
{
    std::size_t count = 0;
    for (char ch : text) count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return count;
}

std::vector<std::string> items_of(const std::string& row)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < row.size()) {
        std::size_t end = row.find(' ', start);
        if (end == std::string::npos) end = row.size();
        if (end > start) items.push_back(row.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

bool valid_name(const std::string& name)
{
    bool letter = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == 0xC3 && i + 1 < name.size()) {
            unsigned char next = static_cast<unsigned char>(name[++i]);
            if (next != 0x84 && next != 0x85 && next != 0x96) return false;
            letter = true;
        } else if (c >= 'A' && c <= 'Z') {
            letter = true;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return letter && characters(name) <= 10 && !is_reserved_name(name);
}

// The logical rows after the comments: lines joined at " &".
std::vector<std::string> logical_rows(const std::vector<std::string>& lines)
{
    std::vector<std::string> rows;
    std::string row;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == '!') continue;
        check(!line.empty());
        bool continued = line.size() >= 2 && line.compare(line.size() - 2, 2, " &") == 0;
        row += (row.empty() ? "" : " ") + (continued ? line.substr(0, line.size() - 2) : line);
        if (!continued) {
            rows.push_back(row);
            row.clear();
        }
    }
    check(row.empty());
    return rows;
}

void check_data_file(const std::string& data, const ImportReport& report)
{
    std::vector<std::string> lines = lines_of(data);
    check(!lines.empty() && lines[0].compare(0, 3, "!! ") == 0);
    for (const std::string& line : lines) check(characters(line) <= 126);
    std::vector<std::string> rows = logical_rows(lines);
    check(rows.size() >= 2 && rows.size() <= 81);
    std::vector<std::string> names = items_of(rows[0]);
    check(names.size() == report.kept.size() && !names.empty() && names.size() <= 20);
    for (std::size_t i = 0; i < names.size(); ++i) {
        check(valid_name(names[i]) && names[i] == report.kept[i].name);
        for (std::size_t j = 0; j < i; ++j) check(names[i] != names[j]);
    }
    for (std::size_t r = 1; r < rows.size(); ++r) {
        check(rows[r].size() <= 1023);
        std::vector<std::string> items = items_of(rows[r]);
        check(items.size() == names.size());
        for (const std::string& item : items) {
            Real value = 0;
            check(item == "#" || parse_real(item, value));
        }
    }
    check(static_cast<int>(rows.size()) - 1 == report.rows);
}

bool write_data_file(const std::string& text)
{
    int fd = ::open(g_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

// The program's reader on the data file: the names and every row, no error.
void check_program_reads(const std::string& text, const ImportReport& report)
{
    check(write_data_file(text));
    TextInput in;
    int error = 0;
    check(text_input_open(in, g_path, error));
    RowSource source{&in, "FUZZ.DAT", false, g_work.reader.recall_lines, {}};
    g_data.variable_count = 0;
    g_data.observation_count = 0;
    check(!read_name_row(source, g_data.header_comment, g_data.names, g_data.variable_count,
                         g_work.reader.row_items));
    check(g_data.variable_count == static_cast<int>(report.kept.size()));
    for (int v = 1; v <= g_data.variable_count; ++v) {
        const std::string& name = report.kept[v - 1].name;
        if (characters(name) == name.size()) check(g_data.names[v] == name);
    }
    check(g_data.header_comment == " fuzz.csv");
    check(!read_observations(source, g_data, g_work.reader));
    check(g_data.observation_count == report.rows);
    text_input_close(in, error);
    con_flush();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader's messages go nowhere; libFuzzer reports on standard error.
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    g_path = "/tmp/kovramel-import-fuzz-" + std::to_string(::getpid()) + ".dat";
    std::atexit([] { ::unlink(g_path.c_str()); });
    if (!reserve_storage(g_data, g_work)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const Separator separators[] = {Separator::Detect, Separator::Comma, Separator::Tab,
                                    Separator::Semicolon};
    ImportOptions options;
    options.separator = separators[data[0] % 4];
    options.source_name = "fuzz.csv";
    std::string_view csv(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string out, error;
    ImportReport report;
    if (import_csv(csv, options, out, report, error)) {
        check(error.empty());
        check_data_file(out, report);
        check_program_reads(out, report);
    } else {
        check(error.compare(0, 8, "fuzz.csv") == 0);
    }
    return 0;
}
