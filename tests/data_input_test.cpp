// Data input through the real program: the memory check at start-up under a
// limited address space.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/storage.h"
#include "run_binary.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

constexpr std::size_t KILOBYTE = 1024;

enum class Outcome { NotStarted, OutOfMemory, HugePointers, Started, Other };

struct LimitedRun {
    RunResult result;
    Outcome outcome = Outcome::Other;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string last_line(const std::string& out)
{
    std::vector<std::string> lines = output_lines(out);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines.empty() ? std::string() : lines.back();
}

// The program started with its address space limited to `bytes`, and no keys.
LimitedRun run_limited(std::size_t bytes)
{
    RunOptions options;
    options.prlimit_as = std::to_string(bytes);
    options.timeout_seconds = 20;
    LimitedRun run;
    run.result = run_kovramel(options);
    const std::string& out = run.result.out;
    if (!contains(out, "HEAP AVAILABLE: ")) run.outcome = Outcome::NotStarted;
    else if (last_line(out) == "OUT OF MEMORY FOR HUGE POINTERS") run.outcome = Outcome::HugePointers;
    else if (last_line(out) == "OUT OF MEMORY") run.outcome = Outcome::OutOfMemory;
    else if (contains(out, "INPUT FROM FILE")) run.outcome = Outcome::Started;
    return run;
}

TEST(MemoryAtStartUp, ReportLineAndEnoughMemory)
{
    RunResult r = run_kovramel({});
    std::vector<std::string> lines = output_lines(r.out);
    std::string report;
    for (const std::string& line : lines) {
        if (line.rfind("HEAP AVAILABLE: ", 0) == 0) report = line;
    }
    ASSERT_FALSE(report.empty()) << r.out;
    std::string required = ", REQUIRED: " + std::to_string(required_storage_bytes());
    ASSERT_GE(report.size(), required.size());
    EXPECT_EQ(report.substr(report.size() - required.size()), required);
    std::string available = report.substr(16, report.size() - required.size() - 16);
    EXPECT_EQ(available.find_first_not_of("0123456789"), std::string::npos) << report;
    EXPECT_FALSE(contains(r.out, "OUT OF MEMORY"));
}

// From the smallest limit at which the program reports its memory to one at
// which it reaches the first question: every limit ends in a message or a
// start, none in a crash; a message is the last line and ends with the
// failure status.
TEST(MemoryAtStartUp, LimitedAddressSpace)
{
    if (ADDRESS_SANITIZER) GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";

    // The smallest limit (to 16 KB) at which the memory line appears.
    std::size_t low = 1024 * KILOBYTE;
    std::size_t high = 1024 * 1024 * KILOBYTE;
    ASSERT_NE(run_limited(high).outcome, Outcome::NotStarted) << "the program does not start at all";
    while (high - low > 16 * KILOBYTE) {
        std::size_t middle = low + (high - low) / 2;
        if (run_limited(middle).outcome == Outcome::NotStarted) low = middle;
        else high = middle;
    }

    const std::size_t step = 4 * KILOBYTE;
    const std::size_t end = high + 2 * required_storage_bytes() + 1024 * KILOBYTE;
    bool out_of_memory = false;
    bool started = false;
    std::string trace;
    for (std::size_t limit = low > 64 * KILOBYTE ? low - 64 * KILOBYTE : low; limit < end && !started;
         limit += step) {
        LimitedRun run = run_limited(limit);
        const RunResult& r = run.result;
        trace += std::to_string(limit / KILOBYTE) + " KB: status " + std::to_string(r.status) + ", " +
                 last_line(r.out) + "\n";
        ASSERT_FALSE(r.timed_out) << trace;
        ASSERT_LT(r.status, 128) << "killed by a signal\n" << r.err << trace;
        switch (run.outcome) {
        case Outcome::OutOfMemory:
        case Outcome::HugePointers:
            out_of_memory = true;
            EXPECT_EQ(r.status, 3) << trace;
            break;
        case Outcome::Started:
            started = true;
            EXPECT_EQ(r.status, 2) << trace;  // the keys ran out at the first question
            break;
        case Outcome::NotStarted:
        case Outcome::Other:
            // Too little to start: the loader or the first allocations give up;
            // the failure status or the loader's own, but never a signal.
            break;
        }
    }
    EXPECT_TRUE(out_of_memory) << trace;
    EXPECT_TRUE(started) << trace;
}

}  // namespace
