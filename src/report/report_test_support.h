#pragma once
// Helpers of the report tests: a scratch directory, a report opened on a file
// in it, and a child process whose screen output (plain output) and keys
// (scripted input) are files, for the screen, the page pause and the ends of
// the program.

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "report/report_writer.h"
#include "support/exit_actions.h"

namespace report_test {

struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        char pattern[] = "/tmp/kv_report_XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made != nullptr ? made : "";
    }
    ~ScratchDir()
    {
        if (!path.empty()) {
            std::string command = "rm -rf '" + path + "'";
            (void)!std::system(command.c_str());
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

inline std::string slurp(const std::string& path)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return "<missing>";
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

inline void spit(const std::string& path, const std::string& text)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    (void)!write(fd, text.data(), text.size());
    close(fd);
}

// LF-separated lines; a last line without LF is kept.
inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A report to a file destination.
inline void prepare_file_report(ReportOutput& out, const std::string& path, int margin = 0,
                                bool formfeed = false)
{
    out.destination_name = path;
    out.to_file = true;
    out.left_margin = margin;
    out.formfeed = formfeed;
    out.columns_per_row = DEFAULT_COLUMNS_PER_ROW;
    out.date_time_text = "Fri-13-October-1995 12:34:56";
    out.input_file_name = "data.dat";
}

struct ChildResult {
    int status = -1;     // exit status, or 128 + signal
    std::string screen;  // what the child wrote to standard output
};

inline void flush_console_at_end() { con_flush(); }

// Runs body in a child process with the keys as scripted input and plain
// output into a file; the child ends through end_program.
inline ChildResult run_in_child(const std::function<void()>& body, const std::string& keys = "")
{
    ScratchDir dir;
    std::string in_path = dir.file("keys");
    std::string out_path = dir.file("screen");
    spit(in_path, keys);
    std::fflush(nullptr);
    ChildResult result;
    pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        close(in);
        close(out);
        install_exit_action(flush_console_at_end);
        console_start();
        body();
        end_program(EXIT_STATUS_OK);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.screen = slurp(out_path);
    return result;
}

}  // namespace report_test
