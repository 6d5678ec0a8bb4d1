#pragma once
// Runs a program in a pseudo-terminal, as a foreground job under a small
// stand-in for a shell, and reads its screen back through libvterm.
//
// Rows and columns are 1-based, as on the program's own screen. Colours are
// the terminal's ANSI palette indexes (0-15), -1 for the terminal's default.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

struct ScreenOptions {
    std::string program;  // empty: the kovramel binary
    std::vector<std::string> args;
    std::string cwd;                                       // empty: the test's current directory
    std::vector<std::pair<std::string, std::string>> env;  // set in the program's environment
    std::vector<std::string> unset_env;  // NO_COLOR, COLORTERM, COLUMNS and LINES are always unset
    int rows = 25;
    int columns = 80;
    std::string user_cursor_shape;  // sent to the terminal model before the start, e.g. "\x1b[4 q"
    bool terminal_answers = true;   // false: the terminal never answers the program's questions
    // Not empty: the terminal's answer to the device-attributes question
    // instead of the model's own ("?1;2"), for example "?63;1;2;4;6" for sixel graphics.
    std::string device_attributes;
    // The pixels of a cell, which the terminal's size in pixels tells (0: it tells none).
    int cell_width = 0;
    int cell_height = 0;
};

// The character of the cell that holds the right half of a wide (CJK) one.
constexpr char32_t WIDE_CHARACTER_RIGHT_HALF = 0xFFFFFFFF;

struct ScreenCell {
    char32_t ch = U' ';  // WIDE_CHARACTER_RIGHT_HALF right of a wide character
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

struct Screen {
    int master = -1;
    pid_t shell = -1;    // the stand-in shell: the session leader
    pid_t program = -1;  // the program, in its own foreground process group
    VTerm* vt = nullptr;
    VTermScreen* vts = nullptr;
    int rows = 25, columns = 80;
    bool terminal_answers = true;
    std::string device_attributes;
    int cell_width = 0, cell_height = 0;

    int bells = 0;
    int cursor_shape = 0;  // VTERM_PROP_CURSORSHAPE_*
    bool cursor_blink = true;
    bool cursor_visible = true;
    bool alternate_screen = false;
    int lines_scrolled_out = 0;  // rows that left the top of the terminal into its scrollback

    bool exited = false;
    int status = -1;     // exit status, or 128 + signal
    std::string output;  // every byte the program wrote

    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen();
};

// Starts the program; false (with a reason in `error`) when it could not be started.
bool screen_start(Screen& s, const ScreenOptions& options, std::string& error);

// Input as the terminal sends it: raw bytes, one named key, typed text (UTF-8).
void screen_send(Screen& s, std::string_view bytes);
void screen_send_key(Screen& s, VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
void screen_type(Screen& s, std::string_view utf8);

// Reads what the program writes for about `ms` milliseconds.
void screen_pump(Screen& s, int ms);
// Reads until the condition holds or the time runs out; true when it holds.
bool screen_wait_until(Screen& s, const std::function<bool()>& condition, int timeout_ms = 10000);
// Waits until the text stands somewhere on the screen.
bool screen_wait_for_text(Screen& s, std::string_view utf8, int timeout_ms = 10000);
bool screen_has_text(const Screen& s, std::string_view utf8);

std::string screen_row(const Screen& s, int row);  // UTF-8, trailing blanks removed
std::string screen_dump(const Screen& s);          // every row, for failure messages
ScreenCell screen_cell(const Screen& s, int row, int column);
void screen_cursor(const Screen& s, int& row, int& column);
// Row and column of the first place where the text stands, or false.
bool screen_find(const Screen& s, std::string_view utf8, int& row, int& column);

// Waits for the program to end; false when it did not in time.
bool screen_wait_exit(Screen& s, int timeout_ms = 10000);
// Whether the program is stopped (job control), within the time.
bool screen_wait_stopped(Screen& s, bool stopped, int timeout_ms = 10000);

termios screen_termios(const Screen& s);  // the terminal's settings now
void screen_signal(Screen& s, int signal_number);
void screen_resize(Screen& s, int rows, int columns);
// Bytes written to the terminal model as if another program wrote them (a
// shell after the program ended).
void screen_feed(Screen& s, std::string_view bytes);

// The pieces of the startup screen of kovramel.
inline constexpr const char* PRODUCT_TITLE_TEXT = "Vernaluxis: LAD-Regression";

// ---- checks shared by the screen tests ----------------------------------------

constexpr int DEFAULT_COLOUR = -1;

std::string repeat(char c, int n);

// The settings of raw mode: no line editing, no echo, no signals from keys,
// no flow control; output still post-processed (a line end is one "\n").
bool raw_mode(const termios& t);

// What a shell finds after the program ended (checked with the test's own
// assertions): the settings of a new terminal, the whole screen scrolling
// (the row that was fixed, `program_first_row`, scrolls away), autowrap on,
// the terminal's own colours and a visible cursor. It writes into the
// terminal model, so it comes last.
void expect_terminal_restored(Screen& s, const std::string& program_first_row);
