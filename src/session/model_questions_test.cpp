// The model dialogue and its checks: explaining names typed at the keyboard,
// the complete observations, the degrees of freedom.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lad/lad.h"
#include "lad/lad_test_support.h"
#include "session/model_questions.h"

namespace {

using lad_test::Engine;

// Runs the explaining-variables dialogue on X1 X2 X3 Y (Y dependent) with the
// typed lines; the child leaves "k used[1] .. used[4]" in the result file.
lad_test::ChildRun ask_explaining(const std::string& keys)
{
    // The child cannot hand back its model directly, so it writes the result to the path it is
    // given, and the parent reads it as run.report. The keys serve as the keyboard input of the
    // dialogue.
    return lad_test::run_in_child(
        [](const std::string& result_path) {
            Engine e;
            lad_test::load_data_text("X1 X2 X3 Y\n1 2 3 4\n", e.data);
            // The dependent variable has to be set before the dialogue, which refuses its name; 4
            // is Y.
            e.model().dependent_index = 4;
            ask_explaining_variables(e.data, e.work.reader, e.model());
            std::string result = std::to_string(e.model().explaining_count);
            // All four places are written, used or not, so that a place filled by mistake would
            // show.
            for (int j = 1; j <= 4; ++j) {
                result += ' ';
                result += std::to_string(e.model().used_variables[j]);
            }
            if (std::FILE* f = std::fopen(result_path.c_str(), "wb")) {
                std::fputs(result.c_str(), f);
                std::fclose(f);
            }
        },
        keys);
}

TEST(ModelSpec, ExplainingVariablesKeepTheTypedOrder)
{
    lad_test::ChildRun run = ask_explaining("x3 X1\n");
    EXPECT_EQ(run.status, 0) << run.screen;
    // k is 2, then come the numbers of X3 and X1 in the order typed; x3 in lower case is found
    // too. The -1s are places the dialogue leaves unfilled, the dependent variable's place k + 1
    // among them.
    EXPECT_EQ(run.report, "2 3 1 -1 -1");
    EXPECT_EQ(run.screen.rfind("NAME THE EXPLAINING\n", 0), 0u) << run.screen;
}

TEST(ModelSpec, UnknownAndDependentNamesAreRefused)
{
    // The first line is refused for A, the second for Y, and the third is taken. X2 on the refused
    // second line leaves nothing behind: the count is 1, not 2.
    lad_test::ChildRun run = ask_explaining("A B\nX2 Y\nX2\n");
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_EQ(run.report, "1 2 -1 -1 -1");
    const std::string& s = run.screen;
    std::size_t unknown = s.find("\aVARIABLE A NOT FOUND\n");
    std::size_t dependent = s.find("\aVARIABLE Y IS THE DEPENDENT VARIABLE\n");
    EXPECT_NE(unknown, std::string::npos) << s;
    EXPECT_NE(dependent, std::string::npos) << s;
    EXPECT_LT(unknown, dependent);
    EXPECT_EQ(s.find("VARIABLE B NOT FOUND"), std::string::npos) << "only the first unknown name";
}

TEST(ModelSpec, CompleteObservationsCountOnlyTheUsedVariables)
{
    Engine e;
    // Observation 2 misses Y, 3 misses X1, 4 misses only Z, which is not used.
    ASSERT_TRUE(lad_test::load_data_text("X1 Z Y\n1 1 1\n2 2 #\n# 3 3\n4 # 4\n5 5 5\n", e.data));
    ASSERT_TRUE(lad_test::set_model(e, "Y", {"X1"}));
    // Indexed by observation number, with index 0 unused; 1 marks an incomplete one. Observations
    // 1, 4 and 5 remain, which gives the count 3.
    const std::uint8_t expected[] = {0, 0, 1, 1, 0, 0};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(e.model().incomplete[i], expected[i]) << i;
    EXPECT_EQ(e.model().complete_count, 3);

    // With Z in the model observation 4 drops out too.
    ASSERT_TRUE(lad_test::set_model(e, "Y", {"Z", "X1"}));
    EXPECT_EQ(e.model().incomplete[4], 1);
    // Observations 2, 3 and 4 are now incomplete, leaving 1 and 5.
    EXPECT_EQ(e.model().complete_count, 2);
}

TEST(ModelSpec, NameInList)
{
    // The names start at index 1, and the second argument is the last index searched. AB2 stands
    // at 3 and is missed with 2; A does not match AB, since whole names are compared; 0 or -1
    // searches nothing.
    const std::string names[] = {"", "AB", "C", "AB2"};
    EXPECT_TRUE(name_in_list("C", 3, names));
    EXPECT_TRUE(name_in_list("AB2", 3, names));
    EXPECT_FALSE(name_in_list("AB2", 2, names));
    EXPECT_FALSE(name_in_list("A", 3, names));
    EXPECT_FALSE(name_in_list("AB", 0, names));
    EXPECT_FALSE(name_in_list("AB", -1, names));
}

TEST(ModelSpec, ChecksWithTheirMessages)
{
    struct Case {
        std::function<bool()> check;
        bool ok;
        const char* screen;
    };
    // The need is k + 2 complete observations: for k = 3 that is 5, so 4 fails and 5 passes, and
    // for k = 19 it is 21.
    const Case cases[] = {
        {[] { return check_degrees_of_freedom(3, 4); }, false,
         "\aINSUFFICIENT DEGREES OF FREEDOM\n"
         "AT LEAST 5 COMPLETE OBSERVATIONS NEEDED FOR THE ANALYSIS REQUESTED\n"},
        {[] { return check_degrees_of_freedom(3, 5); }, true, ""},
        {[] { return check_degrees_of_freedom(19, 20); }, false,
         "\aINSUFFICIENT DEGREES OF FREEDOM\n"
         "AT LEAST 21 COMPLETE OBSERVATIONS NEEDED FOR THE ANALYSIS REQUESTED\n"},
        {[] { return require_two_variables(1); }, false,
         "\aONLY ONE VARIABLE IN THE DATA, AT LEAST TWO NEEDED\n"},
        {[] { return require_two_variables(2); }, true, ""},
    };
    for (const Case& c : cases) {
        lad_test::ChildRun run =
            lad_test::run_in_child([&c](const std::string&) { end_program(c.check() ? 1 : 0); });
        // The child's exit code carries the answer, 1 for true and 0 for false.
        EXPECT_EQ(run.status, c.ok ? 1 : 0) << c.screen;
        EXPECT_EQ(run.screen, c.screen);
    }
}

TEST(ModelSpec, HelpTextsUseTheBoxCharacters)
{
    lad_test::ChildRun run = lad_test::run_in_child([](const std::string&) {
        show_dependent_help();
        show_lp_help();
    });
    EXPECT_EQ(run.status, 0);
    // Code page 437 on the screen as UTF-8.
    EXPECT_NE(run.screen.find("To exit multiple LAD regression analysis \u2502 type END \u2502\n"),
              std::string::npos)
        << run.screen;
    EXPECT_NE(
        run.screen.find("\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510"),
        std::string::npos);
    EXPECT_NE(
        run.screen.find("\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2518"),
        std::string::npos);
    EXPECT_NE(run.screen.find("       n               \u250c\u2500\u2500\u2500\u2500\u252c\u2500 "
                              "absolute deviation\n"),
              std::string::npos);
    EXPECT_NE(run.screen.find("      j=1 \u2514\u2500 explaining variables \u2514\u2500 dependent "
                              "variable\n"),
              std::string::npos);
}

}  // namespace
