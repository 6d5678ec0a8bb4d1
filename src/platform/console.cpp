// The console on Linux: the DOS text screen and keyboard on a terminal, or
// plain output and scripted input when stdout or stdin is not a terminal.
//
// Escape sequences written to the terminal (terminal mode only; plain output
// never gets any):
//   ESC [ row ; col H       CUP: cursor to a row and a column, 1-based
//   ESC [ top ; bottom r    DECSTBM: the scroll region, which is the window
//                           (also sent once at start for rows 1-25, and after
//                           every resize, since terminals reset it); it homes
//                           the cursor
//   ESC [ r                 DECSTBM: the whole screen scrolls (at the end, and in a
//                           terminal smaller than 80 x 24)
//   ESC [ 0 ; fg ; bg m     SGR: always the whole attribute, never 39/49:
//   ESC [ 0 ; fg ; bg ; 5 m fg 30-37 or 90-97, bg 40-47, 5 for blink
//   ESC [ 0 ; 1 ; 5 ; 7 m   SGR without colour (NO_COLOR): 1 (bold) for a bright
//                           foreground, 5 blink, 7 (reverse) for a non-black background
//   ESC [ 0 m               SGR: attributes back to the terminal's own (redraws, the end)
//   ESC [ 2 J               ED: erases the whole display (clearing the screen)
//   ESC [ K / ESC [ J       EL / ED: erase what lies right of column 80 and below
//                           row 25 after a resize
//   ESC [ ? 7 l / h         DECAWM: autowrap off while running (so that writing
//                           column 80 never scrolls), on again at the end
//   ESC [ ? 25 l / h        DECTCEM: cursor hidden / visible
//   ESC [ n SP q            DECSCUSR: cursor shape; 1 (blinking block) for a tall
//                           DOS cursor, 3 (blinking underline) for a low one, the
//                           user's own shape for the shape found at start
//   ESC [ ? n c             the Linux console's cursor shape (8 block, 0 its default)
//   ESC [ ? 2004 l          bracketed paste off (a shell may have left it on)
//   ESC P $ q SP q ESC \    DECRQSS: asks for the user's cursor shape (at start; not on
//                           the Linux console, which would show it as text)
//   ESC [ c                 DA1: every terminal answers it, so its answer ends
//                           the wait for the DECRQSS answer (at start)
//   CR LF                   on the bottom row of the window: scrolls the window
//                           (in a fitted view on the terminal's last row: scrolls it)
//   BEL                     the bell
//
// The screen is mirrored in a shadow copy of the 80 x 25 cells (character and
// attribute, like the DOS video memory), from which it is redrawn after a stop
// (SIGTSTP / SIGCONT) or a resize. Output is collected and written with one
// write-all loop before every key read.
//
// A terminal smaller than 80 x 24 shows the shadow through a fitted view
// instead, with the scroll region the whole screen:
//  - each row of the shadow is wrapped at the terminal's width into as many
//    rows as its text needs (the cursor's row also holding the cursor), so
//    that no line is cut;
//  - the rows from the top down to the cursor's row (and any text below it)
//    are shown from the terminal's first row while they fit; otherwise the
//    view ends with them, so the line being typed is always in sight;
//  - it is drawn at every line end and before every key read: when it moved on
//    by whole lines that the terminal still shows, line feeds on its last row
//    move them up (what leaves the top goes into the terminal's scrollback);
//    then only the cells that differ are written.

#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "support/exit_status.h"

