// The input and output dialogues driven for real: a child process with scripted
// keys on a pipe and plain output on another, in a scratch directory.

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "console/dialogue.h"
#include "files/files.h"
#include "files/files_test_util.h"
#include "platform/console.h"
#include "platform/filesys.h"
#include "report/report_writer.h"

using files_test::read_file;
using files_test::ScratchDir;
using files_test::write_file;

namespace {

// One limit serves both ways of running a child: it is handed to run_child as the timeout, and it
// sets the deadline of the loop that reads the pseudo-terminal.
constexpr int DIALOGUE_TIME_LIMIT_SECONDS = 30;
// ESC [ A, the bytes a terminal sends for the Cursor-Up key; the scripts insert it where a
// remembered answer is to be fetched.
const std::string CURSOR_UP = "\x1b[A";
// "TO CONTINUE: PRESS" and the Enter key, as UTF-8 on the screen.
const std::string PRESS_ENTER = "TO CONTINUE: PRESS \xC2\xAB\xE2\x95\x90\xE2\x95\x9D";
// Stands for "<free> bytes free of <total>" in an expected line.
const std::string SPACE_FIGURES = "{space}";

// What the parent learns of one child run. The default status of -1 differs from the 0 that the
// tests expect, so a transcript that was never filled in cannot pass.
struct Transcript {
    std::vector<std::string> lines;  // BEL bytes removed
    int bells = 0;
    int status = -1;
    bool timed_out = false;
};

// Installed in each child as the action for exhausted input. A dialogue that asks for more keys
// than its script holds thus adds the line END OF INPUT and ends with status 2, and
// expect_transcript reports both instead of a hang. The flush has to come before _exit, which ends
// the process at once without exit handlers or destructors.
void end_of_input()
{
    write_line("END OF INPUT");
    con_flush();
    _exit(2);
}

// Runs `body` in a child whose standard input holds `keys` and whose standard
// output is collected.
Transcript run_dialogue(const std::string& keys, const std::function<void()>& body)
{
    // The body runs in another process, so variables it changes stay unchanged in the parent.
    // Results therefore have to travel as text on standard output, which is why the bodies end by
    // writing a RESULT line.
    kv_test::ChildOptions options;
    options.input = keys;
    options.timeout_seconds = DIALOGUE_TIME_LIMIT_SECONDS;
    kv_test::ChildOutput child = kv_test::run_child(options, [&] {
        // The console is started and the end-of-input action installed before the body can ask its
        // first question; otherwise a script that is too short would not be reported through
        // end_of_input.
        console_start();
        con_set_end_of_input_action(end_of_input);
        body();
        con_flush();
    });
    Transcript t;
    // Lines and bells are both taken from the same raw output. With the BEL bytes stripped from
    // the lines, a beep in the middle of a text does not disturb the comparison, yet the number of
    // beeps is still checked.
    t.lines = kv_test::lines_of(kv_test::without_bells(child.out));
    t.bells = kv_test::bell_count(child.out);
    t.status = child.status;
    t.timed_out = child.timed_out;
    return t;
}

// Compares one line exactly, unless the expected text holds the {space} placeholder, since disk
// figures differ between machines and moments. Example: expected "   1 files, 0 directories,
// {space} bytes on /" accepts "   1 files, 0 directories, 500 bytes free of 900 bytes on /". The
// head and tail must be equal, which leaves "500 bytes free of 900" as the middle, and both
// figures in it must consist of digits. Only the first placeholder of a line is replaced.
bool line_matches(const std::string& actual, const std::string& expected)
{
    std::size_t at = expected.find(SPACE_FIGURES);
    if (at == std::string::npos) return actual == expected;
    std::string head = expected.substr(0, at);
    std::string tail = expected.substr(at + SPACE_FIGURES.size());
    // Ensures that head and tail cannot overlap in the actual line, and keeps the unsigned
    // subtractions below from wrapping round to huge values.
    if (actual.size() < head.size() + tail.size()) return false;
    if (actual.compare(0, head.size(), head) != 0) return false;
    if (actual.compare(actual.size() - tail.size(), tail.size(), tail) != 0) return false;
    std::string middle = actual.substr(head.size(), actual.size() - head.size() - tail.size());
    // The separator is 15 characters long, blanks included. In "500 bytes free of 900" it is found
    // at 3, so the total starts at 3 + 15 = 18 and reads "900".
    std::size_t sep = middle.find(" bytes free of ");
    if (sep == std::string::npos || sep == 0) return false;
    std::string free_part = middle.substr(0, sep);
    std::string total_part = middle.substr(sep + 15);
    // The test for an empty string is needed because find_first_not_of gives npos for it as well,
    // which would let a missing figure pass as a number.
    auto digits = [](const std::string& s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    return digits(free_part) && digits(total_part);
}

// Checks a whole run: no timeout, the exit status, the number of beeps and then the lines. EXPECT
// is used rather than ASSERT, so one failing run shows all its differences together, and `what`
// names the case in every message.
void expect_transcript(const Transcript& t, const std::vector<std::string>& expected, int bells,
                       int status, const std::string& what)
{
    EXPECT_FALSE(t.timed_out) << what;
    EXPECT_EQ(t.status, status) << what;
    EXPECT_EQ(t.bells, bells) << what;
    // The sizes are compared first, so the loop can index both lists; it stops at the first line
    // that differs.
    bool same = t.lines.size() == expected.size();
    for (std::size_t i = 0; same && i < expected.size(); ++i) {
        same = line_matches(t.lines[i], expected[i]);
    }
    // On a mismatch both transcripts are shown in full, since one extra question shifts all the
    // lines after it. The bars make trailing blanks visible, which matter here: an Enter at a
    // question leaves a line such as "INPUT FROM FILE (n,Y)? " with its final blank.
    if (!same) {
        std::string shown;
        for (const std::string& l : t.lines) shown += "  |" + l + "|\n";
        std::string wanted;
        for (const std::string& l : expected) wanted += "  |" + l + "|\n";
        ADD_FAILURE() << what << "\nactual:\n" << shown << "expected:\n" << wanted;
    }
}

std::string flag(bool b) { return b ? "1" : "0"; }

// Turns the outcome of choose_input into one line of the child's output, the only way the parent
// gets to see it. The recall text shared by the dialogues is included, so a question that wrongly
// changes it shows up in the transcript.
void write_input_result(bool ok, const InputChoice& in)
{
    write_line("RESULT ok=" + flag(ok) + " from_file=" + flag(in.input_from_file) +
               " name=" + in.input_file_name + " recall=" + in.recall_name +
               " default=" + in.one_time_default + " shared=" + dialogue().shared_recall_text);
}

// The counterpart for choose_output. It also prints the fields of `out` when the choice was
// refused, so the tests can see that a refusal leaves them as they were.
void write_output_result(bool ok, const ReportOutput& out, const OutputChoice& choice)
{
    write_line("RESULT ok=" + flag(ok) + " dest=" + out.destination_name +
               " to_file=" + flag(out.to_file) + " margin=" + std::to_string(out.left_margin) +
               " formfeed=" + flag(out.formfeed) + " recall=" + choice.recall_name +
               " default=" + choice.one_time_default + " shared=" + dialogue().shared_recall_text);
}

// Listing cells: each entry fills 15 columns.
std::string cells(const std::vector<std::string>& entries)
{
    // Pads each entry with blanks to 15 characters: "data.dat" has 8 and gets 7 more. The last
    // entry of a row is padded too, so expected rows end in blanks. The size is tested before the
    // subtraction because 15 - size is unsigned; an entry of 15 or more characters is added
    // without padding or shortening.
    std::string line;
    for (const std::string& e : entries)
        line += e + std::string(e.size() < 15 ? 15 - e.size() : 0, ' ');
    return line;
}

// The question repeated before every mask. In the plain output of the scripted runs it is one
// unbroken text, whereas on a terminal colour sequences divide it.
const std::string MASK_HINT = "Enter a directory mask, e.g. *.* (Enter 0 to exit directory)";

}  // namespace

// ---- input -----------------------------------------------------------------------------

class InputDialogue : public ::testing::Test {
protected:
    // Lays out the directory that the expected listings describe: the hidden, read-only file is to
    // appear as ".hidden.syshr" and the directory as "subd", with the attribute letters directly
    // behind the name. The ASSERT macros keep the test body from running in a directory that is
    // only half prepared.
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        write_file(dir.at("data.dat"), "X1 X2\n1 2\n");
        write_file(dir.at("notes.txt"), "n\n");
        write_file(dir.at(".hidden.sys"), "h\n");
        // The mode is changed after the file has been written, because an ordinary user could not
        // open a read-only file for writing.
        ASSERT_EQ(chmod(dir.at(".hidden.sys").c_str(), 0444), 0);
        ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
        write_file(dir.at("sub/inner.dat"), "1\n");
        cwd = dir.path;
    }
    ScratchDir dir;
    std::string cwd;
};

