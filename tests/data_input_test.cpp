// Data input through the real program: the memory check at start-up under a
// limited address space, the committed data files, and typed data.

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "session/work_areas.h"
#include "run_binary.h"
#include "support/data_fixtures.h"
#include "support/test_support.h"

namespace {

using kv_test::ADDRESS_SANITIZER;

constexpr std::size_t KILOBYTE = 1024;

enum class Outcome { NotStarted, OutOfMemory, HugePointers, Started, Other };

struct LimitedRun {
    RunResult result;
    Outcome outcome = Outcome::Other;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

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
    if (!contains(out, "HEAP AVAILABLE: "))
        run.outcome = Outcome::NotStarted;
    else if (last_line(out) == "OUT OF MEMORY FOR HUGE POINTERS")
        run.outcome = Outcome::HugePointers;
    else if (last_line(out) == "OUT OF MEMORY")
        run.outcome = Outcome::OutOfMemory;
    else if (contains(out, "INPUT FROM FILE"))
        run.outcome = Outcome::Started;
    return run;
}

TEST(MemoryAtStartUp, ReportLineAndEnoughMemory)
{
    // The keys run out at the first question.
    RunResult r = run_kovramel({.dialogue = dialogue::keys_end_at("INPUT FROM FILE (n,Y)?")});
    EXPECT_EQ(r.unanswered, "") << r.out;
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
    if (ADDRESS_SANITIZER)
        GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";

    // The smallest limit (to 16 KB) at which the memory line appears.
    std::size_t low = 1024 * KILOBYTE;
    std::size_t high = 1024 * 1024 * KILOBYTE;
    ASSERT_NE(run_limited(high).outcome, Outcome::NotStarted)
        << "the program does not start at all";
    while (high - low > 16 * KILOBYTE) {
        std::size_t middle = low + (high - low) / 2;
        if (run_limited(middle).outcome == Outcome::NotStarted)
            low = middle;
        else
            high = middle;
    }

    const std::size_t step = 4 * KILOBYTE;
    const std::size_t end = high + 2 * required_storage_bytes() + 1024 * KILOBYTE;
    bool out_of_memory = false;
    bool started = false;
    std::string trace;
    for (std::size_t limit = high; limit < end && !started; limit += step) {
        LimitedRun run = run_limited(limit);
        const RunResult& r = run.result;
        trace += std::to_string(limit / KILOBYTE) + " KB: status " + std::to_string(r.status) +
                 ", " + last_line(r.out) + "\n";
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
            // So little that the memory report itself could not be written
            // whole: the failure status, never a signal.
            EXPECT_EQ(r.status, 3) << trace;
            break;
        }
    }
    EXPECT_TRUE(out_of_memory) << trace;
    EXPECT_TRUE(started) << trace;
}

// ---- data files and typed data ----------------------------------------------------

const std::string FIXTURES = kv_test::DATA_FIXTURES;
using Fixture = kv_test::DataFixture;
using kv_test::data_fixtures;

using namespace dialogue;

// Whether the parts occur in this order.
bool in_order(const std::string& text, const std::vector<std::string>& parts)
{
    std::size_t at = 0;
    for (const std::string& p : parts) {
        at = text.find(p, at);
        if (at == std::string::npos) return false;
        at += p.size();
    }
    return true;
}

// The pieces of the expected lines around each <file>, which stands for the
// input file's name as the program shows it (it may be expanded to a full path).
std::vector<std::string> pieces(const std::vector<std::string>& lines, const std::string& file)
{
    std::vector<std::string> parts;
    const std::string mark = "<file>";
    for (const std::string& line : lines) {
        std::size_t at = 0;
        for (std::size_t m; (m = line.find(mark, at)) != std::string::npos; at = m + mark.size()) {
            if (m > at) parts.push_back(line.substr(at, m - at));
            parts.push_back(file);
        }
        if (at < line.size()) parts.push_back(line.substr(at));
    }
    return parts;
}

// Whether the lines occur in this order, each as a whole line of the output
// (attention signals left out).
bool whole_lines_in_order(const std::string& out, const std::vector<std::string>& expected)
{
    std::vector<std::string> lines = output_lines(out);
    std::size_t at = 0;
    for (const std::string& e : expected) {
        while (at < lines.size() && lines[at] != e) ++at;
        if (at == lines.size()) return false;
        ++at;
    }
    return true;
}

TEST(DataFiles, EachBrokenFileGivesItsMessageAndTheAgainQuestion)
{
    std::vector<Fixture> list = data_fixtures();
    ASSERT_FALSE(list.empty());
    for (const Fixture& f : list) {
        if (f.valid) continue;
        SCOPED_TRACE(f.file);
        // The name offered by /i. A data set that is read whole (too few of its
        // observations are complete) goes on to the output choice (the screen).
        Script script = from_file("");
        if (contains(f.lines.at(0), "COMPLETE OBSERVATIONS")) script = script + output_to("");
        RunResult r = run_kovramel(
            {.args = {"/i" + f.file}, .dialogue = script + start_again(""), .cwd = FIXTURES});
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<std::string> parts = pieces(f.lines, f.file);
        parts.push_back("AGAIN (from the beginning of the program)");
        EXPECT_TRUE(in_order(r.out, parts)) << r.out;
        // Each message stands on a line of its own: nothing runs onto "Wait" and its dots.
        std::vector<std::string> whole;
        for (const std::string& line : f.lines)
            whole.push_back(kv_test::with_file_name(line, FIXTURES + "/" + f.file));
        EXPECT_TRUE(whole_lines_in_order(r.out, whole)) << r.out;
        EXPECT_GE(bell_count(r.out), 1);
    }
}