namespace {

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLUMNS = 80;
constexpr int MIN_TERMINAL_ROWS = 24;
constexpr int VIEW_MAX_ROWS = 256;  // the terminal rows a fitted view draws, at most
constexpr int TAB_WIDTH = 8;

constexpr int ESC_TIMEOUT_MS = 50;        // a lone Esc: nothing more within this time
constexpr int REPLY_TIMEOUT_MS = 200;     // the terminal's answers at start
constexpr int SMALL_NOTE_WAIT_MS = 3000;  // how long the small-terminal note stays at most
// Output and input buffers are reserved at start, so that writing the
// "OUT OF MEMORY" message itself needs no memory.
constexpr std::size_t FLUSH_THRESHOLD = 1 << 14;
constexpr std::size_t READ_CHUNK = 4096;

constexpr int DEFAULT_ATTRIBUTE = 0x07;  // light grey on black, as DOS starts
constexpr int BLINK_BIT = 0x80;
constexpr int CURSOR_HIDDEN_BIT = 0x20;
constexpr CursorShape START_SHAPE{6, 7};  // the DOS colour-screen cursor: stands for the user's own

constexpr int DECSCUSR_DEFAULT = 0;
constexpr int DECSCUSR_BLINKING_BLOCK = 1;
constexpr int DECSCUSR_BLINKING_UNDERLINE = 3;

// DOS palette order to ANSI colour order.
constexpr int ANSI_OF_DOS[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The glyphs of the control codes 0-31, as the DOS screen shows them.
constexpr char32_t CONTROL_GLYPHS[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t DEL_GLYPH = 0x2302;

// A cell that shows a character code page 437 lacks holds it in `other` (ch
// is then '?'); the right half of a double-width character holds
// WIDE_RIGHT_HALF and is drawn with its left half.
constexpr char32_t WIDE_RIGHT_HALF = 0xFFFFFFFF;
constexpr char32_t DOTTED_CIRCLE = 0x25CC;  // what a combining character is shown on

struct Cell {
    unsigned char ch = ' ';
    unsigned char attr = DEFAULT_ATTRIBUTE;
    char32_t other = 0;
};

// A cell as the fitted view last drew it. It has no initial value (the view
// reads it only where shown_known says it is drawn), so the large table of
// them costs neither a start-up pass nor pages until a small terminal uses it.
struct ShownCell {
    unsigned char ch;
    unsigned char attr;
    char32_t other;
    ShownCell& operator=(const Cell& cell)
    {
        ch = cell.ch;
        attr = cell.attr;
        other = cell.other;
        return *this;
    }
};

// A terminal row of the fitted view: which line of text, and which part of it
// when it is wrapped.
struct ViewLine {
    long number = 0;
    int segment = 0;
};

struct Console {
    bool started = false;
    bool terminal_output = false;
    bool terminal_input = false;
    bool colour = false;
    bool linux_console = false;

    termios saved{};
    bool have_saved = false;

    std::string out;  // bytes waiting to be written
    bool output_failed = false;
    OutputFailureAction output_failure_action = nullptr;

    // The shadow screen, 1-based.
    Cell cells[SCREEN_ROWS + 1][SCREEN_COLUMNS + 1];
    int row = 1, col = 1;  // the cursor
    int attr = DEFAULT_ATTRIBUTE;
    int top = 1, bottom = SCREEN_ROWS;
    int rows = SCREEN_ROWS, cols = SCREEN_COLUMNS;  // the terminal's size
    int pixel_width = 0, pixel_height = 0;          // ... in pixels, 0 when not told
    ConsoleAction picture_redraw = nullptr;         // a picture is shown: how to draw it again

    // What the terminal itself shows: 0 when not known.
    int term_row = 0, term_col = 0;
    int emitted_attr = -1;
    int emitted_shape = DECSCUSR_DEFAULT;
    bool emitted_hidden = false;

    int plain_column = 1;
    long scrolls = 0;  // the window's scrolls so far

    // The fitted view (a terminal smaller than 80 x 24): what each of its rows
    // shows now, whether that is known, and where it puts the cursor.
    bool fitted = false;
    ShownCell shown[VIEW_MAX_ROWS + 1][SCREEN_COLUMNS + 1];
    ViewLine shown_line[VIEW_MAX_ROWS + 1];
    bool shown_known[VIEW_MAX_ROWS + 1] = {};
    bool view_on_terminal = false;  // the terminal shows the view (no picture or foreign text)
    int view_row = 1, view_col = 1;
    int line_rows = 0;  // the view's rows of the line being written, before its last shadow row
    int last_line_rows = 1;  // ... and of the line ended last, all of it

    CursorShape shape = START_SHAPE;
    int user_shape = DECSCUSR_DEFAULT;

    std::string in;  // bytes read, not yet taken as keys
    KeyDecoder decoder;
    bool input_ended = false;
    bool awaiting_attributes = false;  // the answers at start did not come in time
    bool awaiting_shape_answer = false;
    std::string device_attributes;

    ConsoleAction end_of_input_action = nullptr;
    FatalSignalAction fatal_action = nullptr;
};

// Read by the signal handlers.
volatile TerminatingSignalAction g_terminating_action = nullptr;

Console g;

// ---- state that the signal handlers read -------------------------------------

char g_restore[96];
std::size_t g_restore_length = 0;
volatile sig_atomic_t g_terminal_output = 0;
volatile sig_atomic_t g_raw_wanted = 0;         // raw mode belongs on the terminal now
volatile sig_atomic_t g_restore_row = 1;        // where the cursor goes at the end
volatile sig_atomic_t g_restore_past_line = 0;  // ... and whether to the row after it
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
termios g_raw{};

char g_alternate_stack[1 << 16];

// ---- writing -----------------------------------------------------------------

// Async-signal-safe: loops on short writes and EINTR.
bool write_all(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            poll(&pfd, 1, -1);
        } else {
            return false;
        }
    }
    return true;
}

void write_pending()
{
    if (!g.output_failed && !g.out.empty()) {
        // What follows a failed write is dropped; the action decides what the failure means.
        if (!write_all(STDOUT_FILENO, g.out.data(), g.out.size())) {
            int error = errno;
            g.output_failed = true;
            g.out.clear();
            if (g.output_failure_action) g.output_failure_action(error);
        }
    }
    g.out.clear();
}

void put(std::string_view s)
{
    g.out.append(s);
    if (g.out.size() >= FLUSH_THRESHOLD) write_pending();
}

void put_number(int n) { g.out += std::to_string(n); }

// The character a code-page-437 byte shows as, control codes included.
char32_t glyph_of(unsigned char c)
{
    if (c < 32) return CONTROL_GLYPHS[c];
    if (c == 0x7F) return DEL_GLYPH;
    return cp437_to_unicode(c);
}

// Formats a small number into buf without the library (for signal handlers).
std::size_t format_number(char* buf, int n)
{
    char digits[12];
    std::size_t len = 0;
    if (n <= 0) n = 1;
    while (n > 0 && len < sizeof digits) {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    for (std::size_t i = 0; i < len; ++i) buf[i] = digits[len - 1 - i];
    return len;
}

// ---- the terminal's sequences ------------------------------------------------

std::string sgr(int attr)
{
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    bool blink = (attr & BLINK_BIT) != 0;
    std::string s = "\x1b[0";
    if (g.colour) {
        s += ';';
        s += std::to_string(((fg & 8) ? 90 : 30) + ANSI_OF_DOS[fg & 7]);
        s += ';';
        s += std::to_string(40 + ANSI_OF_DOS[bg]);
        if (blink) s += ";5";
    } else {
        if (fg & 8) s += ";1";
        if (blink) s += ";5";
        if (bg != 0) s += ";7";
    }
    s += "m";
    return s;
}

std::string cursor_shape_sequence(int decscusr)
{
    if (g.linux_console) {
        return decscusr == DECSCUSR_BLINKING_BLOCK ? "\x1b[?8c" : "\x1b[?0c";
    }
    return "\x1b[" + std::to_string(decscusr) + " q";
}

void emit_cursor_move(int r, int c)
{
    if (r > g.rows) r = g.rows;
    if (c > g.cols) c = g.cols;
    put("\x1b[");
    put_number(r);
    put(";");
    put_number(c);
    put("H");
    g.term_row = r;
    g.term_col = c;
}

void emit_region()
{
    if (g.fitted) {
        put("\x1b[r");  // a fitted view scrolls the whole screen
        g.term_row = 1;
        g.term_col = 1;
        return;
    }
    put("\x1b[");
    put_number(g.top);
    put(";");
    put_number(g.bottom);
    put("r");
    g.term_row = 1;  // DECSTBM homes the cursor
    g.term_col = 1;
}

// Sends one cell of the shadow to the terminal, if the terminal has it (a
// fitted view is drawn from the shadow at the next line end or flush instead).
void emit_cell(int r, int c)
{
    if (g.fitted || r > g.rows || c > g.cols) return;
    if (g.term_row != r || g.term_col != c) emit_cursor_move(r, c);
    const Cell& cell = g.cells[r][c];
    if (cell.other == WIDE_RIGHT_HALF) return;  // drawn with its left half
    if (cell.attr != g.emitted_attr) {
        put(sgr(cell.attr));
        g.emitted_attr = cell.attr;
    }
    int columns = 1;
    if (cell.other != 0) {
        columns = terminal_columns(cell.other);
        if (columns == 0) append_utf8(g.out, DOTTED_CIRCLE);
        append_utf8(g.out, cell.other);
        if (columns == 0) columns = 1;
    } else {
        append_utf8(g.out, glyph_of(cell.ch));
    }
    c += columns - 1;
    if (c >= g.cols) {
        g.term_row = 0;  // the cursor stays on the last column: not worth guessing
        g.term_col = 0;
    } else {
        g.term_col = c + 1;
    }
}

void emit_row(int r)
{
    for (int c = 1; c <= SCREEN_COLUMNS; ++c) emit_cell(r, c);
}

void blank_row(int r)
{
    for (int c = 1; c <= SCREEN_COLUMNS; ++c) {
        g.cells[r][c].ch = ' ';
        g.cells[r][c].attr = static_cast<unsigned char>(g.attr);
        g.cells[r][c].other = 0;
    }
}

// ---- the fitted view ------------------------------------------------------------

bool blank_cell(const Cell& cell)
{
    return cell.ch == ' ' && cell.other == 0 && (cell.attr & 0x70) == 0;
}

// The last column of a shadow row that shows something, 0 for a blank row.
int used_columns(int r)
{
    for (int c = SCREEN_COLUMNS; c >= 1; --c) {
        if (!blank_cell(g.cells[r][c])) return c;
    }
    return 0;
}

int view_width() { return g.cols < SCREEN_COLUMNS ? g.cols : SCREEN_COLUMNS; }

// The terminal rows a shadow row takes in the view: its text wrapped at the
// terminal's width; the cursor's row also holds the cursor.
int view_height(int r)
{
    int used = used_columns(r);
    if (r == g.row && g.col > used) used = g.col;
    const int width = view_width();
    return used <= width ? 1 : (used + width - 1) / width;
}

// Which line of text a shadow row holds: a row of the window keeps its
// number while the window scrolls it up, so that the view can scroll with it.
long line_number(int r)
{
    if (r > SCREEN_ROWS) return -SCREEN_ROWS - r;
    if (r < g.top || r > g.bottom) return -r;
    return r + g.scrolls;
}

// The first shadow row of the view, which has `space` terminal rows: the rows
// down to the cursor's (and any text below it) from the top when they fit,
// otherwise as many of the last of them as fit; the cursor's row is always
// among them.
int first_view_row(int space)
{
    int last = g.row;
    for (int r = SCREEN_ROWS; r > g.row; --r) {
        if (used_columns(r) > 0) {
            last = r;
            break;
        }
    }
    int first = last + 1;
    int used = 0;
    while (first > 1 && used + view_height(first - 1) <= space) {
        --first;
        used += view_height(first);
    }
    return first > g.row ? g.row : first;
}

// Column `from` + c of shadow row r (blank beyond the shadow's width or height).
Cell view_cell(int r, int from, int c)
{
    if (r > SCREEN_ROWS) return Cell{' ', static_cast<unsigned char>(g.attr & 0x70)};
    if (from + c > SCREEN_COLUMNS) return Cell{' ', g.cells[r][SCREEN_COLUMNS].attr};
    return g.cells[r][from + c];
}

void view_put_glyph(int t, int c, const Cell& cell);

void view_put(int t, int c, const Cell& cell)
{
    ShownCell& shown = g.shown[t][c];
    if (g.shown_known[t] && shown.ch == cell.ch && shown.other == cell.other &&
        shown.attr == cell.attr)
        return;
    shown = cell;
    if (cell.other == WIDE_RIGHT_HALF) {
        // Drawn with its left half; alone (the left half at the end of the row
        // above) it is a blank.
        if (g.term_row == t && g.term_col == c + 1) return;
        Cell blank = cell;
        blank.other = 0;
        view_put_glyph(t, c, blank);
        return;
    }
    view_put_glyph(t, c, cell);
}

// Sends a cell of the view; a wide character that would start in the
// terminal's last column is shown as a blank there.
void view_put_glyph(int t, int c, const Cell& cell)
{
    if (g.term_row != t || g.term_col != c) emit_cursor_move(t, c);
    if (cell.attr != g.emitted_attr) {
        put(sgr(cell.attr));
        g.emitted_attr = cell.attr;
    }
    int columns = 1;
    if (cell.other != 0 && !(terminal_columns(cell.other) == 2 && c >= g.cols)) {
        columns = terminal_columns(cell.other);
        if (columns == 0) append_utf8(g.out, DOTTED_CIRCLE);
        append_utf8(g.out, cell.other);
        if (columns == 0) columns = 1;
    } else {
        append_utf8(g.out, cell.other != 0 ? U' ' : glyph_of(cell.ch));
    }
    c += columns - 1;
    if (c >= g.cols) {
        g.term_row = 0;  // the cursor stays on the last column: not worth guessing
        g.term_col = 0;
    } else {
        g.term_col = c + 1;
    }
}

// The lines the view moved up since it was drawn, when the terminal still
// shows them: then line feeds on its last row move them there, and what
// leaves the top goes into the terminal's scrollback as it would for any
// program.
int view_shift(const ViewLine* lines, int rows)
{
    if (!g.view_on_terminal || g.rows > VIEW_MAX_ROWS) return 0;
    if (g.shown_line[1].number == lines[1].number && g.shown_line[1].segment == lines[1].segment)
        return 0;
    for (int k = 1; k < rows; ++k) {
        bool same = true;
        for (int t = 1; t + k <= rows && same; ++t) {
            same = g.shown_known[t + k] && g.shown_line[t + k].number == lines[t].number &&
                   g.shown_line[t + k].segment == lines[t].segment;
        }
        if (same) return k;
    }
    return 0;
}

void view_scroll(int k, int rows)
{
    emit_cursor_move(rows, 1);
    put("\x1b[0m");
    g.emitted_attr = -1;
    for (int i = 0; i < k; ++i) put("\r\n");
    for (int t = 1; t <= rows; ++t) {
        if (t + k <= rows) {
            for (int c = 1; c <= SCREEN_COLUMNS; ++c) g.shown[t][c] = g.shown[t + k][c];
            g.shown_line[t] = g.shown_line[t + k];
            g.shown_known[t] = g.shown_known[t + k];
        } else {
            g.shown_known[t] = false;
        }
    }
    g.term_row = rows;
    g.term_col = 1;
}

// Draws the fitted view: everything when the terminal's cells are not known,
// otherwise the cells that changed; notes where the cursor goes.
void view_render()
{
    const int rows = g.rows < VIEW_MAX_ROWS ? g.rows : VIEW_MAX_ROWS;
    const int width = view_width();
    static ViewLine lines[VIEW_MAX_ROWS + 1];
    static int shadow_rows[VIEW_MAX_ROWS + 1];
    int r = first_view_row(rows);
    int segment = 0;
    g.view_row = rows;
    g.view_col = 1;
    for (int t = 1; t <= rows; ++t) {
        if (r == g.row && segment == (g.col - 1) / width) {
            g.view_row = t;
            g.view_col = (g.col - 1) % width + 1;
        }
        lines[t] = ViewLine{line_number(r), segment};
        shadow_rows[t] = r;
        if (r > SCREEN_ROWS || ++segment >= view_height(r)) {
            ++r;
            segment = 0;
        }
    }
    if (!g.view_on_terminal) {
        put("\x1b[0m\x1b[r\x1b[2J");
        g.emitted_attr = -1;
        g.term_row = 1;
        g.term_col = 1;
        for (int t = 1; t <= rows; ++t) g.shown_known[t] = false;
    } else if (int k = view_shift(lines, rows); k > 0) {
        view_scroll(k, rows);
    }
    for (int t = 1; t <= rows; ++t) {
        const int from = lines[t].segment * width;
        for (int c = 1; c <= width; ++c) view_put(t, c, view_cell(shadow_rows[t], from, c));
        g.shown_known[t] = true;
        g.shown_line[t] = lines[t];
    }
    g.view_on_terminal = true;
}

int wanted_decscusr()
{
    CursorShape s = g.shape;
    if ((s.start_line & ~CURSOR_HIDDEN_BIT) == START_SHAPE.start_line &&
        s.end_line == START_SHAPE.end_line) {
        return g.user_shape;
    }
    return (s.end_line - (s.start_line & ~CURSOR_HIDDEN_BIT) >= 2) ? DECSCUSR_BLINKING_BLOCK
                                                                   : DECSCUSR_BLINKING_UNDERLINE;
}

void emit_cursor_shape(bool force)
{
    bool hidden = (g.shape.start_line & CURSOR_HIDDEN_BIT) != 0;
    if (force || hidden != g.emitted_hidden) {
        put(hidden ? "\x1b[?25l" : "\x1b[?25h");
        g.emitted_hidden = hidden;
    }
    int shape = wanted_decscusr();
    if (force || shape != g.emitted_shape) {
        put(cursor_shape_sequence(shape));
        g.emitted_shape = shape;
    }
}

// The whole screen again from the shadow, with the modes a resize or a stop
// may have reset.
void redraw_screen()
{
    put("\x1b[0m\x1b[?7l");
    g.emitted_attr = -1;
    if (g.fitted) {
        g.view_on_terminal = false;
        view_render();
        emit_cursor_shape(true);
        return;
    }
    emit_region();
    for (int r = 1; r <= SCREEN_ROWS && r <= g.rows; ++r) {
        emit_row(r);
        if (g.cols > SCREEN_COLUMNS) {
            put("\x1b[0m\x1b[K");
            g.emitted_attr = -1;
        }
    }
    if (g.rows > SCREEN_ROWS) {
        emit_cursor_move(SCREEN_ROWS + 1, 1);
        put("\x1b[0m\x1b[J");
        g.emitted_attr = -1;
    }
    emit_cursor_shape(true);
}

void read_terminal_size()
{
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        g.rows = ws.ws_row;
        g.cols = ws.ws_col;
        g.pixel_width = ws.ws_xpixel;
        g.pixel_height = ws.ws_ypixel;
    } else {
        g.rows = SCREEN_ROWS;
        g.cols = SCREEN_COLUMNS;
        g.pixel_width = 0;
        g.pixel_height = 0;
    }
    bool fitted = g.rows < MIN_TERMINAL_ROWS || g.cols < SCREEN_COLUMNS;
    if (fitted && !g.fitted) g.view_on_terminal = false;
    g.fitted = fitted;
}

// ---- the window --------------------------------------------------------------

void scroll_window()
{
    ++g.scrolls;
    for (int r = g.top; r < g.bottom; ++r) {
        for (int c = 1; c <= SCREEN_COLUMNS; ++c) g.cells[r][c] = g.cells[r + 1][c];
    }
    blank_row(g.bottom);
    if (!g.terminal_output || g.fitted) return;
    if (g.bottom <= g.rows) {
        // A line feed on the bottom margin scrolls the region; the new row is
        // then painted in the window's colours (no background colour erase).
        if (g.term_row != g.bottom) emit_cursor_move(g.bottom, 1);
        put("\r\n");
        g.term_row = g.bottom;
        g.term_col = 1;
        emit_row(g.bottom);
    } else {
        // The terminal is too short for the window: its region was cut, so the
        // rows it has are drawn again instead.
        for (int r = g.top; r <= g.rows; ++r) emit_row(r);
    }
}

// The next row, at a line end or where a line goes on past column 80 (`wrap`).
void next_row(bool wrap = false)
{
    const int rows = g.fitted ? view_height(g.row) : 1;
    if (wrap) {
        g.line_rows += rows;
    } else {
        g.last_line_rows = g.fitted ? g.line_rows + rows : 1;
        g.line_rows = 0;
    }
    if (g.row == g.bottom) {
        scroll_window();
    } else if (g.row < SCREEN_ROWS) {
        ++g.row;
    }
    // A fitted view follows line by line, so that every line passes through
    // it on its way into the terminal's scrollback, as long listings do in
    // any terminal.
    if (g.fitted && g.picture_redraw == nullptr) view_render();
}

// Before a cell is written: the other half of a double-width character that
// it holds part of becomes a blank (the terminal blanks it too).
void release_wide_character(int r, int c)
{
    Cell& cell = g.cells[r][c];
    int other_half = 0;
    if (cell.other == WIDE_RIGHT_HALF)
        other_half = c - 1;
    else if (cell.other != 0 && terminal_columns(cell.other) == 2)
        other_half = c + 1;
    cell.other = 0;
    if (other_half < 1 || other_half > SCREEN_COLUMNS) return;
    g.cells[r][other_half].ch = ' ';
    g.cells[r][other_half].other = 0;
    emit_cell(r, other_half);
}

// The cursor to the next cell, and on to the next row past column 80.
void advance_cursor();

void put_character(unsigned char c)
{
    release_wide_character(g.row, g.col);
    g.cells[g.row][g.col].ch = c;
    g.cells[g.row][g.col].attr = static_cast<unsigned char>(g.attr);
    emit_cell(g.row, g.col);
    advance_cursor();
}

// A character code page 437 lacks; a wide one that would start in the last
// column starts the next row instead, as on a terminal.
void put_other_character(char32_t cp)
{
    const bool wide = terminal_columns(cp) == 2;
    if (wide && g.col == SCREEN_COLUMNS) put_character(' ');
    release_wide_character(g.row, g.col);
    if (wide) release_wide_character(g.row, g.col + 1);
    Cell& cell = g.cells[g.row][g.col];
    cell.ch = '?';
    cell.other = cp;
    cell.attr = static_cast<unsigned char>(g.attr);
    if (wide) {
        Cell& right = g.cells[g.row][g.col + 1];
        right.ch = ' ';
        right.other = WIDE_RIGHT_HALF;
        right.attr = cell.attr;
    }
    emit_cell(g.row, g.col);
    advance_cursor();
    if (wide) advance_cursor();
}

void advance_cursor()
{
    if (g.col < SCREEN_COLUMNS) {
        ++g.col;
    } else {
        // As in the DOS window: past column 80 the cursor goes on at the start
        // of the next row at once, and the window scrolls on its last row.
        g.col = 1;
        next_row(true);
    }
}

void write_terminal(std::string_view text)
{
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\n':
            g.col = 1;
            next_row();
            break;
        case '\r': g.col = 1; break;
        case '\a': put("\a"); break;
        case '\b':
            if (g.col > 1) --g.col;
            break;
        case '\t':
            do put_character(' ');
            while ((g.col - 1) % TAB_WIDTH != 0 && g.col != 1);
            break;
        default: put_character(c); break;
        }
    }
}

