/*
 * Drives the name question with typed keys in a child process and checks the codes, help flags,
 * recall text and screen output that come back. One helper fills a small data matrix, asks a given
 * number of times and packs what it got into a string, which the parent unpacks into a record for
 * the tests to compare. The recall text is set to a known word before the first question, so a
 * change to it can be seen. The last test covers the printed list of names.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/dialogue.h"
#include "data/data_input.h"
#include "data/data_test_support.h"

namespace {

struct LookupRun {
    std::vector<int> answers;  // per call: the number, ANSWER_NO, ANSWER_END, or 0 with help
    std::vector<bool> help;
    std::string recall;  // shared_recall_text after the calls
    std::string out;
};

// The keys must hold an answer for each read, not just for each call, because a refused name makes
// find_variable read again within the same call.
LookupRun look_up(const std::vector<std::string>& names, const std::string& keys, int calls)
{
    ChildRun run = run_in_child(keys, [&]() {
        TestStorage storage;
        DataMatrix& data = storage.data;
        data.variable_count = static_cast<int>(names.size());
        for (int v = 1; v <= data.variable_count; ++v)
            data.names[v] = names[static_cast<std::size_t>(v - 1)];
        dialogue().shared_recall_text = "before";
        std::string result;
        for (int i = 0; i < calls; ++i) {
            bool help = false;
            int answer = find_variable("NAME DEPENDENT VARIABLE? ", data, help);
            result += std::to_string(answer) + (help ? "h" : "") + "\n";
        }
        result += "R" + dialogue().shared_recall_text;
        return result;
    });
    EXPECT_EQ(run.status, 0) << run.out;
    LookupRun r;
    r.out = run.out;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = run.result.find('\n', at);
        if (end == std::string::npos) {
            if (at < run.result.size() && run.result[at] == 'R')
                r.recall = run.result.substr(at + 1);
            break;
        }
        std::string line = run.result.substr(at, end - at);
        r.help.push_back(!line.empty() && line.back() == 'h');
        // atoi stops at the first character that is not a digit, so 0h gives 0.
        r.answers.push_back(std::atoi(line.c_str()));
        at = end + 1;
    }
    return r;
}

const std::vector<std::string> NAMES = {"X1", "Y", "\x8E\x99", "LONGNAME10"};

TEST(FindVariable, AnswersAndCodes)
{
    struct Case {
        std::string keys;
        int answer;
        std::string recall;
    };
    const Case cases[] = {
        {"x1\n", 1, "x1"},
        {"X1  \n", 1, "X1  "},
        {"\x84\x94\n", 3, "\x84\x94"},  // typed as CP437 bytes: a and o with diaeresis
        {"longname10\n", 4, "longname10"},
        {"n\n", ANSWER_NO, "n"},
        {"N\n", ANSWER_NO, "N"},
        {"end\n", ANSWER_END, "end"},
        {"END\n", ANSWER_END, "END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        LookupRun r = look_up(NAMES, c.keys, 1);
        ASSERT_EQ(r.answers.size(), 1u) << r.out;
        EXPECT_EQ(r.answers[0], c.answer);
        EXPECT_FALSE(r.help[0]);
        EXPECT_EQ(r.recall, c.recall);
        EXPECT_EQ(r.out.find("<BEL>"), std::string::npos);
    }
}

TEST(FindVariable, UnknownNamesAreAskedAgain)
{
    LookupRun r = look_up(NAMES, "loppu\n\n y\ny\n", 1);
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0], 2);
    EXPECT_EQ(r.recall, "y");
    std::size_t loppu = r.out.find("<BEL>VARIABLE LOPPU NOT FOUND\n");
    std::size_t empty = r.out.find("<BEL>NO VARIABLE\n");
    std::size_t blank = r.out.find("<BEL>VARIABLE  Y NOT FOUND\n");
    EXPECT_NE(loppu, std::string::npos) << r.out;
    // npos is the largest value of its type, so a missing middle message fails the next
    // comparison. A missing last one would pass it and needs its own check.
    EXPECT_LT(loppu, empty);
    EXPECT_LT(empty, blank);
    EXPECT_NE(blank, std::string::npos);
}

TEST(FindVariable, QuestionMarkAsksForHelp)
{
    LookupRun r = look_up(NAMES, "?\ny\n", 2);
    ASSERT_EQ(r.answers.size(), 2u);
    EXPECT_TRUE(r.help[0]);
    EXPECT_FALSE(r.help[1]);
    EXPECT_EQ(r.answers[1], 2);
    // "?" does not become the recall text: Cursor-Up still offers the last name.
    LookupRun recalled = look_up(NAMES, "y\n?\n\x1b[A\n", 3);
    ASSERT_EQ(recalled.answers.size(), 3u) << recalled.out;
    EXPECT_TRUE(recalled.help[1]);
    // Cursor-Up and Enter alone select variable 2, which shows that y was still the text offered
    // after the question mark.
    EXPECT_EQ(recalled.answers[2], 2);
    EXPECT_EQ(recalled.recall, "y");
}

TEST(ListVariableNames, SixNamesToALine)
{
    ChildRun run = run_in_child("", [&]() {
        TestStorage storage;
        DataMatrix& data = storage.data;
        data.variable_count = 8;
        for (int v = 1; v <= 8; ++v) data.names[v] = "V" + std::to_string(v);
        data.names[8] = "\x8E\x8F\x99";
        list_variable_names(data);
        return std::string();
    });
    std::string row1;
    // Each item takes 13 characters, a space and a field of 12, so a two-letter name has 11 spaces
    // before it and the three-byte name in the second row has 10.
    for (int v = 1; v <= 6; ++v) row1 += std::string(11, ' ') + "V" + std::to_string(v);
    std::string row2 = std::string(11, ' ') + "V7" + std::string(10, ' ') + "\x8E\x8F\x99";
    EXPECT_EQ(run.out, row1 + "\n" + row2 + "\n");
}

}  // namespace
