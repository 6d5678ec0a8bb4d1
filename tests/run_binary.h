#pragma once
// Runs the real kovramel binary with scripted keys on stdin and collects its
// plain output, for the end-to-end tests.

#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

using kv_test::Exchange;

struct RunOptions {
    std::vector<std::string> args;
    // Questions and their answers: each answer is typed only once its question
    // has been seen, so that a changed dialogue stops at the question that
    // changed (RunResult::unanswered names it). Then `input`.
    std::vector<Exchange> dialogue;
    std::string input;  // the keys, as bytes (LF is Enter)
    std::string cwd;    // empty: the test's current directory
    std::vector<std::pair<std::string, std::string>>
        env;  // added to (or replacing in) the environment
    std::vector<std::string> unset_env;
    std::string prlimit_as;  // when set: run under `prlimit --as=<value>`
    int timeout_seconds = 30;
    int question_wait_seconds =
        5;  // a question of the dialogue not seen after this long is not asked
    std::string
        stdout_path;  // when set: standard output goes to this file (opened for writing) instead
    bool close_stdout = false;        // the program starts with standard output closed
    bool close_output_early = false;  // nobody reads the output: the pipe's reader has gone
};

struct RunResult {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;  // exit status, or 128 + signal
    bool timed_out = false;
    std::string unanswered;  // the first question of the dialogue never seen, or empty
};

RunResult run_kovramel(const RunOptions& options);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
using TempDir = kv_test::ScratchDir;

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);
bool file_exists_at(const std::string& path);

// The output split into lines (LF), with BEL bytes removed.
std::vector<std::string> output_lines(const std::string& out);
// Number of BEL bytes in the output.
int bell_count(const std::string& out);
// Path of a committed fixture under tests/fixtures.
std::string fixture_path(const std::string& name);