void write_plain(std::string_view text)
{
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\n':
            g.out.push_back('\n');
            g.plain_column = 1;
            break;
        case '\r':
            g.out.push_back('\r');
            g.plain_column = 1;
            break;
        case '\a': g.out.push_back('\a'); break;
        case '\b':
            g.out.push_back('\b');
            if (g.plain_column > 1) --g.plain_column;
            break;
        case '\t':
            g.out.push_back('\t');
            ++g.plain_column;
            break;
        default:
            append_utf8(g.out, glyph_of(c));
            ++g.plain_column;
            break;
        }
    }
    if (g.out.size() >= FLUSH_THRESHOLD) write_pending();
}

// ---- raw mode and the restore string -------------------------------------------

bool in_foreground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// Async-signal-safe.
void enter_raw_mode()
{
    if (g_raw_wanted && in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &g_raw);
}

// Async-signal-safe: the prepared string, the cursor below the last line
// written, and the terminal settings as found.
void restore_terminal()
{
    if (g_terminal_output) {
        write_all(STDOUT_FILENO, g_restore, g_restore_length);
        char move[32];
        std::size_t n = 0;
        move[n++] = '\x1b';
        move[n++] = '[';
        n += format_number(move + n, g_restore_row);
        move[n++] = ';';
        move[n++] = '1';
        move[n++] = 'H';
        if (g_restore_past_line) {
            move[n++] = '\r';
            move[n++] = '\n';
        }
        write_all(STDOUT_FILENO, move, n);
    }
    if (g.have_saved) tcsetattr(STDIN_FILENO, TCSANOW, &g.saved);
}

