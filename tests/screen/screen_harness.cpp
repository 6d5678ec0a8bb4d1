#include "screen_harness.h"

#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Monotonic time keeps the deadlines right when the system clock is set during a test.
long now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// A pty or pipe may take fewer bytes than offered, so this goes on from where the last write
// stopped. It reports no error: keys sent to a program that has ended are dropped.
void write_all(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // the program is gone
        }
    }
}

// The terminal's answers and the keys typed go back to the program, with the
// device attributes the test asked for.
void forward_terminal_output(Screen& s)
{
    char buf[4096];
    std::size_t n;
    // Loops until the model's output buffer is empty. With device_attributes "?63;1;2;4;6", the
    // reply "\x1b[?1;2c" leaves as "\x1b[?63;1;2;4;6c"; other bytes pass unchanged.
    while ((n = vterm_output_read(s.vt, buf, sizeof buf)) > 0) {
        std::string bytes(buf, n);
        const std::string model_attributes = "\x1b[?1;2c";
        const std::size_t at = bytes.find(model_attributes);
        if (!s.device_attributes.empty() && at != std::string::npos) {
            bytes.replace(at, model_attributes.size(), "\x1b[" + s.device_attributes + "c");
        }
        if (s.master >= 0) write_all(s.master, bytes.data(), bytes.size());
    }
}

// The pixel size follows from the cells: 25 rows and 80 columns of 10 x 20 pixel cells give 800
// wide and 500 high. A cell size of 0 gives 0, which tells the program no pixel size.
winsize window_size(const Screen& s, int rows, int columns)
{
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_xpixel = static_cast<unsigned short>(columns * s.cell_width);
    ws.ws_ypixel = static_cast<unsigned short>(rows * s.cell_height);
    return ws;
}

int on_bell(void* user)
{
    static_cast<Screen*>(user)->bells++;
    return 1;
}

// Copies the terminal modes the tests ask about into the Screen as the program's bytes are parsed.
// Returning 1 tells libvterm that the property was handled.
int on_termprop(VTermProp prop, VTermValue* val, void* user)
{
    Screen& s = *static_cast<Screen*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORSHAPE: s.cursor_shape = val->number; break;
    case VTERM_PROP_CURSORBLINK: s.cursor_blink = val->boolean != 0; break;
    case VTERM_PROP_CURSORVISIBLE: s.cursor_visible = val->boolean != 0; break;
    case VTERM_PROP_ALTSCREEN: s.alternate_screen = val->boolean != 0; break;
    default: break;
    }
    return 1;
}

int on_pushline(int, const VTermScreenCell*, void* user)
{
    static_cast<Screen*>(user)->lines_scrolled_out++;
    return 1;
}

// libvterm keeps the pointer to this table and the Screen passed with it, so both must stay in
// place as long as the model lives. The entries are positional; a null one is skipped.
const VTermScreenCallbacks CALLBACKS = {
    nullptr,      // damage
    nullptr,      // moverect
    nullptr,      // movecursor
    on_termprop,  // settermprop
    on_bell,      // bell
    nullptr,      // resize
    on_pushline,  // sb_pushline
    nullptr,      // sb_popline
};

// Never blocks: waitpid gives 0 while the shell runs. After the shell is reaped, `exited` stops
// further waits on its pid. A program ended by SIGTERM (15) makes the shell exit with 143, so that
// case comes through WIFEXITED; the second branch is for a signal that hits the shell itself.
void note_exit(Screen& s)
{
    if (s.exited || s.shell < 0) return;
    int st = 0;
    pid_t r = waitpid(s.shell, &st, WNOHANG);
    if (r != s.shell) return;
    s.exited = true;
    if (WIFEXITED(st))
        s.status = WEXITSTATUS(st);
    else if (WIFSIGNALED(st))
        s.status = 128 + WTERMSIG(st);
}

// Reads once, waiting at most `ms`; false when nothing more will come.
bool read_once(Screen& s, int ms)
{
    pollfd pfd{s.master, POLLIN, 0};
    int r = poll(&pfd, 1, ms);
    // A timeout (0) counts as true, since output may still come later.
    if (r <= 0) return r == 0;
    char buf[8192];
    ssize_t n = read(s.master, buf, sizeof buf);
    if (n > 0) {
        s.output.append(buf, static_cast<std::size_t>(n));
        vterm_input_write(s.vt, buf, static_cast<std::size_t>(n));
        if (s.terminal_answers) {
            forward_terminal_output(s);
        } else {
            // Throws the answers away instead of leaving them in the model, where the next
            // forward_terminal_output, such as one for a typed key, would send them after all.
            char answer[1024];
            while (vterm_output_read(s.vt, answer, sizeof answer) > 0) {
            }
        }
        return true;
    }
    if (n < 0 && errno == EINTR) return true;
    return false;  // EIO: no program holds the terminal any more
}

