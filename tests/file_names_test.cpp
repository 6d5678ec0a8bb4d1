// File names through the real program: the directory listing of long names,
// and paths longer than the answer field.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_binary.h"

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string pad(const std::string& text, std::size_t width)
{
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// The lines of the listing after "Directory using mask ", up to the count line.
std::vector<std::string> listing_lines(const std::string& out)
{
    std::vector<std::string> lines = output_lines(out);
    std::vector<std::string> listing;
    bool in_listing = false;
    for (const std::string& line : lines) {
        if (line.rfind("Directory using mask ", 0) == 0) {
            in_listing = true;
            continue;
        }
        if (!in_listing) continue;
        if (line.find(" files, ") != std::string::npos) break;
        listing.push_back(line);
    }
    return listing;
}

using namespace dialogue;

// The input file is not there: the directory, listed with the mask `mask`,
// left with 0, and no new input choice.
Script listed_with(const std::string& mask)
{
    return input_file("") + directory("y") + directory_mask(mask) + directory_mask("0") +
           again_from_beginning("n");
}

}  // namespace

// Names of up to 14 characters fill 15 columns, five to a line, as ever; a
// longer name takes as many 15-column cells as it needs with a blank after it,
// and a name that would pass the line's end starts the next line.
TEST(DirectoryListing, LongNamesKeepABlankAndStartANewLine)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;  // in listing order
        std::vector<std::string> lines;
    };
    const std::string n15 = "abcdefghijklmno";  // 15 characters: no blank left in one cell
    const Case cases[] = {
        {"twelve short names",
         {"a01.dat", "a02.dat", "a03.dat", "a04.dat", "a05.dat", "a06.dat", "a07.dat", "a08.dat",
          "a09.dat", "a10.dat", "a11.dat", "a12.dat"},
         {pad("a01.dat", 15) + pad("a02.dat", 15) + pad("a03.dat", 15) + pad("a04.dat", 15) +
              pad("a05.dat", 15),
          pad("a06.dat", 15) + pad("a07.dat", 15) + pad("a08.dat", 15) + pad("a09.dat", 15) +
              pad("a10.dat", 15),
          pad("a11.dat", 15) + pad("a12.dat", 15)}},
        {"fourteen and fifteen characters",
         {"abcdefghijklmn", n15, "x.dat"},
         {pad("abcdefghijklmn", 15) + pad(n15, 30) + pad("x.dat", 15)}},
        {"the audit's names",
         {"alpha_long_name_1.txt", "beta_long_name_22.csv", "gamma_long_name_333.dat", "z"},
         {pad("alpha_long_name_1.txt", 30) + pad("beta_long_name_22.csv", 30),
          pad("gamma_long_name_333.dat", 30) + pad("z", 15)}},
        {"a name that fills a line alone",
         {"b", std::string(70, 'c'), "d"},
         {pad("b", 15), pad(std::string(70, 'c'), 75), pad("d", 15)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const std::string& name : c.names) write_file(dir.file(name), "1\n");
        // The file is not there, the directory is listed with the empty mask, then 0.
        RunResult r =
            run_kovramel({.args = {"/iNOSUCH.DAT"}, .dialogue = listed_with(""), .cwd = dir.path});
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(listing_lines(r.out), c.lines) << r.out;
        std::string count = std::to_string(c.names.size());
        EXPECT_TRUE(contains(r.out, "\n" + std::string(4 - count.size(), ' ') + count +
                                        " files, 0 directories"))
            << r.out;
        for (const std::string& line : listing_lines(r.out)) EXPECT_LE(line.size(), 75u) << line;
    }
}

namespace {

// A directory whose path is longer than the answer field (62 characters after
// "INPUT FILE NAME? "), with the data file DATA.DAT in it.
std::string make_long_directory(const TempDir& dir)
{
    std::string path = dir.path;
    for (const char* part : {"/a_rather_long_directory_name_number_one",
                             "/another_long_directory_name_two", "/the_third_level"}) {
        path += part;
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    }
    write_file(path + "/DATA.DAT", "X Y\n1 2\n2 3\n3 5\n4 4\n");
    return path;
}

const std::string CURSOR_UP = "\x1b[A";
const std::string CURSOR_LEFT = "\x1b[D";

}  // namespace