void prepare_restore_string()
{
    std::string s = "\x1b[0m\x1b[r\x1b[?7h\x1b[?25h" + cursor_shape_sequence(g.user_shape);
    g_restore_length = s.size() < sizeof g_restore ? s.size() : sizeof g_restore;
    std::memcpy(g_restore, s.data(), g_restore_length);
}

// The shell's prompt goes to the start of the cursor's row, or to the row
// after it when the cursor is not at its start.
void note_cursor_for_restore()
{
    if (g.fitted) {
        g_restore_row = g.view_row;
        g_restore_past_line = g.view_col != 1 ? 1 : 0;
        return;
    }
    int r = g.row <= g.rows ? g.row : g.rows;
    g_restore_row = r;
    g_restore_past_line = g.col != 1 ? 1 : 0;
}

// ---- signals -------------------------------------------------------------------

void set_handler(int sig, void (*handler)(int), int flags)
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

void die_by_default_action(int sig)
{
    signal(sig, SIG_DFL);
    raise(sig);  // pending while the handler runs; delivered when it is unblocked
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void on_terminating_signal(int sig)
{
    int saved_errno = errno;
    g_raw_wanted = 0;
    restore_terminal();
    TerminatingSignalAction action = g_terminating_action;
    if (action) action(sig);
    errno = saved_errno;
    die_by_default_action(sig);
}

void on_stop_signal(int)
{
    int saved_errno = errno;
    restore_terminal();
    signal(SIGTSTP, SIG_DFL);
    kill(getpid(), SIGTSTP);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);  // the process stops here
    sigprocmask(SIG_BLOCK, &set, nullptr);
    set_handler(SIGTSTP, on_stop_signal, SA_RESTART);
    enter_raw_mode();
    g_continued = 1;
    errno = saved_errno;
}

