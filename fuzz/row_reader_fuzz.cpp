// Arbitrary bytes as a data file: the names row, the observations and the
// check of complete observations, read as the session reads an input file.
// The first byte chooses echo and whether the names are in the file.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/data_input.h"
#include "session/work_areas.h"
#include "platform/console.h"

namespace {

DataMatrix g_data;
WorkStorage g_work;
std::string g_path;

void check(bool condition)
{
    if (!condition) std::abort();
}

bool write_data_file(const std::uint8_t* data, std::size_t size)
{
    int fd = ::open(g_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == size;
}

// A refused data set may hold one observation beyond the capacity (the one
// that was found too many); an accepted one never does.
void check_data_set(const DataMatrix& d, bool refused)
{
    check(d.variable_count >= 0 && d.variable_count <= MAX_VARIABLES);
    check(d.observation_count >= 0 &&
          d.observation_count <= (refused ? OBSERVATION_SLOTS : MAX_OBSERVATIONS));
    // The header comment is kept as written, in UTF-8: at most the rest of
    // its line, and never more than the buffer reserved for it.
    std::size_t characters = 0;
    for (char c : d.header_comment) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    check(characters <= static_cast<std::size_t>(MAX_LINE_LENGTH - 2));
    check(d.header_comment.size() <= static_cast<std::size_t>(MAX_LINE_LENGTH - 2) * 4);
    for (int v = 1; v <= d.variable_count; ++v) {
        const std::string& name = d.names[v];
        check(!name.empty() && name.size() <= static_cast<std::size_t>(MAX_NAME_LENGTH));
        for (char c : name) check(!(c >= 'a' && c <= 'z') && c != ' ' && c != ',');
        for (int w = v + 1; w <= d.variable_count; ++w) check(name != d.names[w]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The messages go nowhere; libFuzzer reports on standard error.
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    g_path = "/tmp/kovramel-row-reader-fuzz-" + std::to_string(::getpid()) + ".dat";
    std::atexit([] { ::unlink(g_path.c_str()); });
    if (!reserve_storage(g_data, g_work)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t options = data[0];
    if (!write_data_file(data + 1, size - 1)) return 0;

    TextInput in;
    int error = 0;
    if (!text_input_open(in, g_path, error)) return 0;
    RowSource source{&in, "FUZZ.DAT", (options & 1) != 0, g_work.reader.recall_lines, {}};

    g_data.variable_count = 0;
    g_data.observation_count = 0;
    bool failed = false;
    if ((options & 2) != 0) {
        // The names are taken as given, and the file holds only observations.
        g_data.variable_count = 1 + (options >> 3) % MAX_VARIABLES;
        for (int v = 1; v <= g_data.variable_count; ++v) g_data.names[v] = "V" + std::to_string(v);
        g_data.header_comment.clear();
    } else {
        failed = read_name_row(source, g_data.header_comment, g_data.names, g_data.variable_count,
                               g_work.reader.row_items);
    }
    if (!failed && g_data.variable_count >= 2) {
        failed = read_observations(source, g_data, g_work.reader);
        check_data_set(g_data, failed);
        if (!failed) check_complete_observations(g_data);
    } else if (!failed) {
        check_data_set(g_data, false);
    }
    text_input_close(in, error);
    con_flush();
    return 0;
}
