/*
 * Checks the memory measurement in three steps: parsing /proc lines from fixed text, choosing the
 * smallest bound from hand-made facts, and seeing a real soft limit in a running process. The
 * first two are tables that need nothing from the system. The last one lowers a limit in a forked
 * child, which tells the parent through its exit status which check failed.
 */
#include "platform/memory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr std::size_t NOTHING_KNOWN = std::numeric_limits<std::size_t>::max();

TEST(Memory, KilobyteFields)
{
    const char* meminfo = "MemTotal:       16318412 kB\n"
                          "MemFree:          511424 kB\n"
                          "MemAvailable:    9876543 kB\n"
                          "Buffers:          123 kB\n";
    struct Case {
        const char* text;
        const char* key;
        bool found;
        std::size_t bytes;
    };
    // A found value is expected in bytes, so 123 kB must give 125952. The long row of nines does
    // not fit a size_t and must be refused rather than wrapped.
    const Case cases[] = {
        {meminfo, "MemAvailable", true, std::size_t{9876543} * 1024},
        {meminfo, "MemTotal", true, std::size_t{16318412} * 1024},
        {meminfo, "Buffers", true, std::size_t{123} * 1024},
        {meminfo, "Mem", false, 0},        // a key is a whole name before the colon
        {meminfo, "Available", false, 0},  // and starts its line
        {"VmSize:\t  2048 kB\n", "VmSize", true, std::size_t{2048} * 1024},
        {"VmSize: kB\n", "VmSize", false, 0},
        {"VmSize: 99999999999999999999999 kB\n", "VmSize", false, 0},
        {"", "VmSize", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects 7, so a success that leaves bytes unset is noticed.
        std::size_t bytes = 7;
        EXPECT_EQ(parse_kilobyte_field(c.text, c.key, bytes), c.found) << c.key << " in " << c.text;
        if (c.found) {
            EXPECT_EQ(bytes, c.bytes) << c.key;
        }
    }
}

TEST(Memory, TheSmallestAllowanceCounts)
{
    auto facts = [](bool sys, std::size_t avail, bool as, std::size_t as_limit, std::size_t as_used,
                    bool data, std::size_t data_limit, std::size_t data_used) {
        MemoryFacts f;
        f.system_known = sys;
        f.system_available = avail;
        f.address_space_limited = as;
        f.address_space_limit = as_limit;
        f.address_space_used = as_used;
        f.data_limited = data;
        f.data_limit = data_limit;
        f.data_used = data_used;
        return f;
    };
    struct Case {
        MemoryFacts facts;
        std::size_t available;
    };
    // In the row with all three bounds, 5000 is available, 10000 less 1000 leaves 9000 and 3000
    // less 500 leaves 2500, so 2500 is the answer.
    const Case cases[] = {
        {facts(false, 0, false, 0, 0, false, 0, 0), NOTHING_KNOWN},
        {facts(true, 5000, false, 0, 0, false, 0, 0), 5000},
        {facts(true, 5000, true, 10000, 7000, false, 0, 0), 3000},
        {facts(true, 5000, true, 10000, 1000, false, 0, 0), 5000},
        {facts(true, 5000, true, 10000, 1000, true, 3000, 500), 2500},
        {facts(true, 5000, true, 10000, 12000, false, 0, 0), 0},  // already beyond the limit
        {facts(false, 0, false, 0, 0, true, 800, 800), 0},
        {facts(false, 0, true, 9000, 1000, false, 0, 0), 8000},
    };
    for (const Case& c : cases) EXPECT_EQ(available_from_facts(c.facts), c.available);
}

TEST(Memory, SoftLimitsOfThisProcessAreSeen)
{
    // In a child, so that the limit does not stay with the test program.
    pid_t pid = ::fork();
    if (pid == 0) {
        MemoryFacts before = current_memory_facts();
        struct rlimit lim {};
        ::getrlimit(RLIMIT_DATA, &lim);
        // The limit lies 64 MiB above the present use, which leaves the child room to go on
        // allocating. If the hard limit is lower than this, setrlimit fails and the child ends
        // with 10.
        lim.rlim_cur = before.data_used + (64u << 20);
        // _exit skips the exit handlers and the flushing of stream buffers that the child
        // inherited from the test program.
        if (::setrlimit(RLIMIT_DATA, &lim) != 0) ::_exit(10);
        MemoryFacts after = current_memory_facts();
        if (!after.data_limited || after.data_limit != lim.rlim_cur) ::_exit(11);
        if (after.data_used == 0 || after.data_used > after.data_limit) ::_exit(12);
        std::size_t available = available_memory_bytes();
        // Use is measured anew here and may have fallen a little since before.data_used was taken,
        // so 1 MiB more than the 64 is accepted.
        if (available > (64u << 20) + (1u << 20)) ::_exit(13);
        if (available == 0) ::_exit(14);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
