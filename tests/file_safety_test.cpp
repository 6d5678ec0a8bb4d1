// No file is replaced without consent, also not when something changes while
// the program waits at a question: a link put in the report's place, another
// program making the same report, the report's folder removed. The files are
// changed while the program waits at a question of the dialogue, so every
// race here runs the same way each time.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "run_binary.h"

namespace {

using dialogue::Script;

const char* DATA = "X Y\n1 3\n2 5.5\n3 7\n4 9.5\n5 10\n";
const char* FORMFEED_QUESTION = "FORMFEED TO SEPARATE PAGES (N,y)?";
const char* MARGIN_QUESTION = "LEFT MARGIN (DEFAULT = 0)?";
const char* AGAIN_FROM_OUTPUT = "AGAIN (from output choice) (n,Y)?";
const char* REPORT_TITLE = " for PC compatibles by ";

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The question about an existing report file.
std::string overwrite_question(const std::string& report)
{
    return "FILE " + report + " ALREADY EXISTS\nOVERWRITE (N,y)?";
}

// After the report was opened: no listing, Y on X, the end.
Script rest_of_session()
{
    using namespace dialogue;
    return Script{{"PRINT OBSERVATIONS (N,y)?", ""}} + regression("Y", "X") + to_the_end();
}

enum class Plant { LinkToData, LinkToOther, OtherFileMade };

// While the formfeed question waits, OUT.LIS is made a link to the data file
// or to a file in another folder, or another program makes OUT.LIS: what
// the name reaches is no longer what the user was asked about. The data file
// and the other file stay whole; the user is asked about the new file, or
// the input file is refused as a duplicate.
TEST(ReportRace, WhatIsPutInTheReportsPlaceIsNeverReplacedUnasked)
{
    struct Case {
        const char* what;
        bool existed;  // OUT.LIS was there and the user agreed to overwrite it
        Plant plant;
        const char*
            overwrite;  // the answer to the question about the planted file; nullptr: none asked
    };
    const Case cases[] = {
        {"new name, link to the data", false, Plant::LinkToData, nullptr},
        {"agreed file, then a link to the data", true, Plant::LinkToData, nullptr},
        {"new name, link outside", false, Plant::LinkToOther, "n"},
        {"agreed file, then a link outside", true, Plant::LinkToOther, "n"},
        {"new name, made by another program, kept", false, Plant::OtherFileMade, "n"},
        {"new name, made by another program, agreed", false, Plant::OtherFileMade, "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir.file("A.DAT"), DATA);
        ASSERT_EQ(::mkdir(dir.file("elsewhere").c_str(), 0755), 0);
        const std::string other = dir.file("elsewhere/KEEP.TXT");
        write_file(other, "keep me\n");
        const std::string report = dir.file("OUT.LIS");
        if (c.existed) write_file(report, "an old report\n");
        bool planted = false;
        auto plant = [&] {
            if (c.existed && ::unlink(report.c_str()) != 0) return;
            switch (c.plant) {
            case Plant::LinkToData: planted = ::symlink("A.DAT", report.c_str()) == 0; break;
            case Plant::LinkToOther: planted = ::symlink(other.c_str(), report.c_str()) == 0; break;
            case Plant::OtherFileMade:
                planted = kv_test::write_file(report, "another program's report\n");
                break;
            }
        };

        using namespace dialogue;
        Script script = from_file("A.DAT");
        script.push_back({"OUTPUT FILE NAME?", "OUT.LIS"});
        if (c.existed) script.push_back({"OVERWRITE (N,y)?", "y"});
        script.push_back({FORMFEED_QUESTION, "", plant});
        script.push_back({MARGIN_QUESTION, ""});
        const bool agreed = c.overwrite != nullptr && std::string(c.overwrite) == "y";
        if (c.overwrite != nullptr) script.push_back({overwrite_question(report), c.overwrite});
        if (agreed) {
            script = script + rest_of_session();
        } else {
            script.push_back({AGAIN_FROM_OUTPUT, "n"});
        }
        RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path});
        ASSERT_TRUE(planted);
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(read_file(dir.file("A.DAT")), DATA);
        EXPECT_EQ(read_file(other), "keep me\n");
        if (c.plant == Plant::LinkToData) {
            EXPECT_TRUE(contains(r.out, std::string(MARGIN_QUESTION) + " \nDUPLICATE NAME " +
                                            report + "\n"))
                << r.out;
        }
        if (agreed) {
            EXPECT_TRUE(contains(read_file(report), "LAD REGRESSION")) << r.out;
            EXPECT_TRUE(contains(r.out, "FILE " + report + " READY, SIZE ")) << r.out;
            continue;
        }
        EXPECT_FALSE(contains(r.out, " READY, SIZE")) << r.out;
        if (c.plant == Plant::OtherFileMade) {
            EXPECT_EQ(read_file(report), "another program's report\n");
        }
    }
}