// Each case gives the keys of a complete session and all the lines it must produce. The input
// echoed behind a question is part of the question's line, so an answer of Enter alone leaves just
// the question.
TEST_F(InputDialogue, Transcripts)
{
    struct Case {
        const char* what;
        std::string recall, one_time_default;
        // The answers in the order of the questions, each ended by a line feed. Control bytes are
        // keys as well: \x03 opens the abort question, and the x behind it cancels the abort,
        // after which the name is asked again.
        std::string keys;
        std::vector<std::string> expected;  // a RESULT line after each call
        int bells;
        // How often choose_input runs in the same child. More than one call shows what survives a
        // pass; cases that leave it out get 1.
        int calls = 1;
    };
    // Begins with the same text as SPACE_FIGURES, which line_matches looks for. MOUNT, added
    // behind it in the cases, is a second placeholder that is filled in before the comparison.
    const std::string listing_mp = "{space} bytes on ";
    const Case cases[] = {
        {"file found",
         "",
         "",
         "\ndata.dat\n",
         {"INPUT FROM FILE (n,Y)? ", "INPUT FILE NAME? data.dat",
          "RESULT ok=1 from_file=1 name=" + cwd +
              "/data.dat recall=data.dat default= shared=data.dat"},
         0},
        {"keyboard input",
         "",
         "",
         "n\n",
         {"INPUT FROM FILE (n,Y)? n", "RESULT ok=1 from_file=0 name= recall= default= shared="},
         0},
        {"empty name, then a relative path",
         "",
         "",
         "y\n\nsub/../DATA.DAT\n\n",
         {"INPUT FROM FILE (n,Y)? y", "INPUT FILE NAME? ", "NO FILENAME",
          "INPUT FILE NAME? sub/../DATA.DAT", "FILE " + cwd + "/DATA.DAT NOT FOUND",
          "DIRECTORY (N,y)? ",
          "RESULT ok=0 from_file=1 name=" + cwd +
              "/DATA.DAT recall=sub/../DATA.DAT default= shared=sub/../DATA.DAT"},
         2},
        {"devices refused",
         "",
         "",
         "\ncon\nlpt1\nclock$\nnul\ndata.dat\n",
         {"INPUT FROM FILE (n,Y)? ", "INPUT FILE NAME? con", "CON IS NOT ACCEPTABLE FOR INPUT",
          "TO READ FROM THE KEYBOARD, YOU SHOULD ANSWER N(o) TO THE PREVIOUS QUESTION",
          "INPUT FILE NAME? lpt1", "LPT1 IS NOT ACCEPTABLE FOR INPUT", "INPUT FILE NAME? clock$",
          "FILENAME clock$ ILLEGAL", "CLOCK$ IS NOT ACCEPTABLE FOR INPUT", "INPUT FILE NAME? nul",
          "NUL IS NOT ACCEPTABLE FOR INPUT", "INPUT FILE NAME? data.dat",
          "RESULT ok=1 from_file=1 name=" + cwd +
              "/data.dat recall=data.dat default= shared=data.dat"},
         4},
        {"one-time default, then recall only",
         "missing.dat",
         "missing.dat",
         "\n\n\n"
         "\n\n" +
             CURSOR_UP + "\n\n",
         {"INPUT FROM FILE (n,Y)? ", "INPUT FILE NAME? missing.dat",
          "FILE " + cwd + "/missing.dat NOT FOUND", "DIRECTORY (N,y)? ",
          "RESULT ok=0 from_file=1 name=" + cwd +
              "/missing.dat recall=missing.dat default= shared=missing.dat",
          "INPUT FROM FILE (n,Y)? ", "INPUT FILE NAME? ", "NO FILENAME",
          "INPUT FILE NAME? missing.dat", "FILE " + cwd + "/missing.dat NOT FOUND",
          "DIRECTORY (N,y)? ",
          "RESULT ok=0 from_file=1 name=" + cwd +
              "/missing.dat recall=missing.dat default= shared=missing.dat"},
         3,
         2},
        {"help, then abort cancelled",
         "",
         "",
         "?\n\n?\n\x03x"
         "data.dat\n",
         {"INPUT FROM FILE (n,Y)? ?",
          "Input can be given from the keyboard, or can be read from a file.",
          "If you answer N(o), input is taken from the keyboard, else you will be asked",
          "for the name of the input file. (If you want to give the data from a file you",
          "must, of course, first prepare the file e.g. using some editor.)",
          "The file should be e.g. in the following format:",
          "   !Exclamation marks can be used for comments",
          "   X1 X2 X3           !variable names",
          "   3.56 6.32 -1.73    !observations",
          "   5.12 -4.21 9.18",
          "   14.2 5.11 0.31",
          "   END                !optional",
          "A first-line comment preceded by double exclamation marks !! will be used as a",
          "header for each page, if output is directed to a file.",
          "If you just press enter at a No/Yes question (n,Y), the upper-case option will",
          "be selected.",
          "INPUT FROM FILE (n,Y)? ",
          "INPUT FILE NAME? ?",
          "Give the name of the file where you have your data.",
          "If you have used the /iInputFileName option in the program call, you can press",
          "CursorUp key to reinvoke InputFileName",
          "Line editing: Keys BackSpace, Del, CrLf, CrRg, PgUp, Home, End, Insert, and Esc",
          "INPUT FILE NAME? ",
          "You requested program abort",
          "Press TAB to confirm, any other key to cancel",
          "INPUT FILE NAME? data.dat",
          "RESULT ok=1 from_file=1 name=" + cwd +
              "/data.dat recall=data.dat default= shared=data.dat"},
         0},
        {"not found, directory listing",
         "",
         "",
         "\nmissing.dat\ny\n*.*\n*.dat\nnone.*\n0\n",
         {"INPUT FROM FILE (n,Y)? ",
          "INPUT FILE NAME? missing.dat",
          "FILE " + cwd + "/missing.dat NOT FOUND",
          "DIRECTORY (N,y)? y",
          MASK_HINT,
          "? *.*",
          "Directory using mask " + cwd + "/*.*",
          cells({".hidden.syshr", "data.dat", "notes.txt", "subd"}),
          "   3 files, 1 directories, " + listing_mp + "MOUNT",
          MASK_HINT,
          "? *.dat",
          "Directory using mask " + cwd + "/*.dat",
          cells({"data.dat"}),
          "   1 files, 0 directories, " + listing_mp + "MOUNT",
          MASK_HINT,
          "? none.*",
          "Directory using mask " + cwd + "/none.*",
          "   0 files, 0 directories, " + listing_mp + "MOUNT",
          MASK_HINT,
          "? 0",
          "RESULT ok=0 from_file=1 name=" + cwd +
              "/missing.dat recall=missing.dat default= shared=missing.dat"},
         1},
        {"listing of another directory, mask recall, blanks dropped",
         "",
         "",
         "\nmissing.dat\ny\nsu b / *.d at\n" + CURSOR_UP + "\n0\n",
         {"INPUT FROM FILE (n,Y)? ", "INPUT FILE NAME? missing.dat",
          "FILE " + cwd + "/missing.dat NOT FOUND", "DIRECTORY (N,y)? y", MASK_HINT,
          "? su b / *.d at", "Directory using mask " + cwd + "/sub/*.dat", cells({"inner.dat"}),
          "   1 files, 0 directories, " + listing_mp + "MOUNT", MASK_HINT, "? su b / *.d at",
          "Directory using mask " + cwd + "/sub/*.dat", cells({"inner.dat"}),
          "   1 files, 0 directories, " + listing_mp + "MOUNT", MASK_HINT, "? 0",
          "RESULT ok=0 from_file=1 name=" + cwd +
              "/missing.dat recall=missing.dat default= shared=missing.dat"},
         1},
    };
    // The mount point of the scratch directory depends on the machine, so it is looked up once and
    // put in place of the 5 characters of MOUNT in the expected lines.
    const std::string mount = fs_space(cwd).mount_point;
    for (const Case& c : cases) {
        std::vector<std::string> expected = c.expected;
        for (std::string& l : expected) {
            std::size_t at = l.find("MOUNT");
            if (at != std::string::npos) l.replace(at, 5, mount);
        }
        // One InputChoice serves all calls of a case, because carrying it over is what the
        // two-call case checks. The first call offers missing.dat ready to accept with Enter and
        // uses up the one-time default. The second call starts with an empty answer, for which
        // Enter gives NO FILENAME, and only Cursor-Up brings missing.dat back.
        Transcript t = run_dialogue(c.keys, [&] {
            InputChoice in;
            in.recall_name = c.recall;
            in.one_time_default = c.one_time_default;
            for (int call = 0; call < c.calls; ++call) {
                bool ok = choose_input(in);
                write_input_result(ok, in);
            }
        });
        expect_transcript(t, expected, c.bells, 0, c.what);
    }
}