void on_continue_signal(int)
{
    int saved_errno = errno;
    enter_raw_mode();
    g_continued = 1;
    errno = saved_errno;
}

void on_resize_signal(int) { g_resized = 1; }

unsigned long faulting_code_address(const siginfo_t* info, void* context)
{
    (void)context;
#if defined(__x86_64__)
    if (context)
        return static_cast<unsigned long>(
            static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (context)
        return static_cast<unsigned long>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#endif
    return reinterpret_cast<unsigned long>(info->si_addr);
}

void on_fatal_signal(int sig, siginfo_t* info, void* context)
{
    g_raw_wanted = 0;
    restore_terminal();
    if (g.fatal_action) {
        int fpe_code = sig == SIGFPE ? info->si_code : 0;
        g.fatal_action(sig, fpe_code, faulting_code_address(info, context));
    }
    die_by_default_action(sig);
}

void install_fatal_handlers()
{
    stack_t ss{};
    ss.ss_sp = g_alternate_stack;
    ss.ss_size = sizeof g_alternate_stack;
    sigaltstack(&ss, nullptr);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE}) {
        struct sigaction sa {};
        sa.sa_sigaction = on_fatal_signal;
        sigemptyset(&sa.sa_mask);
        // A second fault while reporting the first ends the program at once.
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        sigaction(sig, &sa, nullptr);
    }
}

