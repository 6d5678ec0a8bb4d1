// Diagrams through the real program: the picture files that KOVRAMEL_GRAPHICS
// names, and the axes of the character diagrams.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "run_binary.h"

namespace {

const char* DATA = "X Y\n1 3\n2 5.5\n3 7\n4 9.5\n5 10\n";
const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

using namespace dialogue;

// Data file A.DAT, the report (to OUT.LIS unless given), the regression of Y
// on X, then `pictures` high-resolution diagrams (each ended by a key) and
// the end.
Script session(int pictures, const Script& report = report_to("OUT.LIS"))
{
    Script script =
        from_file("A.DAT") + report + model("Y", "X") + residuals() + no_character_diagram();
    for (int i = 0; i < pictures; ++i) script = script + graphics_diagram("X", "Y", "y", "k");
    return script + no_graphics_diagram("n") + to_the_end();
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

// The picture file may reach the data file or the open report by its own name, by
// another path or through a link: it is refused, and both files stay whole.
TEST(PictureFile, NeverReplacesTheDataFileOrTheReport)
{
    struct Case {
        const char* picture;      // relative to the directory
        const char* link_target;  // when set: the picture name is made a link to this file
        bool hard_link;
        const char* refusal;
    };
    const Case cases[] = {
        {"A.DAT", nullptr, false, "IT IS THE INPUT FILE"},
        {"sub/../A.DAT", nullptr, false, "IT IS THE INPUT FILE"},
        {"data.png", "A.DAT", false, "IT IS THE INPUT FILE"},
        {"data.pbm", "A.DAT", true, "IT IS THE INPUT FILE"},
        {"OUT.LIS", nullptr, false, "IT IS THE REPORT FILE"},
        {"report.png", "OUT.LIS", false, "IT IS THE REPORT FILE"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("A.DAT"), DATA);
        mkdir(dir.file("sub").c_str(), 0755);
        if (c.link_target != nullptr) {
            // The report is created by the program; the link may point at it beforehand.
            if (std::string(c.link_target) == "OUT.LIS") write_file(dir.file("OUT.LIS"), "old\n");
            const std::string target = dir.file(c.link_target);
            const std::string link = dir.file(c.picture);
            ASSERT_EQ(c.hard_link ? ::link(target.c_str(), link.c_str())
                                  : ::symlink(target.c_str(), link.c_str()),
                      0);
        }
        Script report_questions = report_to("OUT.LIS");
        // An existing OUT.LIS is replaced only after a question.
        if (c.link_target != nullptr && std::string(c.link_target) == "OUT.LIS") {
            report_questions = output_to("OUT.LIS") + overwrite(dir.file("OUT.LIS"), "y") +
                               page_layout() + listing();
        }
        RunResult r = run_kovramel({.dialogue = session(1, report_questions),
                                    .cwd = dir.path,
                                    .env = {{"KOVRAMEL_GRAPHICS", dir.file(c.picture)}}});
        EXPECT_EQ(r.unanswered, "") << c.picture << "\n" << r.out;
        EXPECT_EQ(r.status, 0) << c.picture << "\n" << r.out;
        EXPECT_TRUE(contains(r.out, "\aGRAPHICS FILE " + dir.file(c.picture) +
                                        " NOT WRITTEN: " + c.refusal + "\n"))
            << c.picture << "\n"
            << r.out;
        EXPECT_EQ(read_file(dir.file("A.DAT")), DATA) << c.picture;
        const std::string report = read_file(dir.file("OUT.LIS"));
        EXPECT_TRUE(contains(report, "LAD REGRESSION")) << c.picture << "\n" << report;
        EXPECT_TRUE(contains(report, "READY\n")) << c.picture;
        EXPECT_EQ(report.find("\x89PNG"), std::string::npos) << c.picture;
        EXPECT_EQ(report.find("P4\n"), std::string::npos) << c.picture;
    }
}

TEST(PictureFile, EveryPictureOfASessionIsKept)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    RunResult r = run_kovramel({.dialogue = session(3),
                                .cwd = dir.path,
                                .env = {{"KOVRAMEL_GRAPHICS", dir.file("p.png")}}});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* name : {"p.png", "p-2.png", "p-3.png"}) {
        EXPECT_EQ(read_file(dir.file(name)).substr(0, PNG_SIGNATURE.size()), PNG_SIGNATURE) << name;
    }
    EXPECT_FALSE(file_exists_at(dir.file("p-4.png")));
    // A transcript tells nothing about pictures that were written.
    EXPECT_FALSE(contains(r.out, "GRAPHICS FILE")) << r.out;
}

TEST(PictureFile, AFileThatCannotBeWrittenIsToldWithTheSystemsReason)
{
    struct Case {
        const char* picture;
        const char* reason;
    };
    const Case cases[] = {
        {"missing/p.pbm", "No such file or directory"},
        {"sub", "Is a directory"},
        {"A.DAT/p.png", "Not a directory"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("A.DAT"), DATA);
        mkdir(dir.file("sub").c_str(), 0755);
        RunResult r = run_kovramel({.dialogue = session(1),
                                    .cwd = dir.path,
                                    .env = {{"KOVRAMEL_GRAPHICS", dir.file(c.picture)}}});
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(contains(r.out, "\aGRAPHICS FILE " + dir.file(c.picture) +
                                        " NOT WRITTEN: " + c.reason + "\n"))
            << c.picture << "\n"
            << r.out;
        // The key ended the picture and the session went on.
        EXPECT_TRUE(
            contains(r.out, "NOT WRITTEN: " + std::string(c.reason) +
                                "\nDRAW HIGH-RESOLUTION SCATTER DIAGRAMS ON THE SCREEN (N,y)? n\n"))
            << r.out;
    }
}

// Values 0.30 to 0.35 are a spread of exactly 0.05: the horizontal axis is their own.
TEST(CharacterDiagramAxis, ASpreadOfExactlyFiveHundredthsIsNotWidened)
{
    TempDir dir;
    write_file(dir.file("F.DAT"), "X Y\n0.30 1\n0.35 2\n0.32 4\n0.31 3\n");
    const Script script = from_file("F.DAT") + report_to_screen() + model("Y", "X") + residuals() +
                          character_diagram("X", "Y") + no_character_diagram() +
                          no_graphics_diagram() + to_the_end();
    RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string axis_labels =
        "             0.300                       X                       0.350\n";
    EXPECT_TRUE(contains(r.out, axis_labels)) << r.out;
    // The four observations spread over the whole width: 0.30 in the first column, 0.35 in the
    // last.
    EXPECT_TRUE(contains(r.out, "         1.000!X" + std::string(54, ' ') + "\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "!" + std::string(54, ' ') + "X\n")) << r.out;
}