// With 82 entries the listing has to stop once: 16 rows of 5 make 80, then comes the question to
// continue, then a row with the remaining 2. The files are in a directory of their own, so the
// count is not disturbed by the fixture's files.
TEST(InputDirectoryListing, PausesAfterEveryEightyEntries)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    std::vector<std::string> names;
    for (int i = 0; i < 82; ++i) {
        // Two digits in every name, f00.dat to f81.dat, make the alphabetical order equal to the
        // numerical one, so `names` is already in the order of the listing.
        std::string name = std::string("f") + (i < 10 ? "0" : "") + std::to_string(i) + ".dat";
        write_file(dir.at(name), "1\n");
        names.push_back(name);
    }
    std::vector<std::string> expected = {"INPUT FROM FILE (n,Y)? ",
                                         "INPUT FILE NAME? missing.dat",
                                         "FILE " + dir.path + "/missing.dat NOT FOUND",
                                         "DIRECTORY (N,y)? y",
                                         MASK_HINT,
                                         "? ",
                                         "Directory using mask " + dir.path + "/*.*"};
    // Row r holds the names from r * 5 up to, but not including, r * 5 + 5; the last row, 15,
    // takes 75 to 79. That leaves names 80 and 81 for after the pause.
    for (int row = 0; row < 16; ++row) {
        expected.push_back(
            cells(std::vector<std::string>(names.begin() + row * 5, names.begin() + row * 5 + 5)));
    }
    expected.push_back("Return to continue ");
    expected.push_back(cells({names[80], names[81]}));
    expected.push_back("  82 files, 0 directories, " + SPACE_FIGURES + " bytes on " +
                       fs_space(dir.path).mount_point);
    expected.push_back(MASK_HINT);
    expected.push_back("? 0");
    expected.push_back("RESULT ok=0 from_file=1 name=" + dir.path +
                       "/missing.dat recall=missing.dat default= shared=missing.dat");

    // The keys in order: Enter for input from a file, the missing name, y for the directory, Enter
    // for an empty mask, which is taken as *.*, Enter at the pause, and 0 to leave. Without the
    // pause the second Enter would answer the mask question and list everything again. The single
    // bell belongs to the file that is not found.
    Transcript t = run_dialogue("\nmissing.dat\ny\n\n\n0\n", [] {
        InputChoice in;
        bool ok = choose_input(in);
        write_input_result(ok, in);
    });
    expect_transcript(t, expected, 1, 0, "82 entries");
}

