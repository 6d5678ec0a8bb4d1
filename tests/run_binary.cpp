#include "run_binary.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifndef KOVRAMEL_BINARY
#error "KOVRAMEL_BINARY must name the program under test"
#endif

namespace {

double now_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

}  // namespace

RunResult run_kovramel(const RunOptions& options)
{
    RunResult result;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;

    std::vector<std::string> argv_text;
    if (!options.prlimit_as.empty()) {
        argv_text.push_back("prlimit");
        argv_text.push_back("--as=" + options.prlimit_as);
        argv_text.push_back("--");
    }
    argv_text.push_back(KOVRAMEL_BINARY);
    for (const auto& a : options.args) argv_text.push_back(a);

    pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(in_pipe[0]); close(in_pipe[1]);
        close(out_pipe[0]); close(out_pipe[1]);
        close(err_pipe[0]); close(err_pipe[1]);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        for (const auto& name : options.unset_env) unsetenv(name.c_str());
        for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (auto& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    signal(SIGPIPE, SIG_IGN);
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);

    std::size_t written = 0;
    int in_fd = in_pipe[1];
    if (options.input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    bool out_open = true, err_open = true;
    double deadline = now_seconds() + options.timeout_seconds;
    char buf[65536];
    while (out_open || err_open) {
        pollfd fds[3];
        int n = 0;
        int out_index = -1, err_index = -1, in_index = -1;
        if (out_open) { fds[n] = {out_pipe[0], POLLIN, 0}; out_index = n++; }
        if (err_open) { fds[n] = {err_pipe[0], POLLIN, 0}; err_index = n++; }
        if (in_fd >= 0) { fds[n] = {in_fd, POLLOUT, 0}; in_index = n++; }
        double left = deadline - now_seconds();
        if (left <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        int r = poll(fds, n, static_cast<int>(left * 1000) + 1);
        if (r < 0 && errno == EINTR) continue;
        if (out_index >= 0 && (fds[out_index].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t got = read(out_pipe[0], buf, sizeof buf);
            if (got > 0) result.out.append(buf, got); else out_open = false;
        }
        if (err_index >= 0 && (fds[err_index].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t got = read(err_pipe[0], buf, sizeof buf);
            if (got > 0) result.err.append(buf, got); else err_open = false;
        }
        if (in_index >= 0 && (fds[in_index].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t put = write(in_fd, options.input.data() + written, options.input.size() - written);
            if (put > 0) written += put;
            if (put < 0 && errno != EAGAIN) written = options.input.size();
            if (written >= options.input.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus)) result.status = 128 + WTERMSIG(wstatus);
    return result;
}

TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kovramel-test-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) != nullptr) path = text.data();
}

TempDir::~TempDir()
{
    // Only ever our own directory: it was made by mkdtemp with our prefix.
    if (!path.empty() && path.find("/kovramel-test-") != std::string::npos) {
        nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
}

void write_file(const std::string& path, const std::string& content)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
}

std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool file_exists_at(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> output_lines(const std::string& out)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : out) {
        if (c == '\a') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

int bell_count(const std::string& out)
{
    int n = 0;
    for (char c : out) n += (c == '\a');
    return n;
}

std::string fixture_path(const std::string& name)
{
    return std::string(KOVRAMEL_SOURCE_DIR) + "/tests/fixtures/" + name;
}