// Two sessions name the same new report; the first to open it makes it, and
// the second, which chose the name while it was free, is asked about the file
// that is there now (and keeps out of it).
TEST(ReportRace, TwoSessionsNeverWriteTheSameNewReport)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    using namespace dialogue;
    RunResult first;
    auto first_session = [&] {
        first = run_kovramel({.dialogue = from_file("A.DAT") + report_to("OUT.LIS") +
                                          regression("Y", "X") + to_the_end(),
                              .cwd = dir.path});
    };
    Script second = from_file("A.DAT") + Script{{"OUTPUT FILE NAME?", "OUT.LIS"},
                                                {FORMFEED_QUESTION, "", first_session},
                                                {MARGIN_QUESTION, ""},
                                                {overwrite_question(dir.file("OUT.LIS")), "n"},
                                                {AGAIN_FROM_OUTPUT, "n"}};
    RunResult two = run_kovramel({.dialogue = second, .cwd = dir.path});
    EXPECT_EQ(first.unanswered, "") << first.out;
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(two.unanswered, "") << two.out;
    EXPECT_EQ(two.status, 0) << two.out;
    EXPECT_FALSE(contains(two.out, " READY, SIZE")) << two.out;

    const std::string report = read_file(dir.file("OUT.LIS"));
    EXPECT_EQ(occurrences(report, REPORT_TITLE), 1) << report;
    EXPECT_TRUE(contains(report, "READY\n")) << report;
    EXPECT_TRUE(contains(first.out, "FILE " + dir.file("OUT.LIS") + " READY, SIZE " +
                                        std::to_string(report.size()) + " BYTES"))
        << first.out;
}

// The report's file or its folder goes while the program runs: the report is
// told lost, and the program ends with the failure status.
TEST(ReportLoss, AReportThatIsGoneIsNotReady)
{
    enum class Loss { FolderRemoved, FileReplaced };
    for (Loss loss : {Loss::FolderRemoved, Loss::FileReplaced}) {
        SCOPED_TRACE(loss == Loss::FolderRemoved ? "folder removed" : "file replaced");
        TempDir dir;
        write_file(dir.file("A.DAT"), DATA);
        ASSERT_EQ(::mkdir(dir.file("gone").c_str(), 0755), 0);
        const std::string report = dir.file("gone/R.LIS");
        bool removed = false;
        auto remove = [&] {
            removed = ::unlink(report.c_str()) == 0 &&
                      (loss == Loss::FolderRemoved ? ::rmdir(dir.file("gone").c_str()) == 0
                                                   : kv_test::write_file(report, "another file\n"));
        };
        using namespace dialogue;
        Script script = from_file("A.DAT") +
                        Script{{"OUTPUT FILE NAME?", "gone/R.LIS"},
                               {FORMFEED_QUESTION, ""},
                               {MARGIN_QUESTION, ""},
                               {"PRINT OBSERVATIONS (N,y)?", "", remove}} +
                        regression("Y", "X") + Script{{"NAME DEPENDENT VARIABLE?", "END"}};
        RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path});
        ASSERT_TRUE(removed);
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_TRUE(contains(r.out, "\aFILE " + report + " IS GONE: THE REPORT WAS LOST\n"))
            << r.out;
        EXPECT_FALSE(contains(r.out, "SIZE")) << r.out;
        EXPECT_FALSE(contains(r.out, "AGAIN (from the beginning of the program)")) << r.out;
    }
}