// The common stretches of a dialogue, each question by the text it shows and
// its answer ("" takes the default). Join them with `+`.
namespace dialogue {

using Script = std::vector<Exchange>;

inline Script operator+(Script a, const Script& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keys typed as they are, with no Enter after them, once the question has
// been seen: a key that ends a picture, Ctrl-C.
inline Script keys_at(const std::string& question, const std::string& keys)
{
    return {{.question = question, .answer = keys, .enter = false}};
}

// The dialogue's last exchange when the keys are meant to run out: nothing
// more is typed once the question has been seen, and the program meets the
// end of its input while it waits at it.
inline Script keys_end_at(const std::string& question) { return keys_at(question, ""); }

// Every key of the dialogue at once, for a run whose output nobody can read
// (so no question can be seen).
inline std::string typed_ahead(const Script& script)
{
    std::string keys;
    for (const Exchange& e : script) keys += e.answer + (e.enter ? "\n" : "");
    return keys;
}

// Input from the file `name`, the names in the file, no echo.
inline Script from_file(const std::string& name)
{
    return {{"INPUT FROM FILE (n,Y)?", ""},
            {"INPUT FILE NAME?", name},
            {"VARIABLE NAMES ALREADY IN INPUT FILE (n,Y)?", ""},
            {"ECHO INPUT ON SCREEN (N,y)?", ""}};
}

// Input from a file, named `name` ("" takes the name the field holds).
inline Script input_file(const std::string& name)
{
    return {{"INPUT FROM FILE (n,Y)?", ""}, {"INPUT FILE NAME?", name}};
}

// The questions after the file's name: the names in the file, then the echo
// question ("" or "n": no echo).
inline Script names_in_file(const std::string& echo = "")
{
    return {{"VARIABLE NAMES ALREADY IN INPUT FILE (n,Y)?", ""},
            {"ECHO INPUT ON SCREEN (N,y)?", echo}};
}

// The input file is not there: whether to see the directory.
inline Script directory(const std::string& answer) { return {{"DIRECTORY (N,y)?", answer}}; }

// The question for the mask of the directory listing; "0" leaves the directory.
inline Script directory_mask(const std::string& mask)
{
    return {{"Enter a directory mask, e.g. *.* (Enter 0 to exit directory)\n?", mask}};
}

// No input file after all: the question to start the input choice again.
inline Script again_from_beginning(const std::string& answer)
{
    return {{"AGAIN (from beginning) (n,Y)?", answer}};
}

// The questions after the file's name: the names typed at the keyboard, then
// the echo question.
inline Script names_from_keyboard(const std::string& names, const std::string& echo = "")
{
    return {{"VARIABLE NAMES ALREADY IN INPUT FILE (n,Y)?", "n"},
            {"VARIABLES>", names},
            {"ECHO INPUT ON SCREEN (N,y)?", echo}};
}

// Data typed at the keyboard: the names, each row at its numbered prompt,
// then END.
inline Script from_keyboard(const std::string& names, const std::vector<std::string>& rows)
{
    Script script = {{"INPUT FROM FILE (n,Y)?", "n"}, {"VARIABLES>", names}};
    for (std::size_t i = 0; i <= rows.size(); ++i) {
        std::string number = std::to_string(i + 1);
        number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
        script.push_back({"OBSERV" + number + ">", i < rows.size() ? rows[i] : "END"});
    }
    return script;
}

// The report to the file or printer `name`, no formfeed, no margin, no listing.
inline Script report_to(const std::string& name)
{
    return {{"OUTPUT FILE NAME?", name},
            {"FORMFEED TO SEPARATE PAGES (N,y)?", ""},
            {"LEFT MARGIN (DEFAULT = 0)?", ""},
            {"PRINT OBSERVATIONS (N,y)?", ""}};
}

// The report on the screen (no page questions), no listing.
inline Script report_to_screen()
{
    return {{"OUTPUT FILE NAME?", ""}, {"PRINT OBSERVATIONS (N,y)?", ""}};
}

// The output's name alone; what follows depends on what it names.
inline Script output_to(const std::string& name) { return {{"OUTPUT FILE NAME?", name}}; }

// The question about the file at `path` (as the program names it), which is
// there already.
inline Script overwrite(const std::string& path, const std::string& answer)
{
    return {{"FILE " + path + " ALREADY EXISTS\nOVERWRITE (N,y)?", answer}};
}

// The questions of a report to a file or a printer: formfeed and margin.
inline Script page_layout(const std::string& formfeed = "", const std::string& margin = "")
{
    return {{"FORMFEED TO SEPARATE PAGES (N,y)?", formfeed},
            {"LEFT MARGIN (DEFAULT = 0)?", margin}};
}

// Whether the observations are listed in the report.
inline Script listing(const std::string& answer = "")
{
    return {{"PRINT OBSERVATIONS (N,y)?", answer}};
}

// The printer is not ready: Enter, and the output's name is asked again.
inline Script printer_not_ready() { return {{"PRINTER NOT READY\nTO CONTINUE: PRESS «═╝", ""}}; }

// No report after all: the question to choose the output again.
inline Script again_from_output_choice(const std::string& answer)
{
    return {{"AGAIN (from output choice) (n,Y)?", answer}};
}

// The model and the question about the LP task's display (then the fit).
inline Script model(const std::string& dependent, const std::string& explaining,
                    const std::string& display = "")
{
    return {{"NAME DEPENDENT VARIABLE?", dependent},
            {"VARIABLES>", explaining},
            {"DISPLAY LP-TASK (Warning: May produce extensive output) (N,y)?", display}};
}

// The question after the fit.
inline Script residuals(const std::string& answer = "")
{
    return {{"PRINT THE RESIDUALS (N,y)?", answer}};
}

// A normal character diagram of `y` against `x`; then its question again.
inline Script character_diagram(const std::string& x, const std::string& y,
                                const std::string& predicted = "")
{
    return {{"DRAW LOW-RESOLUTION SCATTER DIAGRAMS (N,y)?", "y"},
            {"SELECT: DRAW RESIDUALS (N = NORMAL DIAGRAM) (N,y)?", "n"},
            {"X-AXIS?", x},
            {"Y-AXIS?", y},
            {"INCLUDE PREDICTED VALUES (N,y)?", predicted}};
}

// No (more) character diagrams: "" or "n".
inline Script no_character_diagram(const std::string& answer = "")
{
    return {{"DRAW LOW-RESOLUTION SCATTER DIAGRAMS (N,y)?", answer}};
}

// A normal graphics diagram of `y` against `x` without the predicted values,
// ended by `end_key` once it is drawn; then its question again.
inline Script graphics_diagram(const std::string& x, const std::string& y,
                               const std::string& cga = "", const std::string& end_key = "\n")
{
    return Script{{"DRAW HIGH-RESOLUTION SCATTER DIAGRAMS ON THE SCREEN (N,y)?", "y"},
                  {"SELECT: DRAW RESIDUALS (N = NORMAL DIAGRAM) (N,y)?", "n"},
                  {"X-AXIS?", x},
                  {"Y-AXIS?", y},
                  {"INCLUDE PREDICTED VALUES (N,y)?", ""},
                  {"USE CGA GRAPHICS (n,Y)?", cga}} +
           keys_at("Try enter to continue, and, failing that, try CTRL C", end_key);
}

// No (more) graphics diagrams: "" or "n".
inline Script no_graphics_diagram(const std::string& answer = "")
{
    return {{"DRAW HIGH-RESOLUTION SCATTER DIAGRAMS ON THE SCREEN (N,y)?", answer}};
}

// One regression: the model, no display of the LP task, the answer about the
// residuals, no diagrams.
inline Script regression(const std::string& dependent, const std::string& explaining,
                         const std::string& print_residuals = "")
{
    return model(dependent, explaining) + residuals(print_residuals) + no_character_diagram() +
           no_graphics_diagram();
}

// END of the regressions and no new start.
inline Script to_the_end()
{
    return {{"NAME DEPENDENT VARIABLE?", "END"},
            {"AGAIN (from the beginning of the program) (N,y)?", ""}};
}

// END at the model question: no (more) regressions.
inline Script end_regressions() { return {{"NAME DEPENDENT VARIABLE?", "END"}}; }

// The question whether to start again from the beginning of the program.
inline Script start_again(const std::string& answer)
{
    return {{"AGAIN (from the beginning of the program) (N,y)?", answer}};
}

}  // namespace dialogue