// Every signal whose default action ends the process, except the fatal ones
// (caught above), SIGKILL and SIGSTOP (which cannot be caught) and SIGPIPE
// (ignored: a failed write is a result). SIGABRT and SIGILL too: a failed check
// of the library must not leave the terminal raw.
void install_terminating_handlers()
{
    static constexpr int SIGNALS[] = {
        SIGHUP,    SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM,
        SIGTERM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
    };
    for (int sig : SIGNALS) {
        struct sigaction current {};
        // A signal ignored by whoever started the program stays ignored (nohup).
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        set_handler(sig, on_terminating_signal, 0);
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) set_handler(sig, on_terminating_signal, 0);
}

// Standard input, output and error stay taken: a closed one is held on
// /dev/null, read-only for the output so that writing to it still fails.
void hold_standard_descriptors()
{
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        int flags = fd == STDERR_FILENO ? O_WRONLY : O_RDONLY;
        int held = open("/dev/null", flags | O_NOCTTY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

void install_terminal_handlers()
{
    // poll() is never restarted, so the key wait still wakes up for a redraw;
    // SA_RESTART keeps every other blocking call of the program from failing
    // with EINTR when the window is resized.
    set_handler(SIGTSTP, on_stop_signal, SA_RESTART);
    set_handler(SIGCONT, on_continue_signal, SA_RESTART);
    set_handler(SIGWINCH, on_resize_signal, SA_RESTART);
}

// A resize or a return from a stop: the terminal gets everything again.
void service_signals()
{
    bool redraw = false;
    if (g_continued) {
        g_continued = 0;
        redraw = true;
    }
    if (g_resized) {
        g_resized = 0;
        redraw = true;
    }
    if (redraw && g.terminal_output) {
        read_terminal_size();
        if (g.picture_redraw != nullptr)
            g.picture_redraw();
        else
            redraw_screen();
    }
}

// ---- reading bytes ---------------------------------------------------------------

// Waits until stdin is readable: 1 ready, 0 timed out, -1 interrupted.
int wait_for_input(int timeout_ms)
{
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    int r = poll(&pfd, 1, timeout_ms);
    if (r < 0) return errno == EINTR ? -1 : 1;  // other errors show up in read()
    return r > 0 ? 1 : 0;
}

// The wait of a key read: as wait_for_input, but a resize or a return from a
// stop that was not yet drawn ends it at once (-1), also one that came while
// the screen of the one before was being drawn. The two signals are held from
// the look at their flags until ppoll waits, so that none comes in between.
int wait_for_key_input(int timeout_ms)
{
    sigset_t screen_signals;
    sigset_t before;
    sigemptyset(&screen_signals);
    sigaddset(&screen_signals, SIGWINCH);
    sigaddset(&screen_signals, SIGCONT);
    sigprocmask(SIG_BLOCK, &screen_signals, &before);
    int result = -1;
    if (!g_resized && !g_continued) {
        pollfd pfd{STDIN_FILENO, POLLIN, 0};
        timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
        int r = ppoll(&pfd, 1, timeout_ms < 0 ? nullptr : &timeout, &before);
        if (r < 0)
            result = errno == EINTR ? -1 : 1;  // other errors show up in read()
        else
            result = r > 0 ? 1 : 0;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return result;
}

// Reads what is there into the key buffer; notes the end of input.
void read_input()
{
    char buf[READ_CHUNK];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) {
            g.in.append(buf, static_cast<std::size_t>(n));
            return;
        }
        if (n < 0 && errno == EINTR) {
            if (g.terminal_input) return;  // back to the wait, which looks at the signals
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // End of the script, or the terminal is gone (EIO after a hangup).
        g.input_ended = true;
        return;
    }
}

long milliseconds_now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Takes the answers to the start-up questions out of the bytes that came in
// meanwhile; everything else stays as typed-ahead keys, in order.
bool take_terminal_answers(const std::string& got)
{
    KeyDecoder decoder;
    std::string_view rest = got;
    bool attributes_seen = false;
    while (!rest.empty()) {
        DecodedKey d = decode_key(decoder, rest, false);
        if (d.status == DecodeStatus::NeedMore) break;
        std::string_view bytes = rest.substr(0, d.consumed);
        if (d.kind == SequenceKind::DeviceAttributes) {
            attributes_seen = true;
            g.device_attributes = std::string(bytes.substr(2, bytes.size() - 3));
        } else if (d.kind == SequenceKind::ControlString && bytes.size() > 2 && bytes[1] == 'P') {
            // ESC P 1 $ r Ps SP q ESC \ : the user's cursor shape.
            std::size_t r = bytes.find("$r");
            std::size_t q = bytes.find(" q");
            if (r != std::string_view::npos && q != std::string_view::npos && q > r + 2) {
                int ps = 0;
                bool digits = true;
                for (char c : bytes.substr(r + 2, q - r - 2)) {
                    if (c < '0' || c > '9')
                        digits = false;
                    else
                        ps = ps * 10 + (c - '0');
                }
                if (digits && ps <= 6) g.user_shape = ps;
            }
            g.awaiting_shape_answer = false;
        } else {
            g.in.append(bytes);
        }
        rest.remove_prefix(d.consumed);
    }
    g.in.append(rest);
    return attributes_seen;
}

void ask_terminal()
{
    // The Linux console knows no DECRQSS (it would show its text); it answers DA1.
    g.awaiting_shape_answer = !g.linux_console;
    std::string query = g.linux_console ? "\x1b[c" : "\x1bP$q q\x1b\\\x1b[c";
    if (!write_all(STDOUT_FILENO, query.data(), query.size())) return;
    std::string got;
    long deadline = milliseconds_now() + REPLY_TIMEOUT_MS;
    for (;;) {
        long left = deadline - milliseconds_now();
        if (left <= 0) break;
        if (wait_for_input(static_cast<int>(left)) != 1) continue;
        char buf[READ_CHUNK];
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        got.append(buf, static_cast<std::size_t>(n));
        std::size_t da = got.find("\x1b[?");
        if (da != std::string::npos && got.find('c', da) != std::string::npos) break;
    }
    bool answered = take_terminal_answers(got);
    g.awaiting_attributes = !answered;
    if (answered) g.awaiting_shape_answer = false;  // the shape answer comes before it or never
}

// The answers to the start-up questions that came too late are not keys.
bool late_terminal_answer(const DecodedKey& d)
{
    if (d.kind == SequenceKind::DeviceAttributes && g.awaiting_attributes) {
        g.awaiting_attributes = false;
        g.awaiting_shape_answer = false;
        return true;
    }
    if (d.kind == SequenceKind::ControlString && g.awaiting_shape_answer) {
        g.awaiting_shape_answer = false;
        return true;
    }
    return false;
}

// The note for a terminal smaller than the DOS screen: its size and how the
// screen is fitted into it.
std::string small_terminal_note()
{
    std::string note = "The terminal is smaller than 80 x 24 (it has " + std::to_string(g.cols) +
                       " x " + std::to_string(g.rows) + "): ";
    const bool short_rows = g.rows < MIN_TERMINAL_ROWS;
    const bool narrow = g.cols < SCREEN_COLUMNS;
    if (short_rows) note += "the screen scrolls to keep the cursor's line in sight";
    if (short_rows && narrow) note += ", and ";
    if (narrow) note += "lines wider than the terminal go on in the next row";
    return note + ".\r\nPress any key to go on.\r\n";
}

// Waits for the key that goes on past the note (or a few seconds) and takes
// it, whole; the keys typed before or after it stay for the first question,
// and a late answer of the terminal is no key.
void take_key_past_note()
{
    while (wait_for_input(0) == 1 && !g.input_ended) read_input();
    const std::size_t before = g.in.size();
    KeyDecoder decoder;
    long deadline = milliseconds_now() + SMALL_NOTE_WAIT_MS;
    bool no_more = false;
    while (!g.input_ended) {
        if (g.in.size() > before) {
            DecodedKey d = decode_key(decoder, std::string_view(g.in).substr(before), no_more);
            if (d.status != DecodeStatus::NeedMore) {
                g.in.erase(before, d.consumed);
                if (d.status == DecodeStatus::Key && !late_terminal_answer(d)) return;
                no_more = false;
                continue;
            }
        }
        // The rest of a sequence comes within the Esc timeout.
        long left = g.in.size() > before ? ESC_TIMEOUT_MS : deadline - milliseconds_now();
        if (left <= 0) return;
        int r = wait_for_input(static_cast<int>(left));
        if (r == 1)
            read_input();
        else if (r == 0 && g.in.size() > before)
            no_more = true;
    }
}

// A terminal smaller than the DOS screen still works; the user is told once,
// and the note stays until a key or a few seconds have passed.
void note_small_terminal()
{
    if (g.rows >= MIN_TERMINAL_ROWS && g.cols >= SCREEN_COLUMNS) return;
    std::string note = small_terminal_note();
    write_all(STDOUT_FILENO, note.data(), note.size());
    if (g.terminal_input) take_key_past_note();
}

}  // namespace

// ---- start and end -----------------------------------------------------------------

void console_start()
{
    if (g.started) return;
    g.started = true;
    g.out.reserve(FLUSH_THRESHOLD + 256);
    g.in.reserve(2 * READ_CHUNK);
    hold_standard_descriptors();
    signal(SIGPIPE, SIG_IGN);
    install_fatal_handlers();
    install_terminating_handlers();

    const char* term = std::getenv("TERM");
    const char* no_color = std::getenv("NO_COLOR");
    bool dumb = term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
    g.terminal_output = isatty(STDOUT_FILENO) && !dumb;
    g.terminal_input = isatty(STDIN_FILENO) != 0;
    g.colour = g.terminal_output && (no_color == nullptr || *no_color == '\0');
    g.linux_console = term != nullptr && std::strncmp(term, "linux", 5) == 0;
    g.decoder.scripted = !g.terminal_input;
    // LF is Enter wherever nothing draws the line: a dumb terminal or an
    // editor's shell buffer sends it for Enter.
    if (!g.terminal_output) g.decoder.scripted = true;
    g_terminal_output = g.terminal_output ? 1 : 0;

    if (g.terminal_input && tcgetattr(STDIN_FILENO, &g.saved) == 0) {
        g.have_saved = true;
        g_raw = g.saved;
        cfmakeraw(&g_raw);
        g_raw.c_oflag |= OPOST | ONLCR;  // a line end stays one "\n" for everything written
        g_raw.c_cc[VMIN] = 1;
        g_raw.c_cc[VTIME] = 0;
        g_raw_wanted = 1;
        enter_raw_mode();
    }

    if (g.terminal_output) {
        read_terminal_size();
        if (g.terminal_input) ask_terminal();
        prepare_restore_string();
        g.emitted_shape = g.user_shape;
        note_small_terminal();
        put("\x1b[?7l\x1b[?2004l");
        emit_region();
        g.row = 1;
        g.col = 1;
    }
    if (g.terminal_output || g.have_saved) install_terminal_handlers();
    note_cursor_for_restore();
}

void console_restore()
{
    if (!g.started) return;
    con_flush();
    note_cursor_for_restore();
    g_raw_wanted = 0;
    restore_terminal();
    // Whatever is written after this starts from what the terminal shows now.
    g.emitted_attr = -1;
    g.emitted_shape = g.user_shape;
    g.emitted_hidden = false;
    g.term_row = 0;
    g.term_col = 0;
}

bool console_terminal_output() { return g.terminal_output; }

void con_set_terminating_signal_action(TerminatingSignalAction action)
{
    g_terminating_action = action;
}
void con_set_output_failure_action(OutputFailureAction action) { g.output_failure_action = action; }
bool con_output_failed() { return g.output_failed; }

void con_write_error_text(std::string_view cp437)
{
    std::string utf8 = cp437_to_utf8(cp437);
    write_all(STDERR_FILENO, utf8.data(), utf8.size());
}
bool console_scripted_input() { return !g.terminal_input; }
bool console_colour_enabled() { return g.colour; }

// ---- output ------------------------------------------------------------------------

void con_write(std::string_view cp437)
{
    if (g.terminal_output)
        write_terminal(cp437);
    else
        write_plain(cp437);
}

void con_write_utf8(std::string_view text)
{
    char32_t cp;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = text_character_at(text, i, cp);
        int byte = length == 1 ? static_cast<unsigned char>(text[i]) : unicode_to_cp437(cp);
        i += length;
        if (byte >= 0) {
            const char c = static_cast<char>(byte);
            con_write(std::string_view(&c, 1));
        } else if (g.terminal_output) {
            put_other_character(cp);
        } else {
            append_utf8(g.out, cp);
            g.plain_column += terminal_columns(cp) == 2 ? 2 : 1;
        }
    }
    if (!g.terminal_output && g.out.size() >= FLUSH_THRESHOLD) write_pending();
}