// Runs in the child of forkpty and leaves only through _exit. Its own failures have their own
// codes: 125 for the directory, 126 for fork or wait, 127 for a program that could not be
// executed.
[[noreturn]] void run_shell(const ScreenOptions& o, int pid_pipe)
{
    setenv("TERM", "xterm-256color", 1);
    // Names are removed first and o.env is applied last, so a test can still give the program a
    // variable such as COLUMNS.
    for (const char* name : {"NO_COLOR", "COLORTERM", "COLUMNS", "LINES"}) unsetenv(name);
    for (const std::string& name : o.unset_env) unsetenv(name.c_str());
    for (const auto& [name, value] : o.env) setenv(name.c_str(), value.c_str(), 1);
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(125);

    std::string program = o.program.empty() ? std::string(KOVRAMEL_BINARY) : o.program;
    pid_t p = fork();
    if (p == 0) {
        // The program runs as a shell's foreground job: its own process group,
        // which owns the terminal (a stop then really stops it).
        setpgid(0, 0);
        // The new process group is still in the background here, and tcsetpgrp from there raises
        // SIGTTOU, which would stop the process. The default action is put back because an ignored
        // signal stays ignored across execv.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        // Signals such as SIGQUIT would otherwise leave a core file behind.
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (p < 0) _exit(126);
    // Done in the parent as well as in the child, so the group exists whichever of the two runs
    // first, and before the pid is reported.
    setpgid(p, p);
    // The test process knows only the shell's pid from forkpty; the pipe gives it the pid it needs
    // for signals and for /proc.
    write_all(pid_pipe, reinterpret_cast<const char*>(&p), sizeof p);
    close(pid_pipe);
    for (;;) {
        int st = 0;
        pid_t r = waitpid(p, &st, WUNTRACED);
        if (r < 0) {
            if (errno == EINTR) continue;
            _exit(126);
        }
        // WUNTRACED also reports a stop. The shell just waits on, so a stopped program does not
        // count as ended.
        if (WIFSTOPPED(st)) continue;
        if (WIFEXITED(st)) _exit(WEXITSTATUS(st));
        if (WIFSIGNALED(st)) _exit(128 + WTERMSIG(st));
    }
}

}  // namespace

// The program is killed by its own pid, because killing the shell need not end it. waitpid then
// reaps the shell so no zombie is left. vterm_free also releases the screen layer that `vts`
// points to.
Screen::~Screen()
{
    if (shell > 0 && !exited) {
        if (program > 0) kill(program, SIGKILL);
        kill(shell, SIGKILL);
        int st = 0;
        waitpid(shell, &st, 0);
    }
    if (master >= 0) close(master);
    if (vt) vterm_free(vt);
}