// ---- output ------------------------------------------------------------------------------

class OutputDialogue : public ::testing::Test {
protected:
    // The input file is reachable under three names: its own, a symbolic link and a hard link.
    // Comparing path texts could not recognise the links, so the cases that expect DUPLICATE NAME
    // for them require a comparison of the files themselves. The file existing.lis is there for
    // the overwrite question.
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        cwd = dir.path;
        write_file(dir.at("data.dat"), "X1 X2\n1 2\n");
        write_file(dir.at("existing.lis"), existing_content);
        ASSERT_EQ(mkdir(dir.at("sub").c_str(), 0755), 0);
        ASSERT_EQ(symlink(dir.at("data.dat").c_str(), dir.at("soft.dat").c_str()), 0);
        ASSERT_EQ(link(dir.at("data.dat").c_str(), dir.at("hard.dat").c_str()), 0);
        // Stands for a finished input dialogue: the full path is what an output name is checked
        // against, and the short name is what Cursor-Up offers while the output question has no
        // recall name of its own.
        input.input_from_file = true;
        input.recall_name = "data.dat";
        input.input_file_name = dir.at("data.dat");
    }

    struct Case {
        const char* what;
        std::string recall, one_time_default;
        std::string keys;
        std::vector<std::string> expected;  // the RESULT line last
        int bells;
    };

    // Runs each case in a fresh child with fresh choices, but all in the same scratch directory.
    // The cases stay independent only because a choice creates no file, which is checked after
    // every one of them. An empty `path_for_child` leaves PATH as it is.
    void run_cases(const std::vector<Case>& cases, const std::string& path_for_child = {})
    {
        for (const Case& c : cases) {
            Transcript t = run_dialogue(c.keys, [&] {
                // Set inside the child, so the PATH of the test process and of later runs is not
                // changed.
                if (!path_for_child.empty()) setenv("PATH", path_for_child.c_str(), 1);
                OutputChoice choice;
                choice.recall_name = c.recall;
                choice.one_time_default = c.one_time_default;
                ReportOutput out;
                // A marker that no case enters as a name: a RESULT line with dest=previous shows
                // that the destination was left alone, as is expected for each refused choice.
                out.destination_name = "previous";
                bool ok = choose_output(true, input, choice, out);
                write_output_result(ok, out, choice);
            });
            expect_transcript(t, c.expected, c.bells, 0, c.what);
            // Nothing is created or overwritten by the choice itself.
            EXPECT_EQ(read_file(dir.at("existing.lis")), existing_content) << c.what;
            // The input must come through as well, above all in the duplicate cases, where the
            // name given for the output leads to this very file.
            EXPECT_EQ(read_file(dir.at("data.dat")), "X1 X2\n1 2\n") << c.what;
            EXPECT_NE(access(dir.at("out.lis").c_str(), F_OK), 0) << c.what;
        }
    }

    ScratchDir dir;
    std::string cwd;
    InputChoice input;
    // Compared as a whole after each case, so truncating the file or adding to it would be
    // noticed. It is a member initialiser and therefore has its value before SetUp writes the
    // file.
    const std::string existing_content = "an earlier report\n\x0c page two\n";
};

