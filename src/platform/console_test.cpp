// The console with plain output and scripted input: each case runs in a child
// process whose stdin and stdout are pipes, as when a user redirects both.

#include "platform/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>

#include "test_support.h"

namespace {

using ChildResult = kv_test::ChildOutput;

// Runs `body` in a child with `input` on its stdin; collects its stdout.
ChildResult run_in_child(const std::string& input, void (*body)(), bool close_output_early = false)
{
    // The body is a plain function pointer, so a case hands nothing of its own to the child: input
    // comes through stdin, and what is to be checked comes back through stdout or the exit status.
    // A body that ends the process before it returns never reaches console_restore here.
    kv_test::ChildOptions options;
    options.input = input;
    options.close_output_early = close_output_early;
    return kv_test::run_child(options, [body] {
        body();
        console_restore();
    });
}

// A bool argument arrives as an int, so the yes/no queries print as 1 or 0: "T0" is no terminal
// output.
void write_number(const char* label, int n) { con_write(std::string(label) + std::to_string(n)); }

void write_key(Key k)
{
    con_write("[" + std::to_string(k.code) + "," + std::to_string(k.scan) + "]");
}

// Must not return, as the console requires of this action. _exit skips the rest of run_in_child,
// so the console is restored here first.
void report_end_of_input()
{
    con_write("END");
    con_line_end();
    console_restore();
    _exit(2);
}

TEST(PlainOutput, TextOnlyAsUtf8WithTheBellAsAByte)
{
    ChildResult r = run_in_child(
        "", +[] {
            console_start();
            write_number("T", console_terminal_output());
            write_number("S", console_scripted_input());
            write_number("C", console_colour_enabled());
            con_line_end();
            con_set_text_colour(14, true);
            con_set_background(1);
            con_clear_screen();
            con_set_window(4, 24);
            con_set_cursor_shape({3, 7});
            con_write("\xC9\xCD\xBB \x84");  // the code page's box corners and a-umlaut
            con_bell();
            con_goto_column(40);
            con_write("x");
            // The column is read before the label is written. Three box corners, a blank, the
            // a-umlaut and the x make six characters, hence column 7: the bell does not count, and
            // the jump to column 40 had no effect.
            write_number(" column ", con_column());
            con_line_end();
            con_clear_window();
            con_write(std::string(100, 'y'));  // no line end of its own at column 80
            con_line_end();
            write_number("column ", con_column());
            // Comes out as the code page's left arrow, U+2190, which is E2 86 90 in UTF-8.
            con_write("\x1b");  // never leaves as an escape
            con_line_end();
        });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "T0S1C0\n"
                     "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC3\xA4\ax column 7\n" +
                         std::string(100, 'y') + "\ncolumn 1\xE2\x86\x90\n");
}

TEST(ScriptedInput, EveryByteIsAKeyAndTheEndEndsTheProgram)
{
    // ESC [ A is one key (scan 72), the next ESC stands alone, and ESC x is Alt-X (scan 45). CR LF
    // gives a single Enter, C3 A4 becomes byte 132, ESC O P is F1 (scan 59), 7F is Backspace, and
    // an ESC with nothing after it is Esc.
    ChildResult r = run_in_child(
        "ab\x1b[A\x1b\x1bx\r\n\xc3\xa4\x1bOP\n\x7f\x1b", +[] {
            console_start();
            con_set_end_of_input_action(report_end_of_input);
            for (;;) write_key(con_read_key());
        });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "[97,0][98,0][0,72][27,0][0,45][13,0][132,0][0,59][13,0][8,0][27,0]END\n");
}

TEST(ScriptedInput, NothingWaitingIsEverDiscarded)
{
    ChildResult r = run_in_child(
        "xy", +[] {
            console_start();
            con_set_end_of_input_action(report_end_of_input);
            write_number("W", con_key_waiting());
            con_flush_type_ahead();
            write_key(con_read_key());
            write_number("W", con_key_waiting());
            con_flush_type_ahead();
            write_key(con_read_key());
            // Both bytes are used up, so this gives 0. Nothing reads past the end, the end action
            // does not run, and the status stays 0.
            write_number("W", con_key_waiting());
            con_line_end();
        });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "W1[120,0]W1[121,0]W0\n");
}

TEST(ScriptedInput, WithoutAnEndActionTheEndOfInputStillEndsTheProgram)
{
    ChildResult r = run_in_child(
        "k", +[] {
            console_start();
            write_key(con_read_key());
            con_read_key();
            con_write("not reached");
        });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "[107,0]");
}

TEST(PlainOutput, AClosedOutputIsNotADeath)
{
    ChildResult r = run_in_child(
        "",
        +[] {
            console_start();
            // Every line is flushed by itself, so writes are still tried long after the first has
            // failed; the loop must run through and return normally.
            for (int i = 0; i < 2000; ++i) {
                con_write(std::string(200, 'z'));
                con_line_end();
                con_flush();
            }
        },
        true);
    EXPECT_EQ(r.status, 0);
}

}  // namespace