// Expects a fresh Screen, since `vt` and `master` are overwritten. On failure, what was already
// made stays in `s` for the destructor to release.
bool screen_start(Screen& s, const ScreenOptions& o, std::string& error)
{
    s.rows = o.rows;
    s.columns = o.columns;
    s.terminal_answers = o.terminal_answers;
    s.device_attributes = o.device_attributes;
    s.cell_width = o.cell_width;
    s.cell_height = o.cell_height;
    s.vt = vterm_new(o.rows, o.columns);
    vterm_set_utf8(s.vt, 1);
    s.vts = vterm_obtain_screen(s.vt);
    vterm_screen_set_callbacks(s.vts, &CALLBACKS, &s);
    vterm_screen_enable_altscreen(s.vts, 1);
    // The screen layer must be reset before its first use; the callbacks are already set, so they
    // see the initial properties too.
    vterm_screen_reset(s.vts, 1);
    if (!o.user_cursor_shape.empty())
        vterm_input_write(s.vt, o.user_cursor_shape.data(), o.user_cursor_shape.size());

    std::string program_path = o.program.empty() ? std::string(KOVRAMEL_BINARY) : o.program;
    // Checked before the fork so that the reason can be told; a failing execv would show only as
    // exit status 127.
    if (access(program_path.c_str(), X_OK) != 0) {
        error = program_path + " cannot be run: " + std::strerror(errno);
        return false;
    }
    int pid_pipe[2];
    // Close-on-exec keeps the pipe out of the program under test.
    if (pipe2(pid_pipe, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    winsize ws = window_size(s, o.rows, o.columns);
    // The window size is given with the fork, so the program finds it set at its first look.
    pid_t pid = forkpty(&s.master, nullptr, nullptr, &ws);
    if (pid < 0) {
        error = std::string("forkpty: ") + std::strerror(errno);
        close(pid_pipe[0]);
        close(pid_pipe[1]);
        return false;
    }
    if (pid == 0) {
        close(pid_pipe[0]);
        run_shell(o, pid_pipe[1]);
    }
    s.shell = pid;
    // Without this close, the read below would never see end of file if the shell exited before
    // sending the pid, for example after a failed chdir; it would wait for ever.
    close(pid_pipe[1]);
    pid_t program = -1;
    ssize_t n;
    do n = read(pid_pipe[0], &program, sizeof program);
    while (n < 0 && errno == EINTR);
    close(pid_pipe[0]);
    if (n != sizeof program) {
        error = "the program could not be started";
        return false;
    }
    s.program = program;
    return true;
}

void screen_send(Screen& s, std::string_view bytes)
{
    write_all(s.master, bytes.data(), bytes.size());
}

void screen_send_key(Screen& s, VTermKey key, VTermModifier mod)
{
    // The model encodes the key by the modes the program has set, so cursor keys can give
    // different bytes in different modes.
    vterm_keyboard_key(s.vt, key, mod);
    forward_terminal_output(s);
}

void screen_type(Screen& s, std::string_view utf8)
{
    // Decodes the UTF-8 so that the terminal model sends each character as typed.
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        // The first byte tells the length and holds the top bits. For "é" (C3 A9) len is 2, cp
        // starts as 3, and (3 << 6) | 0x29 gives 0xE9. A sequence cut off by the end of the text
        // uses the bytes there are.
        std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        vterm_keyboard_unichar(s.vt, cp, VTERM_MOD_NONE);
        i += len;
    }
    forward_terminal_output(s);
}

// Reads at least once, even with `ms` 0, and goes on for the full time even if the program ends
// earlier.
void screen_pump(Screen& s, int ms)
{
    long deadline = now_ms() + ms;
    for (;;) {
        long left = deadline - now_ms();
        if (left < 0) left = 0;
        bool more = read_once(s, static_cast<int>(left));
        note_exit(s);
        if (!more) {
            // Nothing more to read: wait out the time without spinning.
            if (left > 0) {
                timespec ts{0, 10 * 1000000L};
                nanosleep(&ts, nullptr);
            }
        }
        if (now_ms() >= deadline) break;
    }
}

// A condition that already holds returns at once without reading anything. At the deadline it is
// tested once more, so output from the last pump still counts.
bool screen_wait_until(Screen& s, const std::function<bool()>& condition, int timeout_ms)
{
    long deadline = now_ms() + timeout_ms;
    while (!condition()) {
        if (now_ms() >= deadline) return condition();
        screen_pump(s, 20);
    }
    return true;
}

// A blank row gives "". Since trailing blanks go, a search for text ending in a space fails when
// that text is the last on its row.
std::string screen_row(const Screen& s, int row)
{
    std::string text;
    for (int c = 1; c <= s.columns; ++c) {
        char32_t ch = screen_cell(s, row, c).ch;
        if (ch == WIDE_CHARACTER_RIGHT_HALF) continue;  // read with its left half
        append_utf8(text, ch);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string screen_dump(const Screen& s)
{
    std::string all;
    for (int r = 1; r <= s.rows; ++r) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d|", r);
        all += number + screen_row(s, r) + "\n";
    }
    return all;
}

// Searches one row at a time, so text wrapped at the window's edge is not found. `row` and
// `column` keep their values when it returns false.
bool screen_find(const Screen& s, std::string_view utf8, int& row, int& column)
{
    for (int r = 1; r <= s.rows; ++r) {
        std::string text = screen_row(s, r);
        std::size_t at = text.find(utf8);
        if (at == std::string::npos) continue;
        int characters = 0;
        for (std::size_t i = 0; i < at; ++i) {
            // Counts characters by skipping UTF-8 continuation bytes. In "║ Enter", "Enter" is at
            // byte 4, after two characters, so its column is 3.
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++characters;
        }
        row = r;
        column = characters + 1;
        return true;
    }
    return false;
}

bool screen_has_text(const Screen& s, std::string_view utf8)
{
    int row = 0, column = 0;
    return screen_find(s, utf8, row, column);
}

bool screen_wait_for_text(Screen& s, std::string_view utf8, int timeout_ms)
{
    return screen_wait_until(
        s, [&] { return screen_has_text(s, utf8); }, timeout_ms);
}

ScreenCell screen_cell(const Screen& s, int row, int column)
{
    ScreenCell out;
    VTermScreenCell cell{};
    VTermPos pos{row - 1, column - 1};
    // A position outside the screen gives a blank cell in default colours.
    if (!vterm_screen_get_cell(s.vts, pos, &cell)) return out;
    out.ch = cell.chars[0] != 0 ? static_cast<char32_t>(cell.chars[0]) : U' ';
    auto colour = [](const VTermColor& c, bool is_default) {
        // Tested first, because libvterm marks a default colour with a flag beside its ordinary
        // type, so it could also pass as an indexed one.
        if (is_default) return -1;
        if (VTERM_COLOR_IS_INDEXED(&c)) return static_cast<int>(c.indexed.idx);
        return -2;  // a direct colour
    };
    out.fg = colour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    out.bg = colour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    out.bold = cell.attrs.bold != 0;
    out.blink = cell.attrs.blink != 0;
    out.reverse = cell.attrs.reverse != 0;
    return out;
}

void screen_cursor(const Screen& s, int& row, int& column)
{
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(s.vt), &pos);
    row = pos.row + 1;
    column = pos.col + 1;
}

bool screen_wait_exit(Screen& s, int timeout_ms)
{
    bool ended = screen_wait_until(
        s, [&] { return s.exited; }, timeout_ms);
    // Takes in output still waiting in the pty when the exit was noticed, such as a closing line.
    if (ended) screen_pump(s, 0);
    return ended;
}

bool screen_wait_stopped(Screen& s, bool stopped, int timeout_ms)
{
    auto is_stopped = [&] {
        std::ifstream stat("/proc/" + std::to_string(s.program) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The state letter follows the name in parentheses, as in "1234 (name) T". The name may
        // itself hold a ")", so the last one counts. If the process is gone, the line is empty and
        // it counts as not stopped.
        std::size_t paren = line.rfind(')');
        return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'T';
    };
    return screen_wait_until(
        s, [&] { return is_stopped() == stopped; }, timeout_ms);
}

termios screen_termios(const Screen& s)
{
    // On Linux the master side gives the settings of the terminal itself, so this works after the
    // program has ended too.
    termios t{};
    tcgetattr(s.master, &t);
    return t;
}

void screen_signal(Screen& s, int signal_number)
{
    // The guard matters: kill with pid -1 would signal every process the user may signal.
    if (s.program > 0) kill(s.program, signal_number);
}

void screen_resize(Screen& s, int rows, int columns)
{
    winsize ws = window_size(s, rows, columns);
    vterm_set_size(s.vt, rows, columns);
    s.rows = rows;
    s.columns = columns;
    // Setting the size makes the kernel send SIGWINCH to the foreground group, which is the
    // program's. The model already has the new size when the redraw is read.
    ioctl(s.master, TIOCSWINSZ, &ws);
}

void screen_feed(Screen& s, std::string_view bytes)
{
    vterm_input_write(s.vt, bytes.data(), bytes.size());
    char buf[1024];
    while (vterm_output_read(s.vt, buf, sizeof buf) > 0) {
        // Answers to a later program's questions are not the program's input.
    }
}

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

bool raw_mode(const termios& t)
{
    // With ICRNL off, Enter reaches the program as "\r", not "\n".
    return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (t.c_iflag & (IXON | ICRNL)) == 0 &&
           (t.c_oflag & OPOST) != 0;
}

void expect_terminal_restored(Screen& s, const std::string& program_first_row)
{
    termios t = screen_termios(s);
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_lflag & ISIG);
    EXPECT_TRUE(t.c_iflag & ICRNL);
    EXPECT_TRUE(t.c_iflag & IXON);
    EXPECT_TRUE(t.c_oflag & ONLCR);
    EXPECT_TRUE(s.cursor_visible);

    std::string shell;
    // Thirty line ends on 25 rows scroll at least 6 times, even from the top row. If a scroll
    // region were still set, the first row would stay.
    for (int i = 1; i <= 30; ++i) shell += "shell " + std::to_string(i) + "\r\n";
    int scrolled_before = s.lines_scrolled_out;
    screen_feed(s, shell);
    EXPECT_NE(screen_row(s, 1), program_first_row) << "the fixed rows are still fixed:\n"
                                                   << screen_dump(s);
    EXPECT_GT(s.lines_scrolled_out, scrolled_before);

    // From the top left, 100 characters fill 80 columns and put 20 on the next row; without
    // autowrap they would pile up in the last column. The check therefore needs an 80-column
    // screen.
    screen_feed(s, "\x1b[1;1H" + repeat('w', 100));
    EXPECT_EQ(screen_row(s, 1), repeat('w', 80));
    EXPECT_EQ(screen_row(s, 2).substr(0, 20), repeat('w', 20)) << "autowrap is still off";
    // The text was written without any colour sequence, so this cell shows the colours and
    // blinking the program left behind.
    ScreenCell cell = screen_cell(s, 1, 1);
    EXPECT_EQ(cell.fg, DEFAULT_COLOUR);
    EXPECT_EQ(cell.bg, DEFAULT_COLOUR);
    EXPECT_FALSE(cell.blink);
}