// A folder is never a report: it is denied at once, with no question about replacing it.
TEST(ReportRace, AFolderAsTheReportIsDeniedWithoutAQuestion)
{
    TempDir dir;
    write_file(dir.file("A.DAT"), DATA);
    ASSERT_EQ(::mkdir(dir.file("SUB").c_str(), 0755), 0);
    using namespace dialogue;
    const Script script = from_file("A.DAT") + output_to("SUB") + page_layout() + start_again("n");
    RunResult r = run_kovramel({.dialogue = script, .cwd = dir.path});
    EXPECT_EQ(r.unanswered, "") << r.out;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "LEFT MARGIN (DEFAULT = 0)? \nACCESS TO " + dir.file("SUB") +
                                    " DENIED BY MS-DOS\n"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "ALREADY EXISTS")) << r.out;
}

// ---- picture files ---------------------------------------------------------------------------

const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
const char* REPLACE_HINT = "TO LET A PICTURE REPLACE IT, SET KOVRAMEL_GRAPHICS_REPLACE=1\n";

// A.DAT, the report OUT.LIS, Y on X, then `pictures` high-resolution diagrams
// (each ended by a key) and the end.
Script picture_session(int pictures)
{
    using namespace dialogue;
    Script script = from_file("A.DAT") + report_to("OUT.LIS") + model("Y", "X") + residuals() +
                    no_character_diagram();
    for (int i = 0; i < pictures; ++i) script = script + graphics_diagram("X", "Y", "y", "k");
    return script + no_graphics_diagram() + to_the_end();
}

bool is_png(const std::string& path) { return read_file(path).rfind(PNG_SIGNATURE, 0) == 0; }

// A PNG, or a portable bitmap for any other name.
bool is_picture(const std::string& path)
{
    return is_png(path) || read_file(path).rfind("P4\n", 0) == 0;
}

// A picture with nothing after its end: a PNG ends with its IEND chunk, a
// PBM image with the last of its rows.
bool is_whole_picture(const std::string& path)
{
    const std::string bytes = read_file(path);
    if (is_png(path)) return bytes.ends_with(std::string("IEND\xae\x42\x60\x82", 8));
    int width = 0;
    int height = 0;
    int header = 0;
    if (std::sscanf(bytes.c_str(), "P4\n%d %d\n%n", &width, &height, &header) != 2 || header == 0)
        return false;
    return bytes.size() == static_cast<std::size_t>(header) +
                               static_cast<std::size_t>((width + 7) / 8) * height;
}

