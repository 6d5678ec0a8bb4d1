// The committed data files of tests/fixtures/data, read as the session reads
// an input file: each must give the screen lines its README line names.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/data_input.h"
#include "data/data_test_support.h"
#include "data_fixtures.h"
#include "platform/cp437.h"

namespace {

const std::string FIXTURES = kv_test::DATA_FIXTURES + "/";
using Fixture = kv_test::DataFixture;
using kv_test::data_fixtures;

// Carries what the child process wrote and what its reader returned, because the data set itself
// is gone when the child ends.
struct DataSetRun {
    std::string out;
    std::string result;  // "failed", "one variable", or the data set in short
};

// Names and observations from the file, then the check of complete
// observations, in the session's order.
DataSetRun read_data_set(const std::string& file)
{
    ChildRun run = run_in_child("", [&]() {
        TestStorage storage;
        DataMatrix& data = storage.data;
        TextInput in;
        int error = 0;
        if (!text_input_open(in, FIXTURES + file, error)) return std::string("cannot open");
        RowSource source{&in, file, false, storage.work.reader.recall_lines, {}};
        if (read_name_row(source, data.header_comment, data.names, data.variable_count,
                          storage.work.reader.row_items)) {
            return std::string("failed");
        }
        if (data.variable_count < 2) return std::string("one variable");
        if (read_observations(source, data, storage.work.reader)) return std::string("failed");
        text_input_close(in, error);
        if (!check_complete_observations(data)) return std::string("failed");
        std::string result = data.header_comment + "|";
        for (int v = 1; v <= data.variable_count; ++v) result += data.names[v] + " ";
        result += "|" + std::to_string(data.observation_count);
        for (int o = 1; o <= data.observation_count; ++o) {
            for (int v = 1; v <= data.variable_count; ++v) {
                result +=
                    data_missing(data, v, o) ? " #" : " " + std::to_string(data_value(data, v, o));
            }
        }
        return result;
    });
    EXPECT_EQ(run.status, 0) << file << ": " << run.out;
    return {run.out, run.result};
}

// Takes out the bell marks so that they cannot split the message lines being looked for. The
// caller tests for a bell separately.
std::string without_bells(std::string text)
{
    const std::string bell = "<BEL>";
    for (std::size_t at; (at = text.find(bell)) != std::string::npos;) text.erase(at, bell.size());
    return text;
}

TEST(DataFixtures, EachBrokenFileGivesItsMessage)
{
    std::vector<Fixture> list = data_fixtures();
    ASSERT_FALSE(list.empty());
    for (const Fixture& f : list) {
        if (f.valid) continue;
        SCOPED_TRACE(f.file);
        DataSetRun run = read_data_set(f.file);
        if (f.lines.size() == 1 && f.lines[0].rfind("ONLY ONE VARIABLE", 0) == 0) {
            // That message belongs to the model's check after the names.
            EXPECT_EQ(run.result, "one variable");
            EXPECT_EQ(run.out, "");
            continue;
        }
        EXPECT_EQ(run.result, "failed");
        std::string expected;
        // The README is UTF-8; the screen text here is code page 437.
        for (const std::string& line : f.lines)
            expected += utf8_to_cp437(kv_test::with_file_name(line, f.file)) + "\n";
        EXPECT_NE(without_bells(run.out).find(expected), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("<BEL>"), std::string::npos);
    }
}

TEST(DataFixtures, NationalLettersReadTheSameInEveryEncoding)
{
    std::vector<std::string> results;
    for (const Fixture& f : data_fixtures()) {
        if (!f.valid) continue;
        DataSetRun run = read_data_set(f.file);
        EXPECT_EQ(run.out, "") << f.file;
        results.push_back(run.result);
    }
    ASSERT_GE(results.size(), 2u);
    for (const std::string& r : results) EXPECT_EQ(r, results.front());
    const std::string& r = results.front();
    // The header comment is kept as written (UTF-8); names and data are code page 437.
    EXPECT_EQ(r.substr(0, r.find('|')), "Mätningar på Åland, Öja");
    EXPECT_NE(r.find(utf8_to_cp437("|ÄR ÅR ÖVRIGT |4 ")), std::string::npos) << r;
    EXPECT_NE(r.find(" #"), std::string::npos);
}

}  // namespace
