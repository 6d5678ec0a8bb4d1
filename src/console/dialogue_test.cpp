/*
 * Checks the console dialogue by its transcript: a scenario runs in a child process with scripted
 * keys, and what it writes is compared with the expected text. Scenarios print their results with
 * write_line, so returned values become part of that transcript. Tables of cases go through
 * check_cases, which starts a new child for each row; recall text left by one row therefore cannot
 * reach the next, and a row may end its process. The integer conversion and the yes/no prompt need
 * no console and are called directly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "console/dialogue.h"
#include "platform/console.h"
#include "support/exit_actions.h"
#include "test_support.h"

namespace {

// ---- a child process whose keys and screen are pipes -----------------------------

using ChildRun = kv_test::ChildOutput;

using Scenario = void (*)();

// Runs the scenario in a child with the input as its keys (scripted input,
// plain output) and collects what it writes.
ChildRun run_in_child(const std::string& input, Scenario scenario)
{
    kv_test::ChildOptions options;
    options.input = input;
    options.timeout_seconds = 20;  // a scenario that waits for ever is a failure, not a hang
    return kv_test::run_child(options, [scenario] {
        console_start();
        // Registered before the scenario starts, because a scenario may end the program itself, as
        // a confirmed abort does.
        install_exit_action(console_restore);
        scenario();
        con_flush();
        // Reached only by scenarios that return, which gives them the status 0 expected in the
        // tables.
        end_program(EXIT_STATUS_OK);
    });
}

std::string yes_no_text(bool b) { return b ? "1" : "0"; }

// Starts with the bell because complain_yes_no signals before it writes. This is the form for
// questions with a Y or N default; without one the Enter hint is missing.
const std::string COMPLAINT_WITH_ENTER =
    "\aType N or Y or ? or just press Enter (for the Upper-case choice)\n";
// The leading line end comes from confirm_abort, which closes the prompt line that the editor left
// open.
const std::string ABORT_LINES =
    "\nYou requested program abort\nPress TAB to confirm, any other key to cancel\n";

struct Case {
    const char* what;
    std::string input;
    Scenario scenario;
    // The whole transcript, or just its beginning when closing_line is set.
    std::string expected;
    int status;
    bool closing_line;  // the transcript goes on with the closing date and time line
};

void check_cases(const Case* begin, const Case* end)
{
    // Date, time and elapsed time differ from run to run, so only their form is checked. The
    // pattern has to match everything after the expected text, so output following the closing
    // line fails the row.
    const std::regex closing_line(
        " DATE: [A-Z][a-z]{2}-[0-9]{1,2}-[A-Za-z]+-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}"
        "   ELAPSED: [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{2}\n");
    for (const Case* c = begin; c != end; ++c) {
        // Adds the row's description to a failure message, since all rows share the same checks.
        SCOPED_TRACE(c->what);
        ChildRun run = run_in_child(c->input, c->scenario);
        EXPECT_EQ(run.status, c->status);
        if (!c->closing_line) {
            EXPECT_EQ(run.out, c->expected);
            continue;
        }
        // Stops here when the transcript is too short, because substr below would throw if its
        // start lay past the end. Being an ASSERT, it also skips the remaining rows of the table.
        ASSERT_GE(run.out.size(), c->expected.size()) << run.out;
        EXPECT_EQ(run.out.substr(0, c->expected.size()), c->expected);
        EXPECT_TRUE(std::regex_match(run.out.substr(c->expected.size()), closing_line)) << run.out;
    }
}

}  // namespace

// ---- the yes/no questions ------------------------------------------------------------

TEST(QuestionProtocol, YesNo)
{
    // Captures nothing, so it converts to the plain function pointer that Scenario is. The answer
    // starts as true, the opposite of the default N: a printed 0 shows that it was assigned, and a
    // 1 after "?" that it was left alone.
    static auto again_n = [] {
        bool answer = true;
        bool help = ask_yes_no("AGAIN", 'N', answer);
        write_line("help=" + yes_no_text(help) + " answer=" + yes_no_text(answer));
    };
    // Passes a lower-case default to show that it is folded for both the prompt and the result.
    // Here the answer starts as false, so the 1 after Enter must come from the default.
    static auto echo_y_lower = [] {
        bool answer = false;
        bool help = ask_yes_no("ECHO INPUT ON SCREEN", 'y', answer);
        write_line("help=" + yes_no_text(help) + " answer=" + yes_no_text(answer));
    };
    // A blank is neither Y nor N, so the question has no default and Enter alone must be refused.
    static auto no_default = [] {
        bool answer = false;
        bool help = ask_yes_no("USE CGA GRAPHICS", ' ', answer);
        write_line("help=" + yes_no_text(help) + " answer=" + yes_no_text(answer));
    };
    const std::string again = "AGAIN (N,y)? ";
    const std::string echo = "ECHO INPUT ON SCREEN (n,Y)? ";
    const std::string cga = "USE CGA GRAPHICS (n,y)? ";
    // In the inputs \x1b[A is Cursor-Up, \x03 is Ctrl-C and \b is Backspace. In the recall row
    // "yes" is refused, Cursor-Up fetches it back and two Backspaces leave "y", which is accepted.
    // In the first cancel row x answers the abort notice and is used up, so the question asked
    // again receives only "y". At the first asking there is nothing to recall, so Cursor-Up rings
    // the bell and Enter takes the default.
    const Case cases[] = {
        {"empty answer takes default N", "\n", again_n, again + "\nhelp=0 answer=0\n", 0, false},
        {"empty answer takes default y, shown upper case", "\n", echo_y_lower,
         echo + "\nhelp=0 answer=1\n", 0, false},
        {"lower-case answers are accepted", "y\n", again_n, again + "y\nhelp=0 answer=1\n", 0,
         false},
        {"question mark asks for help, answer unchanged", "?\n", again_n,
         again + "?\nhelp=1 answer=1\n", 0, false},
        {"long, padded and other answers are refused", "yes\n y\nY \nx\nN\n", echo_y_lower,
         echo + "yes\n" + COMPLAINT_WITH_ENTER + echo + " y\n" + COMPLAINT_WITH_ENTER + echo +
             "Y \n" + COMPLAINT_WITH_ENTER + echo + "x\n" + COMPLAINT_WITH_ENTER + echo +
             "N\nhelp=0 answer=0\n",
         0, false},
        {"without a Y or N default Enter is refused, without the Enter hint", "\nn\n", no_default,
         cga + "\n\aType N or Y or ?\n" + cga + "n\nhelp=0 answer=0\n", 0, false},
        {"a refused answer is the recall text", "yes\n\x1b[A\b\b\n", again_n,
         again + "yes\n" + COMPLAINT_WITH_ENTER + again + "y\nhelp=0 answer=1\n", 0, false},
        {"the first asking has nothing to recall", "\x1b[A\n", again_n,
         again + "\a\nhelp=0 answer=0\n", 0, false},
        {"Ctrl-C cancelled by a key asks again", "\x03xy\n", again_n,
         again + ABORT_LINES + again + "y\nhelp=0 answer=1\n", 0, false},
        {"Ctrl-C cancelled by an extended key consumes it whole", "\x03\x1b[Ay\n", again_n,
         again + ABORT_LINES + again + "y\nhelp=0 answer=1\n", 0, false},
        {"Ctrl-C confirmed by TAB ends the program", "\x03\ty\n", again_n, again + ABORT_LINES, 0,
         true},
    };
    check_cases(std::begin(cases), std::end(cases));
}

TEST(QuestionProtocol, YesNoSelfExplanatory)
{
    static auto list = [] {
        bool yes = ask_yes_no_self_explanatory("PRINT OBSERVATIONS", 'n');
        write_line("answer=" + yes_no_text(yes));
    };
    const std::string prompt = "PRINT OBSERVATIONS (N,y)? ";
    const std::string self = "The item is self-explanatory.\n";
    // In the first row "?" is explained, Cursor-Up with Enter submits the recalled "?" a second
    // time, and the last Enter takes the default N, giving two explanations and three prompts.
    const Case cases[] = {
        {"question mark explains and asks again; Cursor-Up recalls it", "?\n\x1b[A\n\n", list,
         prompt + "?\n" + self + prompt + "?\n" + self + prompt + "\nanswer=0\n", 0, false},
        {"yes after a complaint", "nn\nY\n", list,
         prompt + "nn\n" + COMPLAINT_WITH_ENTER + prompt + "Y\nanswer=1\n", 0, false},
    };
    check_cases(std::begin(cases), std::end(cases));
}

// ---- the integer question -------------------------------------------------------------

TEST(QuestionProtocol, Integer)
{
    // A caller as the margin question has one: help texts until an answer is accepted.
    static auto margin = [] {
        // Lies outside the bounds 0 to 20, so it would stand out in the transcript if no accepted
        // value were stored.
        std::int16_t value = -99;
        while (ask_integer("LEFT MARGIN (DEFAULT = 0)", 0, 20, "0", value)) write_line("HELP");
        write_line("value=" + std::to_string(value) + " recall=" + dialogue().shared_recall_text);
    };
    static auto after_name = [] {
        // Sets the shared text as an earlier question would, so that Cursor-Up and Enter alone can
        // answer with 12.
        dialogue().shared_recall_text = "12";
        std::int16_t value = -99;
        while (ask_integer("LEFT MARGIN (DEFAULT = 0)", 0, 20, "0", value)) write_line("HELP");
        write_line("value=" + std::to_string(value) + " recall=" + dialogue().shared_recall_text);
    };
    static auto wide = [] {
        std::int16_t value = 0;
        // The bounds span the whole 16-bit range, so only the conversion can refuse an answer. The
        // empty default makes Enter alone an error.
        ask_integer("N", -32768, 32767, "", value);
        write_line("value=" + std::to_string(value));
    };
    const std::string prompt = "LEFT MARGIN (DEFAULT = 0)? ";  // 27 columns before the answer
    // The caret line is not included, because it is written before the bell and its length differs
    // from row to row.
    const std::string error = "\aERROR IN INTEGER VALUE\n";
    const std::string bounds = "\aOUT OF BOUNDS\n";
    // Blanks before the caret are the prompt width plus the position less one. "2x" fails at
    // position 2, giving 27 + 1 = 28; "40000" passes 32767 at its fifth digit, giving 27 + 4 = 31;
    // for the question "N" the empty default fails at position 1, giving 3 + 0 = 3. The recall
    // values show the typed text, not the converted number: "  7" keeps its blanks, and Enter
    // alone leaves an empty recall text although the default 0 was used.
    const Case cases[] = {
        {"empty answer takes the default text", "\n", margin, prompt + "\nvalue=0 recall=\n", 0,
         false},
        {"the caret stands under the offending character", "2x\n  7\n", margin,
         prompt + "2x\n" + std::string(28, ' ') + "^\n" + error + prompt +
             "  7\nvalue=7 recall=  7\n",
         0, false},
        {"values outside the bounds", "25\n-1\n20\n", margin,
         prompt + "25\n" + bounds + prompt + "-1\n" + bounds + prompt + "20\nvalue=20 recall=20\n",
         0, false},
        {"a trailing blank is an error at its position", "3 \n3\n", margin,
         prompt + "3 \n" + std::string(28, ' ') + "^\n" + error + prompt + "3\nvalue=3 recall=3\n",
         0, false},
        {"beyond 16 bits: the caret at the digit that overflows", "40000\n1\n", margin,
         prompt + "40000\n" + std::string(31, ' ') + "^\n" + error + prompt +
             "1\nvalue=1 recall=1\n",
         0, false},
        {"question mark becomes the shared recall text", "?\n\x1b[A\b5\n", margin,
         prompt + "?\nHELP\n" + prompt + "5\nvalue=5 recall=5\n", 0, false},
        {"a name given elsewhere can be recalled", "\x1b[A\n", after_name,
         prompt + "12\nvalue=12 recall=12\n", 0, false},
        {"the 16-bit extremes", "-32768\n", wide, "N? -32768\nvalue=-32768\n", 0, false},
        {"an empty default is an error at the first column", "\n32767\n", wide,
         "N? \n   ^\n" + error + "N? 32767\nvalue=32767\n", 0, false},
        {"Ctrl-C cancelled asks the integer again", "\x03q4\n", margin,
         prompt + ABORT_LINES + prompt + "4\nvalue=4 recall=4\n", 0, false},
    };
    check_cases(std::begin(cases), std::end(cases));
}

TEST(IntegerAnswer, Conversion)
{
    // Hides the transcript Case inside this test. An accepted row uses value and a refused one
    // position; the unused field is 0.
    struct Case {
        const char* answer;
        bool ok;
        int value;     // when ok
        int position;  // when not ok
    };
    // Positions count blanks and the sign: "-32769" passes its limit at the fifth digit, which is
    // character 6. Only one sign is taken, so "+-1" fails at 2. Leading zeros do not count towards
    // the range, so "0000032767" is accepted. Where a digit is missing at the end, the last
    // character is reported: 3 for both "   " and "  +".
    const Case cases[] = {
        {"0", true, 0, 0},         {"17", true, 17, 0},         {"   5", true, 5, 0},
        {"+12", true, 12, 0},      {"-12", true, -12, 0},       {"  -0", true, 0, 0},
        {"32767", true, 32767, 0}, {"-32768", true, -32768, 0}, {"0000032767", true, 32767, 0},
        {"2x", false, 0, 2},       {"x", false, 0, 1},          {"1 ", false, 0, 2},
        {" 1 2", false, 0, 3},     {"+-1", false, 0, 2},        {"1.5", false, 0, 2},
        {"32768", false, 0, 5},    {"-32769", false, 0, 6},     {"100000", false, 0, 6},
        {"-", false, 0, 1},        {"   ", false, 0, 3},        {"", false, 0, 1},
        {"  +", false, 0, 3},      {"1e3", false, 0, 2},
    };
    for (const Case& c : cases) {
        // Differs from every accepted value in the table, so a conversion that reports success
        // without storing its result is noticed.
        std::int16_t value = 1234;
        int position = 0;
        bool ok = convert_integer_answer(c.answer, value, position);
        EXPECT_EQ(ok, c.ok) << "'" << c.answer << "'";
        if (ok) {
            EXPECT_EQ(value, c.value) << "'" << c.answer << "'";
        } else {
            EXPECT_EQ(position, c.position) << "'" << c.answer << "'";
            EXPECT_GE(position, 1);
            // The empty answer has no character to point at but still reports 1, hence the lower
            // limit of 1 on the length.
            EXPECT_LE(position, std::max<int>(1, static_cast<int>(std::string(c.answer).size())));
        }
    }
}

// ---- page pause, the editor's own output, the range check -------------------------------

TEST(QuestionProtocol, PagePause)
{
    // Starts the counter at a nonzero value, so that the printed 0 proves the reset.
    static auto on_screen = [] {
        int counter = 17;
        page_pause(counter, false);
        write_line("counter=" + std::to_string(counter));
    };
    static auto to_file = [] {
        int counter = 17;
        page_pause(counter, true);
        write_line("counter=" + std::to_string(counter));
    };
    const std::string prompt = "ENTER TO CONTINUE: ";
    // The file row gets no keys and expects no prompt, which shows that page_pause returns before
    // it reaches the editor. In the cancel row z answers the abort notice and the scenario simply
    // goes on; read_answer would have shown its prompt again.
    const Case cases[] = {
        {"waits for Enter; the answer is discarded", "abc\n", on_screen,
         prompt + "abc\ncounter=0\n", 0, false},
        {"a report file never pauses and reads no key", "", to_file, "counter=0\n", 0, false},
        {"Ctrl-C cancelled continues without a new prompt", "\x03z", on_screen,
         prompt + ABORT_LINES + "counter=0\n", 0, false},
        {"Ctrl-C confirmed ends the program", "\x03\t", on_screen, prompt + ABORT_LINES, 0, true},
    };
    check_cases(std::begin(cases), std::end(cases));
}

TEST(LineEditorConsole, PlainOutput)
{
    // Calls the editor directly, so Ctrl-C comes back as abort_requested instead of leading to the
    // abort notice.
    static auto file_name = [] {
        EditorAnswer a = EDREABLN("FILE? ", "OLD.DAT", "DATA.DAT", ANSWER_WIDTH);
        write_line("[" + a.text + "] abort=" + yes_no_text(a.abort_requested));
    };
    static auto mask = [] {
        EditorAnswer a = EDREABLN("MASK? ", "*.DAT", ANSWER_WIDTH);
        write_line("[" + a.text + "] abort=" + yes_no_text(a.abort_requested));
    };
    // In plain output the editor writes the prompt, any bells and, at Enter, the final text;
    // single edits do not show. In the second row End, X, Cursor-Left and Delete add a letter and
    // take it away, leaving the default. Typing "ab" puts it in front of the default, and after
    // Esc Cursor-Up brings back that cleared "abDATA.DAT" rather than the recall text OLD.DAT.
    // Three refused keys give three bells.
    const Case cases[] = {
        {"the default is not echoed before Enter", "\n", file_name,
         "FILE? DATA.DAT\n[DATA.DAT] abort=0\n", 0, false},
        {"edits are applied, the final answer written at Enter", "\x1b[FX\x1b[D\x1b[3~\n",
         file_name, "FILE? DATA.DAT\n[DATA.DAT] abort=0\n", 0, false},
        {"Esc then Cursor-Up recalls the cleared text", "ab\x1b\x1b[A\n", file_name,
         "FILE? abDATA.DAT\n[abDATA.DAT] abort=0\n", 0, false},
        {"refused keys give the signal only", "\x01\xff\x1b[15~\n", file_name,
         "FILE? \a\a\aDATA.DAT\n[DATA.DAT] abort=0\n", 0, false},
        {"national letters come out as typed", "\x1b[F\xc3\xa4\n", file_name,
         "FILE? DATA.DAT\xc3\xa4\n[DATA.DAT\xc3\xa4] abort=0\n", 0, false},
        {"Ctrl-C writes no line end", "ab\x03", file_name, "FILE? [] abort=1\n", 0, false},
        {"the form without a default recalls", "\x1b[A\n", mask, "MASK? *.DAT\n[*.DAT] abort=0\n",
         0, false},
    };
    check_cases(std::begin(cases), std::end(cases));
}

TEST(LineEditorConsole, RangeFailures)
{
    // 70 + 9 is exactly ANSWER_WIDTH and is already refused, so prompt and default together must
    // stay below 79. The word "returned" would appear in the transcript if the call came back.
    static auto long_default = [] {
        EDREABLN(std::string(70, 'p'), "", std::string(9, 'd'), ANSWER_WIDTH);
        write_line("returned");
    };
    static auto long_prompt = [] {
        EDREABLN(std::string(79, 'p'), "", ANSWER_WIDTH);
        write_line("returned");
    };
    // One character less than the refused prompt leaves room for a single letter. The b rings the
    // bell while typing, and the a is written only at Enter, so the bell comes first in the
    // transcript.
    static auto longest_prompt = [] {
        EditorAnswer a = EDREABLN(std::string(78, 'p'), "", ANSWER_WIDTH);
        write_line("[" + a.text + "]");
    };
    const Case cases[] = {
        {"prompt and default past the width", "", long_default,
         "Out of range error during EDREABLN, Prompt + default too long\n\a", EXIT_STATUS_FAILURE,
         false},
        {"prompt past the width", "", long_prompt,
         "Out of range error during EDREABLN, Prompt too long\n\a", EXIT_STATUS_FAILURE, false},
        {"the longest prompt leaves one column", "ab\n", longest_prompt,
         std::string(78, 'p') + "\aa\n[a]\n", 0, false},
    };
    check_cases(std::begin(cases), std::end(cases));
}

// ---- screen helpers ---------------------------------------------------------------------

TEST(QuestionProtocol, YesNoPrompts)
{
    struct Case {
        char letter;
        const char* prompt;
    };
    // Any letter but a capital Y or N gives the suffix with no default marked; '\0' stands for an
    // unset letter.
    const Case cases[] = {
        {'Y', "Q (n,Y)? "}, {'N', "Q (N,y)? "}, {'X', "Q (n,y)? "}, {'\0', "Q (n,y)? "}};
    // Printed as a number because '\0' would not be visible in a failure message.
    for (const Case& c : cases) EXPECT_EQ(yes_no_prompt("Q", c.letter), c.prompt) << int(c.letter);
}

TEST(QuestionProtocol, HelpTextsAndSignalInPlainOutput)
{
    // write_help changes the text colour before and after its lines, yet the expected transcript
    // holds plain text only. The bell is expected directly before the x because no progress line
    // is open that would have to be ended first. The empty write_line supplies the line end that
    // write_text leaves out.
    static auto texts = [] {
        write_help({"line one", "line two"});
        show_self_explanatory();
        attention_signal();
        write_text("x");
        write_line();
    };
    const Case cases[] = {
        {"no colour codes in plain output", "", texts,
         "line one\nline two\nThe item is self-explanatory.\n\ax\n", 0, false},
    };
    check_cases(std::begin(cases), std::end(cases));
}