// A name that KOVRAMEL_GRAPHICS gives for a file that is there already: in the
// working folder, outside it, through a link. It is replaced only when
// KOVRAMEL_GRAPHICS_REPLACE allows it, and never when it is the data file.
TEST(PictureFile, AnExistingFileIsReplacedOnlyWhenAllowed)
{
    struct Case {
        const char* picture;  // relative to the folder
        const char* replace;  // KOVRAMEL_GRAPHICS_REPLACE; nullptr: not set
        const char* refusal;  // nullptr: the picture is written
    };
    const Case cases[] = {
        {"OLD.LIS", nullptr, "IT ALREADY EXISTS"},
        {"elsewhere/KEEP.PNG", nullptr, "IT ALREADY EXISTS"},
        {"link.png", nullptr, "IT ALREADY EXISTS"},
        {"OLD.LIS", "0", "IT ALREADY EXISTS"},
        {"OLD.LIS", "", "IT ALREADY EXISTS"},
        {"OLD.LIS", "1", nullptr},
        {"link.png", "yes", nullptr},
        {"A.DAT", "1", "IT IS THE INPUT FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " with " +
                     (c.replace != nullptr ? c.replace : "no setting"));
        TempDir dir;
        write_file(dir.file("A.DAT"), DATA);
        write_file(dir.file("OLD.LIS"), "an old report\n");
        ASSERT_EQ(::mkdir(dir.file("elsewhere").c_str(), 0755), 0);
        // Longer than any picture: a replaced file keeps nothing past the picture.
        const std::string kept = "keep me\n" + std::string(1 << 20, 'k');
        write_file(dir.file("elsewhere/KEEP.PNG"), kept);
        ASSERT_EQ(::symlink(dir.file("elsewhere/KEEP.PNG").c_str(), dir.file("link.png").c_str()),
                  0);
        std::vector<std::pair<std::string, std::string>> env = {
            {"KOVRAMEL_GRAPHICS", dir.file(c.picture)}};
        if (c.replace != nullptr) env.emplace_back("KOVRAMEL_GRAPHICS_REPLACE", c.replace);
        RunResult r = run_kovramel({.dialogue = picture_session(1), .cwd = dir.path, .env = env});
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(read_file(dir.file("A.DAT")), DATA);
        const std::string told = "\aGRAPHICS FILE " + dir.file(c.picture) + " NOT WRITTEN: ";
        if (c.refusal == nullptr) {
            EXPECT_TRUE(is_picture(dir.file(c.picture))) << r.out;
            EXPECT_TRUE(is_whole_picture(dir.file(c.picture)));
            EXPECT_FALSE(contains(r.out, told)) << r.out;
            continue;
        }
        std::string message = told + c.refusal + "\n";
        if (std::string(c.refusal) == "IT ALREADY EXISTS") message += REPLACE_HINT;
        EXPECT_TRUE(contains(r.out, message)) << r.out;
        EXPECT_EQ(read_file(dir.file("OLD.LIS")), "an old report\n");
        EXPECT_EQ(read_file(dir.file("elsewhere/KEEP.PNG")), kept);
        EXPECT_FALSE(file_exists_at(dir.file("A-2.DAT")));
    }
}

// The pictures after the first take numbered names; a numbered name that is
// taken (a file, a link) is passed over for the next free number, also when
// replacing is allowed.
TEST(PictureFile, NumberedNamesTakeTheNextFreeNumber)
{
    for (const char* replace : {static_cast<const char*>(nullptr), "1"}) {
        SCOPED_TRACE(replace != nullptr ? "replacing allowed" : "no setting");
        TempDir dir;
        write_file(dir.file("A.DAT"), DATA);
        write_file(dir.file("p-2.png"), "not a picture of this session\n");
        ASSERT_EQ(::mkdir(dir.file("elsewhere").c_str(), 0755), 0);
        write_file(dir.file("elsewhere/KEEP.PNG"), "keep me\n");
        ASSERT_EQ(::symlink(dir.file("elsewhere/KEEP.PNG").c_str(), dir.file("p-3.png").c_str()),
                  0);
        std::vector<std::pair<std::string, std::string>> env = {
            {"KOVRAMEL_GRAPHICS", dir.file("p.png")}};
        if (replace != nullptr) env.emplace_back("KOVRAMEL_GRAPHICS_REPLACE", replace);
        RunResult r = run_kovramel({.dialogue = picture_session(3), .cwd = dir.path, .env = env});
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        for (const char* name : {"p.png", "p-4.png", "p-5.png"})
            EXPECT_TRUE(is_png(dir.file(name))) << name;
        EXPECT_FALSE(file_exists_at(dir.file("p-6.png")));
        EXPECT_EQ(read_file(dir.file("p-2.png")), "not a picture of this session\n");
        EXPECT_EQ(read_file(dir.file("elsewhere/KEEP.PNG")), "keep me\n");
        EXPECT_FALSE(contains(r.out, "GRAPHICS FILE")) << r.out;
    }
}

}  // namespace
