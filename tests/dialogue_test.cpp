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
    RunResult r = run_kovramel(
        {.dialogue = from_file("A.DAT") + report_to("R.LIS") + regression("Y", "X") + to_the_end(),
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
    RunResult r =
        run_kovramel({.dialogue = from_file("A.DAT") + Script{{"SEPARATOR BETWEEN ITEMS?", ","}} +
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

// Keys with no Enter: Ctrl-C at the first question and TAB at the
// confirmation end the program (an Enter after either would cancel the abort).
TEST(Dialogue, KeysAtAQuestionAreTypedWithoutAnEnter)
{
    using namespace dialogue;
    RunResult r =
        run_kovramel({.dialogue = keys_at("INPUT FROM FILE (n,Y)?", "\x03") +
                                  keys_at("Press TAB to confirm, any other key to cancel", "\t")});
    EXPECT_EQ(r.unanswered, "");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::size_t asked = r.out.find("Press TAB to confirm");
    ASSERT_NE(asked, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("INPUT FROM FILE", asked), std::string::npos) << r.out;
}

// The keys end at the last question when it types nothing: the program meets
// the end of its input there, and no earlier.
TEST(Dialogue, TheKeysEndAtTheQuestionChosen)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    using namespace dialogue;
    RunResult r = run_kovramel(
        {.dialogue = from_file("A.DAT") + keys_end_at("OUTPUT FILE NAME?"), .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("ECHO INPUT ON SCREEN (N,y)? \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OUTPUT FILE NAME? "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("OUTPUT DIRECTED TO"), std::string::npos) << r.out;
}

}  // namespace
