// The diagrams as the session offers them after a regression: a character
// diagram goes into the report, a graphics diagram (without a terminal) into
// the picture file that KOVRAMEL_GRAPHICS names.

#include <gtest/gtest.h>

#include <cstring>

#include "run_binary.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

const char* const DATA = "X Y\n1 2\n2 4.5\n3 5\n4 8\n5 9.5\n";

using namespace dialogue;

// From A.DAT to OUT.LIS, Y on X, no LP display, no residuals.
const Script REGRESSION = from_file("A.DAT") + report_to("OUT.LIS") + model("Y", "X") + residuals();

TEST(SessionDiagrams, CharacterDiagramGoesIntoTheReport)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    // A normal diagram of Y against X with the predicted values, then no more.
    const Script script = REGRESSION + character_diagram("X", "Y", "y") + no_character_diagram() +
                          no_graphics_diagram() + to_the_end();
    RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(
        contains(r.out, "NORMAL SCATTER DIAGRAM WRITTEN TO FILE " + dir.path + "/OUT.LIS\n"))
        << r.out;
    std::string report = read_file(dir.file("OUT.LIS"));
    EXPECT_TRUE(contains(report, "SCATTER DIAGRAM (X) WITH VALUES (O) PREDICTED BY THE MODEL\n"))
        << report;
    // The largest Y labels the top row, where its point stands at the right end.
    EXPECT_TRUE(contains(report, "         9.500!")) << report;
    EXPECT_TRUE(contains(report, "READY")) << report;
}

TEST(SessionDiagrams, GraphicsDiagramGoesToThePictureFile)
{
    // The figure: the plot above the prompt, with square pixels (CGA rows doubled).
    struct Case {
        const char* cga_answer;
        const char* size_line;
        std::size_t height;
    };
    for (const Case& c : {Case{"y", "640 348\n", 348}, Case{"n", "640 416\n", 416}}) {
        SCOPED_TRACE(c.cga_answer);
        TempDir dir;
        write_file(dir.file("A.DAT"), DATA);
        // Enter ends the picture.
        const Script script = REGRESSION + no_character_diagram() +
                              graphics_diagram("X", "Y", c.cga_answer, "\n") +
                              no_graphics_diagram() + to_the_end();
        RunResult r = run_kovramel({.dialogue = script,
                                    .cwd = dir.path,
                                    .env = {{"KOVRAMEL_GRAPHICS", dir.file("PIC.PBM")}}});
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        std::string picture = read_file(dir.file("PIC.PBM"));
        EXPECT_EQ(picture.rfind(std::string("P4\n") + c.size_line, 0), 0u) << picture.substr(0, 20);
        EXPECT_EQ(picture.size(),
                  std::strlen("P4\n") + std::strlen(c.size_line) + 640 / 8 * c.height);
    }
}

}  // namespace