TEST_F(OutputDialogue, FilesDevicesAndRefusals)
{
    // The two questions as they look when answered by Enter alone, in the order they are asked.
    // Cases that type an answer spell the lines out, because the answer is echoed behind the
    // question.
    const std::string file_questions[] = {"FORMFEED TO SEPARATE PAGES (N,y)? ",
                                          "LEFT MARGIN (DEFAULT = 0)? "};
    // The shared= field follows the last text answer, not the yes/no answers. A margin of 5 leaves
    // 5 there, and Enter at the margin leaves it empty; when a name is refused or not overwritten,
    // the margin is not asked and the name remains. In the case with a*b.lis, Cursor-Up brings
    // back the 7 characters of the refused name, and 7 backspaces remove them before out.lis is
    // typed.
    const std::vector<Case> cases = {
        {"new file",
         "",
         "",
         "out.lis\n\n\n",
         {"OUTPUT FILE NAME? out.lis",
          "ALL OUTPUT FROM NOW ON WILL BE DIRECTED TO FILE " + cwd + "/out.lis", file_questions[0],
          file_questions[1],
          "RESULT ok=1 dest=" + cwd +
              "/out.lis to_file=1 margin=0 formfeed=0 recall=out.lis default= shared="},
         0},
        {"formfeed and margin with help and a refused margin",
         "",
         "",
         "out.lis\n?\ny\n?\n25\n5\n",
         {"OUTPUT FILE NAME? out.lis",
          "ALL OUTPUT FROM NOW ON WILL BE DIRECTED TO FILE " + cwd + "/out.lis",
          "FORMFEED TO SEPARATE PAGES (N,y)? ?",
          "Here you select whether you want to start each page of the output with a",
          "formfeed (answer Y) or with four blank lines (answer N).",
          "FORMFEED TO SEPARATE PAGES (N,y)? y", "LEFT MARGIN (DEFAULT = 0)? ?",
          "You have chosen to direct the output to the printer, and you now have the",
          "choice of the left margin, i.e. the number of blanks preceeding each line of",
          "output. The range is from 0 to 20 blanks. If you just press enter, the default",
          "zero, that is no margin, will be selected.", "LEFT MARGIN (DEFAULT = 0)? 25",
          "OUT OF BOUNDS", "LEFT MARGIN (DEFAULT = 0)? 5",
          "RESULT ok=1 dest=" + cwd +
              "/out.lis to_file=1 margin=5 formfeed=1 recall=out.lis default= shared=5"},
         1},
        {"duplicate by a relative name",
         "",
         "",
         "sub/../data.dat\n",
         {"OUTPUT FILE NAME? sub/../data.dat", "DUPLICATE NAME " + cwd + "/data.dat",
          "RESULT ok=0 dest=previous to_file=0 margin=0 formfeed=0 recall=sub/../data.dat default= "
          "shared=sub/../data.dat"},
         1},
        {"duplicate by a symbolic link",
         "",
         "",
         "soft.dat\n",
         {"OUTPUT FILE NAME? soft.dat", "DUPLICATE NAME " + cwd + "/soft.dat",
          "RESULT ok=0 dest=previous to_file=0 margin=0 formfeed=0 recall=soft.dat default= "
          "shared=soft.dat"},
         1},
        {"duplicate by a hard link",
         "",
         "",
         "hard.dat\n",
         {"OUTPUT FILE NAME? hard.dat", "DUPLICATE NAME " + cwd + "/hard.dat",
          "RESULT ok=0 dest=previous to_file=0 margin=0 formfeed=0 recall=hard.dat default= "
          "shared=hard.dat"},
         1},
        {"Cursor-Up offers the input name",
         "",
         "",
         CURSOR_UP + "\n",
         {"OUTPUT FILE NAME? data.dat", "DUPLICATE NAME " + cwd + "/data.dat",
          "RESULT ok=0 dest=previous to_file=0 margin=0 formfeed=0 recall=data.dat default= "
          "shared=data.dat"},
         1},
        {"existing file kept",
         "",
         "",
         "existing.lis\n\n",
         {"OUTPUT FILE NAME? existing.lis", "FILE " + cwd + "/existing.lis ALREADY EXISTS",
          "OVERWRITE (N,y)? ",
          "RESULT ok=0 dest=previous to_file=0 margin=0 formfeed=0 recall=existing.lis default= "
          "shared=existing.lis"},
         0},
        {"existing file to be overwritten",
         "",
         "",
         "existing.lis\ny\n\n\n",
         {"OUTPUT FILE NAME? existing.lis", "FILE " + cwd + "/existing.lis ALREADY EXISTS",
          "OVERWRITE (N,y)? y",
          "ALL OUTPUT FROM NOW ON WILL BE DIRECTED TO FILE " + cwd + "/existing.lis",
          file_questions[0], file_questions[1],
          "RESULT ok=1 dest=" + cwd +
              "/existing.lis to_file=1 margin=0 formfeed=0 recall=existing.lis default= shared="},
         0},
        {"serial port refused",
         "",
         "",
         "com3\n",
         {"OUTPUT FILE NAME? com3", "com3 IS NOT ACCEPTABLE",
          "RESULT ok=0 dest=previous to_file=0 margin=0 formfeed=0 recall=com3 default= "
          "shared=com3"},
         1},
        {"console by name",
         "",
         "",
         "CON\n",
         {"OUTPUT FILE NAME? CON", "OUTPUT DIRECTED TO SCREEN",
          "RESULT ok=1 dest=con to_file=0 margin=0 formfeed=0 recall=CON default= shared=CON"},
         0},
        {"console by an empty answer",
         "",
         "",
         "\n",
         {"OUTPUT FILE NAME? ", "OUTPUT DIRECTED TO SCREEN",
          "RESULT ok=1 dest=con to_file=0 margin=0 formfeed=0 recall= default= shared="},
         0},
        {"nul exists and is kept",
         "",
         "",
         "nul\n\n",
         {"OUTPUT FILE NAME? nul", "FILE nul ALREADY EXISTS", "OVERWRITE (N,y)? ",
          "RESULT ok=0 dest=previous to_file=0 margin=0 formfeed=0 recall=nul default= shared=nul"},
         0},
        {"NUL chosen",
         "",
         "",
         "NUL\ny\n\n\n",
         {"OUTPUT FILE NAME? NUL", "FILE NUL ALREADY EXISTS", "OVERWRITE (N,y)? y",
          "ALL OUTPUT FROM NOW ON WILL BE DIRECTED TO FILE NUL", file_questions[0],
          file_questions[1],
          "RESULT ok=1 dest=NUL to_file=1 margin=0 formfeed=0 recall=NUL default= shared="},
         0},
        {"com is a file name",
         "",
         "",
         "com\n\n\n",
         {"OUTPUT FILE NAME? com",
          "ALL OUTPUT FROM NOW ON WILL BE DIRECTED TO FILE " + cwd + "/com", file_questions[0],
          file_questions[1],
          "RESULT ok=1 dest=" + cwd +
              "/com to_file=1 margin=0 formfeed=0 recall=com default= shared="},
         0},
        {"syntax error asked again with recall",
         "",
         "",
         "a*b.lis\n" + CURSOR_UP + "\x08\x08\x08\x08\x08\x08\x08out.lis\n\n\n",
         {"OUTPUT FILE NAME? a*b.lis", "CHARACTER * NOT ALLOWED IN FILENAME a*b.lis",
          "OUTPUT FILE NAME? out.lis",
          "ALL OUTPUT FROM NOW ON WILL BE DIRECTED TO FILE " + cwd + "/out.lis", file_questions[0],
          file_questions[1],
          "RESULT ok=1 dest=" + cwd +
              "/out.lis to_file=1 margin=0 formfeed=0 recall=out.lis default= shared="},
         1},
        {"one-time default offered once",
         "first.lis",
         "first.lis",
         "\n\n\n",
         {"OUTPUT FILE NAME? first.lis",
          "ALL OUTPUT FROM NOW ON WILL BE DIRECTED TO FILE " + cwd + "/first.lis",
          file_questions[0], file_questions[1],
          "RESULT ok=1 dest=" + cwd +
              "/first.lis to_file=1 margin=0 formfeed=0 recall=first.lis default= shared="},
         0},
        {"help",
         "",
         "",
         "?\n\n",
         {"OUTPUT FILE NAME? ?", "Output can be directed to the screen or to a file.",
          "To direct the output to a file, write the name of the file.",
          "If you have used the /oOutputFileName option in the program call, you can press",
          "CursorUp key to reinvoke OutputFileName",
          "To direct the output to the screen, just press enter, or use CON as the output",
          "file name.",
          "You can also direct the output directly to a printer by giving PRN as the file",
          "name, but then your printer must have been configured correctly. For details",
          "see your MS-DOS and printer manuals.",
          "Line editing: Keys BackSpace, Del, CrLf, CrRg, PgUp, Home, End, Insert, and Esc",
          "OUTPUT FILE NAME? ", "OUTPUT DIRECTED TO SCREEN",
          "RESULT ok=1 dest=con to_file=0 margin=0 formfeed=0 recall= default= shared="},
         0},
        {"a directory is not an existing file",
         "",
         "",
         "sub\n\n\n",
         {"OUTPUT FILE NAME? sub",
          "ALL OUTPUT FROM NOW ON WILL BE DIRECTED TO FILE " + cwd + "/sub", file_questions[0],
          file_questions[1],
          "RESULT ok=1 dest=" + cwd +
              "/sub to_file=1 margin=0 formfeed=0 recall=sub default= shared="},
         0},
    };
    run_cases(cases);
}

