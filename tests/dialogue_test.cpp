// The dialogue driver of the end-to-end tests: each answer is typed only once
// its question has been seen, and a question that never comes is named.

#include <gtest/gtest.h>

#include "run_binary.h"

namespace {

const char* const DATA = "X Y\n1 2\n2 3\n3 5\n4 4\n5 7\n";

TEST(Dialogue, AWholeSessionQuestionByQuestion)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    using namespace dialogue;
    RunResult r = run_kovramel({.dialogue = from_file("A.DAT") + report_to("R.LIS") +
                                            regression("Y", "X") + to_the_end(),
                                .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(file_exists_at(dir.file("R.LIS")));
}

// A question the program does not ask stops the dialogue there: the program
// runs out of keys at the question it asks instead, and the test is told
// which question it waited for.
TEST(Dialogue, AChangedDialogueStopsAtTheQuestionThatChanged)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    using namespace dialogue;
    RunResult r = run_kovramel({.dialogue = from_file("A.DAT") +
                                            Script{{"SEPARATOR BETWEEN ITEMS?", ","}} +
                                            report_to("R.LIS"),
                                .cwd = dir.path,
                                .question_wait_seconds = 1});
    EXPECT_EQ(r.unanswered, "SEPARATOR BETWEEN ITEMS?");
    // The program waited at the report's question until the keys ended.
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(r.out.find("OUTPUT FILE NAME?"), std::string::npos);
    EXPECT_FALSE(file_exists_at(dir.file("R.LIS")));
}

}  // namespace