TEST(DataFiles, EchoShowsEveryLineBeforeTheError)
{
    const Script script = input_file("") + names_in_file("y") + start_again("");
    RunResult r = run_kovramel({.args = {"/imisplace.dat"}, .dialogue = script, .cwd = FIXTURES});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(in_order(r.out, {"ECHO INPUT ON SCREEN",
                                 "\nVARIABLES> X Y Z\nWait\nOBSERV001> 1 & 2 3\n", "ERROR IN FILE ",
                                 "misplace.dat\n", "MISPLACED CONTINUATION MARK (& or * or \\)"}))
        << r.out;
    // With the echo on no dots are written.
    EXPECT_EQ(r.out.find("Wait."), std::string::npos);
}

TEST(DataFiles, NationalLettersInEveryEncoding)
{
    std::vector<std::string> listings;
    for (const Fixture& f : data_fixtures()) {
        if (!f.valid) continue;
        SCOPED_TRACE(f.file);
        TempDir dir;
        // The report to a file, no formfeed, no margin, the observations listed, then END.
        const Script script =
            from_file("") + output_to("out.lis") + page_layout() + listing("y") + to_the_end();
        RunResult r = run_kovramel(
            {.args = {"/i" + FIXTURES + "/" + f.file}, .dialogue = script, .cwd = dir.path});
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "\n           \u00c4R           \u00c5R       \u00d6VRIGT\n"))
            << r.out;
        std::string report = read_file(dir.file("out.lis"));
        EXPECT_TRUE(contains(report, "M\u00e4tningar p\u00e5 \u00c5land, \u00d6ja")) << report;
        std::size_t listing = report.find("\u00c4R");
        ASSERT_NE(listing, std::string::npos) << report;
        EXPECT_TRUE(in_order(report, {"OBSERVATION 2", "missing", "OBSERVATION 4", "READY"}))
            << report;
        listings.push_back(report.substr(listing));
    }
    ASSERT_EQ(listings.size(), 4u);
    for (const std::string& listing : listings) EXPECT_EQ(listing, listings[0]);
}

TEST(TypedData, RowsAreAskedAgainUntilValid)
{
    // A duplicate name, a row of three values, a row continued over a comment,
    // a row with a comment after it, and END in small letters.
    const std::string continued = "         >";
    const Script rows = {
        {"INPUT FROM FILE (n,Y)?", "n"}, {"VARIABLES>", "x1 x1"},  {"VARIABLES>", "x1 y"},
        {"OBSERV001>", "1 2"},           {"OBSERV002>", "3 4 5"},  {"OBSERV002>", "3 4"},
        {"OBSERV003>", "5 &"},           {continued, "! comment"}, {continued, "7"},
        {"OBSERV004>", "8 #"},           {"OBSERV005>", "end"},
    };
    const Script script = rows + listing() + to_the_end();
    RunResult r = run_kovramel({.dialogue = script});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(in_order(
        r.out, {"VARIABLES> x1 x1\n", "DUPLICATE NAME X1\n", "VARIABLES> x1 y\n",
                "After the last observation write END\n", "OBSERV001> 1 2\n", "OBSERV002> 3 4 5\n",
                "EXACTLY 2 VALUES NOW REQUIRED IN AN OBSERVATION\n", "OBSERV002> 3 4\n",
                "OBSERV003> 5 &\n", "         > ! comment\n", "         > 7\n", "OBSERV004> 8 #\n",
                "OBSERV005> end\n", "NAME DEPENDENT VARIABLE? "}))
        << r.out;
    EXPECT_FALSE(contains(r.out, "ERROR IN FILE"));
    EXPECT_FALSE(contains(r.out, "COMPLETE OBSERVATIONS"));  // three complete ones are enough
}

TEST(TypedData, AnEightyFirstObservationIsDroppedAndEndAwaited)
{
    Script script = {{"INPUT FROM FILE (n,Y)?", "n"}, {"VARIABLES>", "x y"}};
    for (int i = 1; i <= 81; ++i) {
        std::string number = std::to_string(i);
        script.push_back({"OBSERV" + std::string(3 - number.size(), '0') + number + ">",
                          number + " " + std::to_string(2 * i + 1)});
    }
    // The eighty-first is asked again until END; the listing of the 80 pauses
    // on the screen after every nine.
    script = script + Script{{"OBSERV081>", "82 1"}, {"OBSERV081>", "END"}} + listing("y");
    for (int page = 1; page <= 9; ++page) script.push_back({"ENTER TO CONTINUE:", ""});
    RunResult r = run_kovramel({.dialogue = script + to_the_end()});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string notice = "CAPACITY EXCEEDED: MAXIMUM 80 OBSERVERVATIONS\nTYPE END\n";
    EXPECT_TRUE(in_order(r.out, {"OBSERV081> 81 163\n", notice, "OBSERV081> 82 1\n", notice,
                                 "OBSERV081> END\n", "PRINT OBSERVATIONS", "OBSERVATION 80\n"}))
        << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_FALSE(contains(r.out, "OBSERVATION 81"));
    EXPECT_FALSE(contains(r.out, "OBSERV082"));
}

}  // namespace
