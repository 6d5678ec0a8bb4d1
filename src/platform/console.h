#pragma once
// The screen and the keyboard: the one process-wide console.
//
// Two independent halves (decided once by console_start):
//  - output: terminal mode (stdout is a terminal and TERM is not "dumb":
//    colours, an 80 x 25 screen with a scrolling window, cursor moves) or
//    plain output (text only, no escape sequences at all);
//  - input: raw keys from the terminal, or scripted input read from the
//    byte stream of stdin (LF is Enter, nothing is ever discarded).
//
// Text is code page 437, one byte per column; it is encoded as UTF-8 on the
// way out. Rows and columns are 1-based. Only this layer touches POSIX and
// the terminal.

#include <string>
#include <string_view>

// ---- start and end ---------------------------------------------------------

// Decides the modes and, in terminal mode, enters raw mode, asks for the
// user's cursor shape, prepares the restore string and installs the signal
// handlers (SIGTSTP/SIGCONT, SIGWINCH). In both modes: a closed standard
// input, output or error is held open on /dev/null (so that no file the
// program opens takes its place, and writes to a closed output still fail),
// the fatal signals are caught, and every other signal whose default action
// ends the process restores the terminal and runs the terminating-signal
// action before it ends the process. SIGPIPE is ignored in both modes.
void console_start();

// Puts the terminal back as found: attributes, scroll region, autowrap,
// cursor visibility and shape, termios. Safe to call more than once.
void console_restore();

bool console_terminal_output();  // escape sequences are written (terminal mode)
bool console_scripted_input();   // keys come from a byte stream (stdin not a terminal)
bool console_colour_enabled();   // terminal mode and NO_COLOR unset or empty

// ---- output ----------------------------------------------------------------

// Writes text at the cursor. In terminal mode text that reaches past column 80
// wraps to the next row of the window, as the DOS window does; plain output
// never inserts line ends of its own. Control bytes are written as they are
// (the callers never pass any but those listed here).
void con_write(std::string_view cp437);
// Writes a text that is UTF-8 where it can be (names as the file system holds
// them, a data file's header comment; see cp437.h): a character of code page
// 437 is written as con_write writes it, any other in its own cell (a wide one
// in two, a combining one on a dotted circle).
void con_write_utf8(std::string_view text);
void con_line_end();  // cursor to column 1 of the next row, scrolling the window
void con_bell();      // BEL: the terminal's bell; the byte 7 in plain output

// DOS palette: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, 8 dark grey, 9 light blue, 10 light green, 11 light cyan,
// 12 light red, 13 light magenta, 14 yellow, 15 white.
void con_set_text_colour(int colour, bool blink = false);
void con_set_background(int colour);

void con_clear_screen();  // whole 80 x 25 screen, cursor to row 1, column 1
void con_set_window(
    int top_row,
    int bottom_row);      // text scrolls inside these rows; cursor to the window's first row
void con_clear_window();  // blanks the window's rows in the current colours; cursor to its first
                          // row
int con_column();  // cursor column in the current row (plain output: characters written since the
                   // last line end + 1)
void con_goto_column(int column);  // within the current row (ignored in plain output)
void con_flush();  // writes out what is pending (done by itself before every key read and at the
                   // end)

// A place in the window, for taking back what was written after it.
struct ConsoleMark {
    int row = 1;
    int column = 1;
    long scrolls = 0;  // how often the window had scrolled
};
ConsoleMark con_mark();
// Terminal mode: blanks what was written since the mark, as far as it is still
// in the window, and puts the cursor back there (lines that scrolled the window
// leave it scrolled). Plain output: nothing, since a transcript keeps everything.
void con_erase_since(const ConsoleMark& mark);

// ---- cursor shape ----------------------------------------------------------

struct CursorShape {
    int start_line;  // scan lines as under DOS; bit 5 of start_line hides the cursor
    int end_line;
};
CursorShape con_get_cursor_shape();  // the shape last set, or the user's own at start
void con_set_cursor_shape(CursorShape shape);

// ---- keys ------------------------------------------------------------------

