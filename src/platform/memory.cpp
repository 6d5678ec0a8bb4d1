/*
 * Works out how many bytes of memory the process can still obtain, by first collecting figures and
 * then computing from them. The figures come from text files under /proc and from getrlimit, and
 * one that cannot be had leaves its flag false. available_from_facts then takes the smallest bound
 * without asking the system, so the arithmetic can be checked with made-up numbers. sysconf is
 * asked only when no MemAvailable figure was found.
 */
#include "platform/memory.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::size_t KILOBYTE = 1024;
constexpr std::size_t PROC_BUFFER_SIZE = 8192;

// A small /proc file, read into a buffer of the caller's so that measuring
// needs no memory of its own; empty when it cannot be read.
template <std::size_t N> std::string_view read_proc_file(const char* path, char (&buffer)[N])
{
    std::size_t used = 0;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    // One read may return only part of the text, so reading goes on to the end or until the buffer
    // is full. A longer file is cut at N bytes without notice: a field that is looked for must lie
    // before that.
    while (used < N) {
        ssize_t n = ::read(fd, buffer + used, N - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return std::string_view(buffer, used);
}

// The soft limit of a resource, when one is set.
bool soft_limit(int resource, std::size_t& limit)
{
    struct rlimit lim {};
    if (::getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return false;
    // Where rlim_t is wider than size_t, a larger limit is held at the largest size_t instead of
    // losing its upper bits.
    limit = lim.rlim_cur > std::numeric_limits<std::size_t>::max()
                ? std::numeric_limits<std::size_t>::max()
                : static_cast<std::size_t>(lim.rlim_cur);
    return true;
}

std::size_t remaining(std::size_t limit, std::size_t used)
{
    // With 12000 used of 10000 the plain unsigned difference would wrap to a huge number; this
    // gives 0.
    return used >= limit ? 0 : limit - used;
}

}  // namespace

// bytes is written only on success; read_memory_facts relies on that to keep the initial 0 of a
// field that is missing.
bool parse_kilobyte_field(std::string_view text, std::string_view key, std::size_t& bytes)
{
    std::size_t at = 0;
    for (;;) {
        at = text.find(key, at);
        if (at == std::string_view::npos) return false;
        // The key Mem fails at "MemTotal:" because a T follows it, and Available fails inside
        // "MemAvailable:" because no line starts there; the search then goes on behind the match.
        bool line_start = at == 0 || text[at - 1] == '\n';
        bool followed_by_colon = at + key.size() < text.size() && text[at + key.size()] == ':';
        if (line_start && followed_by_colon) break;
        at += key.size();
    }
    std::size_t i = at + key.size() + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    std::size_t kilobytes = 0;
    constexpr std::size_t LIMIT = std::numeric_limits<std::size_t>::max() / KILOBYTE / 10;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (kilobytes > LIMIT) return false;
        kilobytes = kilobytes * 10 + static_cast<std::size_t>(text[i] - '0');
        ++i;
    }
    bytes = kilobytes * KILOBYTE;
    return true;
}

std::size_t available_from_facts(const MemoryFacts& facts)
{
    std::size_t available = std::numeric_limits<std::size_t>::max();
    auto restrict_to = [&available](std::size_t bound) {
        if (bound < available) available = bound;
    };
    if (facts.system_known) restrict_to(facts.system_available);
    if (facts.address_space_limited) {
        restrict_to(remaining(facts.address_space_limit, facts.address_space_used));
    }
    if (facts.data_limited) restrict_to(remaining(facts.data_limit, facts.data_used));
    return available;
}

namespace {

// The facts; with only_against_limits what the process uses is read only when
// a limit is set, since it counts against nothing else.
MemoryFacts read_memory_facts(bool only_against_limits)
{
    MemoryFacts facts;
    char buffer[PROC_BUFFER_SIZE];
    std::string_view meminfo = read_proc_file("/proc/meminfo", buffer);
    facts.system_known = parse_kilobyte_field(meminfo, "MemAvailable", facts.system_available);

    facts.address_space_limited = soft_limit(RLIMIT_AS, facts.address_space_limit);
    facts.data_limited = soft_limit(RLIMIT_DATA, facts.data_limit);
    if (!only_against_limits || facts.address_space_limited || facts.data_limited) {
        // This overwrites the text that meminfo points into, so MemAvailable has to be parsed
        // before it.
        std::string_view status = read_proc_file("/proc/self/status", buffer);
        parse_kilobyte_field(status, "VmSize", facts.address_space_used);
        parse_kilobyte_field(status, "VmData", facts.data_used);
    }
    return facts;
}

}  // namespace

MemoryFacts current_memory_facts() { return read_memory_facts(false); }

std::size_t available_memory_bytes()
{
    MemoryFacts facts = read_memory_facts(true);
    if (!facts.system_known) {
        long pages = ::sysconf(_SC_AVPHYS_PAGES);
        long page_size = ::sysconf(_SC_PAGESIZE);
        // sysconf returns -1 for a figure it cannot give, which the cast to size_t would turn into
        // an enormous amount.
        if (pages > 0 && page_size > 0) {
            facts.system_known = true;
            facts.system_available =
                static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
        }
    }
    return available_from_facts(facts);
}