// No keys are supplied, so any question at all would run into end_of_input and change the status
// to 2. The fields of `out` start with values other than the defaults, which proves that to_file,
// the margin and the formfeed are actively reset, while the destination name keeps its old value.
TEST_F(OutputDialogue, KeyboardInputGoesToTheScreenWithoutQuestions)
{
    Transcript t = run_dialogue("", [&] {
        OutputChoice choice;
        ReportOutput out;
        out.destination_name = "previous";
        out.to_file = true;
        out.left_margin = 7;
        out.formfeed = true;
        bool ok = choose_output(false, input, choice, out);
        write_output_result(ok, out, choice);
    });
    expect_transcript(
        t, {"RESULT ok=1 dest=previous to_file=0 margin=0 formfeed=0 recall= default= shared="}, 0,
        0, "keyboard input");
}

// Printer readiness is tested without a printer: a shell script named lpstat, rewritten for each
// of the three situations, is found by the child before any installed one.
TEST_F(OutputDialogue, Printers)
{
    ASSERT_EQ(mkdir(dir.at("bin").c_str(), 0755), 0);
    // A file of the printer's name must not count as an existing output.
    write_file(dir.at("prn"), "not a printer\n");
    const char* system_path_env = std::getenv("PATH");
    // The scratch bin directory comes first so that its lpstat wins. The inherited PATH stays
    // behind it because the scripts still need commands such as sleep. An unset PATH gives a null
    // pointer, which must not be added to a string, hence the test.
    const std::string child_path = dir.at("bin") + ":" + (system_path_env ? system_path_env : "");
    const std::string lpstat = dir.at("bin/lpstat");
    // Replaces the script and makes it executable, as it is started by name through PATH. A failed
    // ASSERT in here leaves only this lambda, not the test.
    auto fake_lpstat = [&](const std::string& body) {
        write_file(lpstat, "#!/bin/sh\n" + body);
        ASSERT_EQ(chmod(lpstat.c_str(), 0755), 0);
    };
    // Answers the question for the default printer (-d) and stops. A call with other arguments
    // passes on to the line added behind it, which gives the state of the printer.
    const std::string default_printer =
        "if [ \"$1\" = -d ]; then echo 'system default destination: fake'; exit 0; fi\n";

    fake_lpstat(default_printer + "echo 'printer fake is idle.  enabled since Mon 01 Jan 2024'\n");
    run_cases({{"printer ready",
                "",
                "",
                "prn\n\n\n",
                {"OUTPUT FILE NAME? prn", "OUTPUT DIRECTED TO PRINTER",
                 "FORMFEED TO SEPARATE PAGES (N,y)? ", "LEFT MARGIN (DEFAULT = 0)? ",
                 "RESULT ok=1 dest=prn to_file=1 margin=0 formfeed=0 recall=prn default= shared="},
                0}},
              child_path);

    // A disabled printer must lead back to the file name question after a key press. Cursor-Up
    // then offers prn although PRN was typed, and the second attempt fails in the same way, hence
    // two bells. The final Enter chooses the screen and so ends the dialogue.
    fake_lpstat(default_printer + "echo 'printer fake disabled since Mon 01 Jan 2024 -'\n");
    run_cases(
        {{"printer not ready, recalled in lower case",
          "",
          "",
          "PRN\n\n" + CURSOR_UP + "\n\n\n",
          {"OUTPUT FILE NAME? PRN", "OUTPUT DIRECTED TO PRINTER", "PRINTER NOT READY", PRESS_ENTER,
           "OUTPUT FILE NAME? prn", "OUTPUT DIRECTED TO PRINTER", "PRINTER NOT READY", PRESS_ENTER,
           "OUTPUT FILE NAME? ", "OUTPUT DIRECTED TO SCREEN",
           "RESULT ok=1 dest=con to_file=0 margin=0 formfeed=0 recall=prn default= shared=prn"},
          2}},
        child_path);

    // This script answers nothing, not even the question for the default printer. Its 60 seconds
    // exceed the 30 allowed for a dialogue, so a program that simply waited for it would fail by
    // timeout. With exec the shell itself becomes the sleep, so ending that one process leaves no
    // sleep behind.
    fake_lpstat("exec sleep 60\n");
    run_cases(
        {{"spooler that does not answer",
          "",
          "",
          "lpt1\n\n\n",
          {"OUTPUT FILE NAME? lpt1", "OUTPUT DIRECTED TO PRINTER", "PRINTER NOT READY", PRESS_ENTER,
           "OUTPUT FILE NAME? ", "OUTPUT DIRECTED TO SCREEN",
           "RESULT ok=1 dest=con to_file=0 margin=0 formfeed=0 recall=lpt1 default= shared=lpt1"},
          1}},
        child_path);
}