// The file-name questions take a path longer than their field: typed, offered
// from /i or /o, recalled with Cursor-Up and edited.
TEST(LongPaths, TypedOfferedRecalledAndEdited)
{
    TempDir dir;
    const std::string long_dir = make_long_directory(dir);
    const std::string data = long_dir + "/DATA.DAT";
    ASSERT_GT(data.size(), 120u);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        Script script;
        std::vector<std::string> lines;  // whole lines of the output, in this order
    };
    // After the input file: names in the file, no echo; the output to the screen,
    // no listing, END, no new start.
    const Script to_the_screen = names_in_file() + report_to_screen() + to_the_end();
    const Case cases[] = {
        {"typed",
         {},
         input_file(data) + to_the_screen,
         {"INPUT FILE NAME? " + data, "Wait", "OUTPUT DIRECTED TO SCREEN"}},
        {"offered by /i",
         {"/i" + data},
         input_file("") + to_the_screen,
         {"INPUT FILE NAME? " + data, "Wait", "OUTPUT DIRECTED TO SCREEN"}},
        {"recalled and edited",
         {"/i" + long_dir + "/DATAX.DAT"},
         // Not found, no listing, again: Cursor-Up, the X taken out before ".DAT".
         input_file("") + directory("") + again_from_beginning("") +
             input_file(CURSOR_UP + CURSOR_LEFT + CURSOR_LEFT + CURSOR_LEFT + CURSOR_LEFT + "\b") +
             to_the_screen,
         {"INPUT FILE NAME? " + long_dir + "/DATAX.DAT",
          "FILE " + long_dir + "/DATAX.DAT NOT FOUND", "INPUT FILE NAME? " + data, "Wait",
          "OUTPUT DIRECTED TO SCREEN"}},
        {"a directory mask",
         {"/iNOSUCH.DAT"},
         listed_with(long_dir + "/*.DAT"),
         {"? " + long_dir + "/*.DAT", "Directory using mask " + long_dir + "/*.DAT",
          pad("DATA.DAT", 15), "   1 files, 0 directories"}},
        {"an output path offered by /o",
         {"/i" + data, "/o" + long_dir + "/OUT.LIS"},
         from_file("") + report_to("") + to_the_end(),
         {"INPUT FILE NAME? " + data, "OUTPUT FILE NAME? " + long_dir + "/OUT.LIS",
          "ALL OUTPUT FROM NOW ON WILL BE DIRECTED TO FILE " + long_dir + "/OUT.LIS",
          "FILE " + long_dir + "/OUT.LIS READY, SIZE 6 BYTES"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = run_kovramel({.args = c.args, .dialogue = c.script, .cwd = dir.path});
        EXPECT_EQ(r.unanswered, "") << r.out;
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<std::string> lines = output_lines(r.out);
        std::size_t at = 0;
        for (const std::string& expected : c.lines) {
            while (at < lines.size() && lines[at].rfind(expected, 0) != 0) ++at;
            EXPECT_LT(at, lines.size()) << "no line starting with " << expected << "\n" << r.out;
        }
    }
    // The last case wrote its report at the long path.
    EXPECT_EQ(read_file(long_dir + "/OUT.LIS"), "READY\n");
}

// Names of files hold every character the file system does, also those code
// page 437 lacks: typed, offered from /i and /o, recalled, listed, and shown
// in the messages and the report's page header as they are spelled.
TEST(NamesBeyondCodePage437, TypedOfferedRecalledListedAndInTheReport)
{
    struct Name {
        std::string name;
        int columns;  // on a terminal: a CJK character takes two
    };
    const Name names[] = {
        {"\u0142x.dat", 6},
        {"\u0434\u0430\u043d\u043d\u044b\u0435.dat", 10},
        {"\u03b4\u03b5\u03b4\u03bf\u03bc\u03ad\u03bd\u03b1.dat", 12},
        {"\u6570\u636e.dat", 8},
        {"\u20acuro.dat", 8},
    };
    const std::string data = "!! Preis 5 \u20ac f\u00fcr \u00d6l\nX Y\n1 2\n2 3\n3 5\n4 4\n";
    const std::string out_name = "\u0142out.lis";
    // After the input name: names in the file, no echo; the report to out_name
    // with no formfeed, no margin, no listing; Y on X, no LP display,
    // residuals or diagrams; END, no new start.
    const Script after_input =
        names_in_file("n") + report_to(out_name) + regression("Y", "X") + to_the_end();
    const Script after_offered_input =
        names_in_file("n") + report_to("") + regression("Y", "X") + to_the_end();
    for (const Name& n : names) {
        const std::string& name = n.name;
        SCOPED_TRACE(name);
        TempDir dir;
        write_file(dir.file(name), data);
        // What "\u0142x.dat" without its first character would reach.
        write_file(dir.file("x.dat"), "X Y\n10 20\n20 30\n30 50\n40 45\n");
        const std::string path = dir.path + "/" + name;
        const std::string other = name.substr(0, name.size() - 1) + "q";  // .daq
        const std::string out_path = dir.path + "/" + out_name;
        struct Case {
            const char* what;
            std::vector<std::string> args;
            Script script;
            std::vector<std::string> lines;  // lines of the output, in this order
        };
        const Case cases[] = {
            {"typed",
             {},
             input_file(name) + after_input,
             {"INPUT FILE NAME? " + name, "OUTPUT FILE NAME? " + out_name,
              "ALL OUTPUT FROM NOW ON WILL BE DIRECTED TO FILE " + out_path,
              "FILE " + out_path + " READY"}},
            {"offered by /i and /o",
             {"/i" + name, "/o" + out_name},
             input_file("") + after_offered_input,
             {"INPUT FILE NAME? " + name, "OUTPUT FILE NAME? " + out_name,
              "FILE " + out_path + " READY"}},
            {"recalled and edited",
             {"/i" + name},
             // Another extension: not found, no listing, again; Cursor-Up and the extension mended.
             input_file("\x1b[F\bq") + directory("") + again_from_beginning("") +
                 input_file("\x1b[A\bt") + after_input,
             {"INPUT FILE NAME? " + other, "FILE " + dir.path + "/" + other + " NOT FOUND",
              "INPUT FILE NAME? " + name, "FILE " + out_path + " READY"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            unlink(
                out_path.c_str());  // the report of the case before, in this test's own directory
            RunResult r = run_kovramel({.args = c.args, .dialogue = c.script, .cwd = dir.path});
            EXPECT_EQ(r.unanswered, "") << r.out;
            EXPECT_EQ(r.status, 0) << r.out;
            std::vector<std::string> lines = output_lines(r.out);
            std::size_t at = 0;
            for (const std::string& expected : c.lines) {
                while (at < lines.size() && lines[at].rfind(expected, 0) != 0) ++at;
                EXPECT_LT(at, lines.size()) << "no line starting with " << expected << "\n"
                                            << r.out;
            }
            EXPECT_FALSE(contains(r.out, "NOT ALLOWED")) << r.out;
            // The report names the file read, and prints its header comment, as written.
            std::string report = read_file(out_path);
            EXPECT_TRUE(contains(report, "\n" + path + "\n Preis 5 \u20ac f\u00fcr \u00d6l\n"))
                << report;
        }
        // Listed as it is spelled, in 15 columns of the screen.
        RunResult listing = run_kovramel(
            {.args = {"/inosuch.dat"}, .dialogue = listed_with("*.dat"), .cwd = dir.path});
        EXPECT_EQ(listing.unanswered, "") << listing.out;
        EXPECT_EQ(
            listing_lines(listing.out),
            std::vector<std::string>{pad("x.dat", 15) + name + std::string(15 - n.columns, ' ')})
            << listing.out;
    }
}
