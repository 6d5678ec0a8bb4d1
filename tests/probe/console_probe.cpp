// A small program that drives the console layer on its own, for the screen
// tests: each argument is one command, run in order.
//
//   clear  clearwindow  line  bell  flush  flush-ahead  waiting  mode  size  segv
//   window=T,B  colour=F,B[,blink]  text=UTF-8  lines=N,PREFIX  column=N
//   shape=S,E  keys=N  sleep=MS  exit=N  mark  erase
//
// "mark" notes the cursor's place; "erase" takes back what was written since.
// "keys=N" reads N keys and writes each as [code,scan] on the current line,
// then a line end. At the end of the commands the terminal is restored and
// the status is 0. The end of input writes "INPUT ENDED" (status 2); a fatal
// signal writes "FATAL <signal>" (status 3).

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/cp437.h"

namespace {

ConsoleMark g_mark;

void write_utf8(std::string_view text) { con_write(utf8_to_cp437(text)); }

void write_line(const std::string& text)
{
    write_utf8(text);
    con_line_end();
}

void on_input_ended()
{
    write_line("INPUT ENDED");
    console_restore();
    _exit(2);
}

void on_fatal_signal(int signal_number, int, unsigned long)
{
    write_line("FATAL " + std::to_string(signal_number));
    console_restore();
    _exit(3);
}

// "a,b,c" into up to three numbers.
int numbers(std::string_view s, int* out, int max)
{
    int count = 0;
    while (!s.empty() && count < max) {
        std::size_t comma = s.find(',');
        out[count++] = std::atoi(std::string(s.substr(0, comma)).c_str());
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return count;
}

void run(std::string_view command)
{
    std::size_t eq = command.find('=');
    std::string_view name = command.substr(0, eq);
    std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : command.substr(eq + 1);
    int n[3] = {0, 0, 0};
    if (name == "clear")
        con_clear_screen();
    else if (name == "clearwindow")
        con_clear_window();
    else if (name == "line")
        con_line_end();
    else if (name == "bell")
        con_bell();
    else if (name == "flush")
        con_flush();
    else if (name == "flush-ahead")
        con_flush_type_ahead();
    else if (name == "text")
        write_utf8(value);
    else if (name == "mark")
        g_mark = con_mark();
    else if (name == "erase")
        con_erase_since(g_mark);
    else if (name == "window") {
        numbers(value, n, 2);
        con_set_window(n[0], n[1]);
    } else if (name == "colour") {
        int count = numbers(value, n, 3);
        con_set_text_colour(n[0], count > 2 && n[2] != 0);
        con_set_background(n[1]);
    } else if (name == "column") {
        numbers(value, n, 1);
        con_goto_column(n[0]);
    } else if (name == "shape") {
        numbers(value, n, 2);
        con_set_cursor_shape({n[0], n[1]});
    } else if (name == "lines") {
        std::size_t comma = value.find(',');
        int count = std::atoi(std::string(value.substr(0, comma)).c_str());
        std::string prefix =
            comma == std::string_view::npos ? "" : std::string(value.substr(comma + 1));
        for (int i = 1; i <= count; ++i) write_line(prefix + std::to_string(i));
    } else if (name == "keys") {
        numbers(value, n, 1);
        for (int i = 0; i < n[0]; ++i) {
            Key k = con_read_key();
            write_utf8("[" + std::to_string(k.code) + "," + std::to_string(k.scan) + "]");
        }
        con_line_end();
    } else if (name == "waiting") {
        write_line(std::string("WAITING ") + (con_key_waiting() ? "1" : "0"));
    } else if (name == "mode") {
        write_line("MODE terminal=" + std::to_string(console_terminal_output()) +
                   " scripted=" + std::to_string(console_scripted_input()) +
                   " colour=" + std::to_string(console_colour_enabled()));
    } else if (name == "size") {
        int rows = 0, columns = 0;
        con_terminal_size(rows, columns);
        write_line("SIZE " + std::to_string(rows) + "x" + std::to_string(columns));
    } else if (name == "sleep") {
        numbers(value, n, 1);
        con_flush();
        timespec ts{n[0] / 1000, (n[0] % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
    } else if (name == "segv") {
        // A real fault: a page that may not be read.
        con_flush();
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        volatile const int* forbidden = static_cast<const int*>(page);
        write_line("READ " + std::to_string(*forbidden));
    } else if (name == "exit") {
        numbers(value, n, 1);
        console_restore();
        _exit(n[0]);
    } else {
        write_line("UNKNOWN COMMAND " + std::string(command));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    console_start();
    con_set_end_of_input_action(on_input_ended);
    con_set_fatal_signal_action(on_fatal_signal);
    for (int i = 1; i < argc; ++i) run(argv[i]);
    console_restore();
    return 0;
}