// ---- after a report ---------------------------------------------------------------------------

TEST(ReportNotices, WrittenNoticeAndFinalFileReport)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string report = dir.at("out.lis");
    // The length reappears in the expected line "SIZE 2345 BYTES", so the size must come from the
    // file itself.
    write_file(report, std::string(2345, 'x'));
    struct Notice {
        std::string destination;
        bool to_file;
        const char* title;
    };
    // Only two of the four give a notice: the ordinary file and nul. PRN stays silent although
    // to_file is true, and con because the report went to the screen.
    const Notice notices[] = {
        {report, true, "OBSERVATIONS"},
        {"PRN", true, "LP-TASK"},
        {"con", false, "RESIDUALS"},
        {"nul", true, "LAD REGRESSION ESTIMATES"},
    };
    // The ordinary file reports its size, and both spellings of nul report 0 bytes with the name
    // as given. For prn, LPT2 and aux no line is expected, so the device names must be recognised
    // in either case of letters.
    const std::string finals[] = {report, "nul", "NUL", "prn", "LPT2", "aux"};

    Transcript t = run_dialogue("", [&] {
        for (const Notice& n : notices) {
            ReportOutput out;
            out.destination_name = n.destination;
            out.to_file = n.to_file;
            report_written_notice(out, n.title);
        }
        for (const std::string& name : finals) final_file_report(name);
    });
    expect_transcript(t,
                      {"OBSERVATIONS WRITTEN TO FILE " + report,
                       "LAD REGRESSION ESTIMATES WRITTEN TO FILE nul",
                       "FILE " + report + " READY, SIZE 2345 BYTES", "FILE nul READY, SIZE 0 BYTES",
                       "FILE NUL READY, SIZE 0 BYTES"},
                      0, 0, "notices");
    // Telling the size must not open the report in a way that changes it.
    EXPECT_EQ(read_file(report), std::string(2345, 'x'));
}