void con_line_end()
{
    if (g.terminal_output) {
        g.col = 1;
        next_row();
    } else {
        g.out.push_back('\n');
        g.plain_column = 1;
    }
}

void con_bell() { g.out.push_back('\a'); }

void con_set_text_colour(int colour, bool blink)
{
    g.attr = (g.attr & 0x70) | (colour & 0x0F) | (blink ? BLINK_BIT : 0);
}

void con_set_background(int colour) { g.attr = (g.attr & 0x8F) | ((colour & 0x07) << 4); }

void con_clear_screen()
{
    for (int r = 1; r <= SCREEN_ROWS; ++r) blank_row(r);
    g.row = 1;
    g.col = 1;
    if (!g.terminal_output || g.fitted) return;
    put(sgr(g.attr));
    g.emitted_attr = g.attr;
    put("\x1b[H\x1b[2J");
    g.term_row = 1;
    g.term_col = 1;
    for (int r = 1; r <= SCREEN_ROWS; ++r) emit_row(r);
}

void con_set_window(int top_row, int bottom_row)
{
    if (top_row < 1) top_row = 1;
    if (bottom_row > SCREEN_ROWS) bottom_row = SCREEN_ROWS;
    if (top_row >= bottom_row) return;
    g.top = top_row;
    g.bottom = bottom_row;
    g.row = top_row;
    g.col = 1;
    if (g.terminal_output) emit_region();
}