// One key event: an ordinary code 1..255 (code != 0), or an extended key
// (code == 0) with its DOS scan code. A typed character that code page 437
// lacks is the extended key SCAN_UNKNOWN with the character in `character`
// (0 for every other key): only the file-name fields take it.
struct Key {
    int code;
    int scan;
    char32_t character = 0;
};

constexpr int KEY_CTRL_C = 3;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESC = 27;

constexpr int SCAN_HOME = 71;
constexpr int SCAN_UP = 72;
constexpr int SCAN_PGUP = 73;
constexpr int SCAN_LEFT = 75;
constexpr int SCAN_RIGHT = 77;
constexpr int SCAN_END = 79;
constexpr int SCAN_DOWN = 80;
constexpr int SCAN_PGDN = 81;
constexpr int SCAN_INS = 82;
constexpr int SCAN_DEL = 83;
constexpr int SCAN_UNKNOWN = 255;  // an extended key without a DOS code of its own

// Waits for one key (pending output is flushed first). At the end of scripted
// input, or when the terminal is gone, it calls the end-of-input action,
// which does not return.
Key con_read_key();
bool con_key_waiting();  // never consumes; scripted bytes count as waiting keys
// At a terminal, between the reads of a data file: takes a Ctrl-C typed
// meanwhile out of the waiting keys (the keys around it stay) and says so.
// Scripted input is never looked into: its bytes are answers in their order.
bool con_take_interrupt();
void con_flush_type_ahead();  // discards waiting keys from a terminal; never from scripted input

using ConsoleAction = void (*)();
void con_set_end_of_input_action(ConsoleAction action);

// Called from the handler of SIGSEGV, SIGBUS and SIGFPE (on an alternate
// stack, after the terminal was restored) with the signal, the SIGFPE code
// (si_code, 0 for the others) and the faulting code address. Does not return.
using FatalSignalAction = void (*)(int signal_number, int fpe_code, unsigned long address);
void con_set_fatal_signal_action(FatalSignalAction action);

// Runs inside the handler of a terminating signal (SIGTERM, SIGHUP, SIGINT,
// SIGUSR1, ...), after the terminal is restored and before the process ends
// by the signal; it must be async-signal-safe.
using TerminatingSignalAction = void (*)(int signal_number);
void con_set_terminating_signal_action(TerminatingSignalAction action);

// A write of the screen output that failed (a full disk, /dev/full, a closed
// output, a pipe without reader): the output after it is dropped, and the
// action is called once, with the errno, from the write that failed.
using OutputFailureAction = void (*)(int error);
void con_set_output_failure_action(OutputFailureAction action);
bool con_output_failed();
// Text (CP437) for standard error, as UTF-8: for messages that cannot reach the screen.
void con_write_error_text(std::string_view cp437);

// The terminal's size in rows and columns (80 x 25 when unknown or in plain output).
void con_terminal_size(int& rows, int& columns);
// The terminal rows that a page of a listing may fill, so that the page and
// its pause prompt are in sight together: the terminal's rows less one where
// it is smaller than 80 x 24 and shows the screen through a fitted view; 0
// (no limit of its own) where it holds the screen's window, and in plain output.
int con_page_rows();
// The terminal rows that the line ended last took: more than 1 where a fitted
// view wraps it at the terminal's width; 1 where the terminal holds the screen.
int con_last_line_rows();

// ---- pictures (the graphics presenters) -------------------------------------

// Terminal mode only: bytes written to the terminal as they are (a picture in
// the terminal's own graphics codes). The shadow screen is not changed.
void con_write_raw(std::string_view bytes);
// Terminal mode only: the whole screen drawn again from the shadow screen.
void con_redraw();
// While a picture is shown: after a resize or a return from a stop, this
// action draws it again (with the size the terminal has then) instead of the
// text screen. nullptr when the text screen is shown again.
void con_set_picture_redraw(ConsoleAction action);
// The terminal's size in pixels, 0 x 0 when it does not tell (or in plain output).
void con_terminal_pixels(int& width, int& height);
// The parameters of the terminal's answer to the device-attributes question
// at start, between ESC [ and the final c (for example "?64;1;2;4;6", where 4 means sixel
// graphics), or empty when it did not answer.
std::string_view con_device_attributes();