// ---- colours on a terminal -----------------------------------------------------------------

namespace {

// The output of `body` run on a pseudo-terminal of 25 x 80, with `keys` typed
// when the output shows `typing_cue`.
std::string run_on_terminal(const std::string& typing_cue, const std::string& keys,
                            const std::function<void()>& body)
{
    // Unlike run_dialogue this gives the child a real terminal, without which the colours would
    // not be seen. The result is the raw output with its escape sequences; it is empty when no
    // terminal can be opened, so a search for the expected text then fails in the caller.
    int master = -1;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return {};
    if (pid == 0) {
        // A fixed terminal type, and no NO_COLOR inherited from whoever runs the tests, so that
        // the colours do not depend on the surroundings.
        setenv("TERM", "xterm", 1);
        unsetenv("NO_COLOR");
        console_start();
        con_set_end_of_input_action(end_of_input);
        body();
        con_flush();
        console_restore();
        // Leaves the forked copy of the test program here; returning would let the child carry on
        // with the remaining tests.
        _exit(0);
    }
    // The keys are typed once the question is on the screen: before raw mode
    // the terminal would still translate them.
    bool typed = false;
    std::string raw;
    // A deadline for the whole run. The time left is worked out anew on each pass, so neither
    // signals nor a steady trickle of output can extend it.
    time_t deadline = time(nullptr) + DIALOGUE_TIME_LIMIT_SECONDS;
    char buffer[4096];
    for (;;) {
        int left = static_cast<int>(deadline - time(nullptr));
        if (left <= 0) break;
        pollfd p{master, POLLIN, 0};
        int r = poll(&p, 1, left * 1000);
        if (r < 0 && errno == EINTR) continue;
        // Zero means that the time ran out, a negative value an error. Either way the output
        // collected so far is still returned.
        if (r <= 0) break;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EIO once the child has gone
        raw.append(buffer, static_cast<std::size_t>(n));
        // The search covers all output so far, because a read may end in the middle of the cue.
        // The cue itself must be text of a single colour: an escape sequence inside it would keep
        // it from being found, and the keys would not be typed. They are sent once only, although
        // the cue stays in `raw`.
        if (!typed && raw.find(typing_cue) != std::string::npos) {
            typed = true;
            if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) break;
        }
    }
    // Reached after a normal end as well as after a timeout. A child that has already ended keeps
    // its process number until waitpid collects it, so the signal cannot hit another process.
    // Without the kill, waitpid could block for ever on a child still waiting for keys.
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    close(master);
    return raw;
}

// The last SGR sequence ("ESC [ ... m") in `text` before `end`, or "" when none.
std::string last_sgr_before(const std::string& text, std::size_t end)
{
    // Each sequence found replaces the one before, so the last stays: the colours in force at
    // `end`. In ESC [0;30;42m the parameters start at 2 and the first character that is neither
    // digit nor semicolon is the m at 9, which gives 10 characters. Sequences ending in another
    // letter, such as cursor movements, are passed over, and one that is not complete before `end`
    // does not count.
    std::string found;
    std::size_t at = 0;
    while ((at = text.find("\x1b[", at)) != std::string::npos && at < end) {
        std::size_t stop = text.find_first_not_of("0123456789;", at + 2);
        if (stop != std::string::npos && stop < end && text[stop] == 'm') {
            found = text.substr(at, stop + 1 - at);
        }
        at += 2;
    }
    return found;
}

}  // namespace

// Reads the colours from the raw terminal output: the question is searched for in three pieces,
// and the colour in force at the start of each is compared.
TEST(MaskQuestionColours, TheExitHintIsBlackOnGreen)
{
    ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The cue is the end of the question, so the keys are sent when all of it is on the screen.
    // Enter is a carriage return here, as the key sends it on a terminal, and the 0 leaves the
    // listing at once.
    const std::string raw = run_on_terminal("to exit directory)", "0\r", [] {
        set_normal_colours();
        std::string mask_recall;
        list_directory(mask_recall);
    });
    const std::string before = "Enter a directory mask, e.g. *.* (";
    // The pieces are located one after the other, each search starting from the one before,
    // because colour sequences stand between them and the full question never occurs as one
    // string. The ASSERT macros keep npos from being used as a position and show the raw output.
    std::size_t intro = raw.find(before);
    ASSERT_NE(intro, std::string::npos) << raw;
    std::size_t hint = raw.find("Enter 0 ", intro + before.size());
    ASSERT_NE(hint, std::string::npos) << raw;
    std::size_t rest = raw.find("to exit directory)", hint);
    ASSERT_NE(rest, std::string::npos) << raw;

    // Black (30) on green (42) for the hint, then yellow (93) on black (40) again.
    EXPECT_EQ(last_sgr_before(raw, hint), "\x1b[0;30;42m");
    // Checked separately from the hint, since a hint that did not switch back would leave the rest
    // of the question, and the answer, in its colours.
    EXPECT_EQ(last_sgr_before(raw, rest), "\x1b[0;93;40m");
    EXPECT_EQ(last_sgr_before(raw, intro), "\x1b[0;93;40m");
}