void con_clear_window()
{
    for (int r = g.top; r <= g.bottom; ++r) blank_row(r);
    g.row = g.top;
    g.col = 1;
    if (!g.terminal_output) return;
    for (int r = g.top; r <= g.bottom; ++r) emit_row(r);
}

int con_column() { return g.terminal_output ? g.col : g.plain_column; }

void con_goto_column(int column)
{
    if (!g.terminal_output) return;
    if (column < 1) column = 1;
    if (column > SCREEN_COLUMNS) column = SCREEN_COLUMNS;
    g.col = column;
}

void con_flush()
{
    service_signals();
    if (g.terminal_output && g.fitted) {
        // While a picture is shown, the text screen waits for its return.
        if (g.picture_redraw == nullptr) {
            view_render();
            if (g.term_row != g.view_row || g.term_col != g.view_col)
                emit_cursor_move(g.view_row, g.view_col);
        }
    } else if (g.terminal_output && (g.term_row != g.row || g.term_col != g.col)) {
        emit_cursor_move(g.row, g.col);
    }
    write_pending();
    note_cursor_for_restore();
}

ConsoleMark con_mark() { return {g.row, g.col, g.scrolls}; }

void con_erase_since(const ConsoleMark& mark)
{
    if (!g.terminal_output) return;
    long row = mark.row - (g.scrolls - mark.scrolls);
    int column = mark.column;
    if (row < g.top) {
        row = g.top;
        column = 1;
    }
    for (int r = static_cast<int>(row); r <= g.row; ++r) {
        for (int c = r == row ? column : 1; c <= SCREEN_COLUMNS; ++c) {
            g.cells[r][c].ch = ' ';
            g.cells[r][c].attr = static_cast<unsigned char>(g.attr);
            g.cells[r][c].other = 0;
            emit_cell(r, c);
        }
    }
    g.row = static_cast<int>(row);
    g.col = column;
}

void con_write_raw(std::string_view bytes)
{
    if (!g.terminal_output) return;
    put(bytes);
    g.term_row = 0;
    g.term_col = 0;
    g.emitted_attr = -1;
    g.view_on_terminal = false;
}

void con_redraw()
{
    if (g.terminal_output) redraw_screen();
}

void con_set_picture_redraw(ConsoleAction action) { g.picture_redraw = action; }

int con_page_rows()
{
    if (!g.terminal_output || !g.fitted) return 0;
    return g.rows > 1 ? g.rows - 1 : 1;
}

int con_last_line_rows() { return g.terminal_output ? g.last_line_rows : 1; }

void con_terminal_pixels(int& width, int& height)
{
    width = g.terminal_output ? g.pixel_width : 0;
    height = g.terminal_output ? g.pixel_height : 0;
}

std::string_view con_device_attributes() { return g.device_attributes; }

// ---- cursor shape --------------------------------------------------------------------

CursorShape con_get_cursor_shape() { return g.shape; }

void con_set_cursor_shape(CursorShape shape)
{
    g.shape = shape;
    if (g.terminal_output) emit_cursor_shape(false);
}

// ---- keys --------------------------------------------------------------------------

namespace {

[[noreturn]] void input_ended()
{
    if (g.end_of_input_action) g.end_of_input_action();
    console_restore();
    std::_Exit(EXIT_STATUS_INPUT_ENDED);
}

}  // namespace

Key con_read_key()
{
    con_flush();
    bool timed_out = false;
    for (;;) {
        DecodedKey d = decode_key(g.decoder, g.in, timed_out || g.input_ended);
        if (d.status != DecodeStatus::NeedMore) {
            g.in.erase(0, d.consumed);
            timed_out = false;
            if (d.status == DecodeStatus::Skipped || late_terminal_answer(d)) continue;
            return d.key;
        }
        if (g.input_ended) input_ended();
        // A script decides by its content alone; a terminal by the Esc timeout.
        int timeout = (g.in.empty() || !g.terminal_input) ? -1 : ESC_TIMEOUT_MS;
        int r = wait_for_key_input(timeout);
        if (r < 0) {
            con_flush();  // a resize or a return from a stop: redraw
            continue;
        }
        if (r == 0) {
            timed_out = true;
            continue;
        }
        read_input();
    }
}

bool con_key_waiting()
{
    if (!g.in.empty()) return true;
    if (g.input_ended) return false;
    if (wait_for_input(0) == 1) read_input();
    return !g.in.empty();
}

bool con_take_interrupt()
{
    constexpr char CTRL_C = 3;
    if (!g.terminal_input || g.input_ended) return false;
    if (wait_for_input(0) == 1) read_input();
    std::size_t at = g.in.find(CTRL_C);
    if (at == std::string::npos) return false;
    g.in.erase(at, 1);
    return true;
}

void con_flush_type_ahead()
{
    if (!g.terminal_input) return;  // a script's bytes are its answers
    tcflush(STDIN_FILENO, TCIFLUSH);
    g.in.clear();
    g.decoder.after_cr = false;
}

void con_set_end_of_input_action(ConsoleAction action) { g.end_of_input_action = action; }

void con_set_fatal_signal_action(FatalSignalAction action) { g.fatal_action = action; }

void con_terminal_size(int& rows, int& columns)
{
    if (g.terminal_output) {
        rows = g.rows;
        columns = g.cols;
    } else {
        rows = SCREEN_ROWS;
        columns = SCREEN_COLUMNS;
    }
}
