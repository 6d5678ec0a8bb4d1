/*
 * Starts `lp` as a child process and feeds it bytes through a pipe, with time limits on writing
 * and closing. `spooler_open` finds the command, forks, and learns over a second pipe whether the
 * exec worked; it then fills the `SpoolerPipe` that the write and close calls work on. Writing
 * uses a non-blocking descriptor with `poll`; closing ends the input, waits, and kills the process
 * group if time runs out. An opened pipe must be closed even after a failed write, since that is
 * what reaps the child. The time limit is one variable shared by all pipes.
 */
#include "platform/spooler.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* SPOOLER_COMMAND = "lp";
constexpr const char* DEFAULT_SEARCH_PATH = "/usr/local/bin:/usr/bin:/bin";
constexpr int REAP_POLL_MS = 10;
constexpr int KILL_GRACE_MS = 200;

int g_time_limit_ms = SPOOLER_TIME_LIMIT_MS;

long long monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool is_executable_file(const std::string& path)
{
    // Directories can pass the `X_OK` test too, so the regular-file test is needed.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The command's path from PATH (an empty entry is the current directory).
std::string find_on_path(const char* command)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : DEFAULT_SEARCH_PATH;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = dirs.find(':', start);
        std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // With PATH `:/usr/bin` this tries `./lp`, then `/usr/bin/lp`.
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + command;
        if (is_executable_file(candidate)) return candidate;
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// A dead spooler would otherwise end the program with SIGPIPE; a failed write is a result.
void ignore_broken_pipes()
{
    struct sigaction current {};
    // Only the default action is replaced; a handler the program has installed stays.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_spooler(const char* path, int input_fd, int null_fd, int report_fd)
{
    setpgid(0, 0);
    // Ignored signals and the signal mask both survive exec, so they are reset here or `lp` would
    // inherit the program's settings.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGPIPE, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dup2(input_fd, 0) < 0 || dup2(null_fd, 1) < 0 || dup2(null_fd, 2) < 0) {
        int err = errno;
        (void)!write(report_fd, &err, sizeof err);
        _exit(127);
    }
    char* const argv[] = {const_cast<char*>(SPOOLER_COMMAND), nullptr};
    // Returns only on failure. On success the close-on-exec `report_fd` closes, and the parent
    // reads end of file.
    execv(path, argv);
    int err = errno;
    (void)!write(report_fd, &err, sizeof err);
    _exit(127);
}

void close_all(std::initializer_list<int> fds)
{
    for (int fd : fds) {
        if (fd >= 0) close(fd);
    }
}

// Waits for the process until the deadline; true with its status when it ended.
bool reap_until(pid_t pid, long long deadline, int& status)
{
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) {
            status = -1;
            return true;  // not our child any more
        }
        if (monotonic_ms() >= deadline) return false;
        poll(nullptr, 0, REAP_POLL_MS);
    }
}

}  // namespace

void spooler_set_time_limit(int milliseconds)
{
    g_time_limit_ms = milliseconds > 0 ? milliseconds : SPOOLER_TIME_LIMIT_MS;
}

bool spooler_open(SpoolerPipe& pipe, int& error)
{
    pipe = SpoolerPipe{};
    std::string path = find_on_path(SPOOLER_COMMAND);
    if (path.empty()) {
        error = ENOENT;
        return false;
    }
    ignore_broken_pipes();

    int data[2] = {-1, -1};
    int report[2] = {-1, -1};  // the child's exec failure, if any
    // Close-on-exec also keeps `lp` from holding the write end of its own input, which would stop
    // it from ever seeing the end.
    if (pipe2(data, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
        error = errno;
        close_all({data[0], data[1], report[0], report[1]});
        return false;
    }
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) {
        error = errno;
        close_all({data[0], data[1], report[0], report[1]});
        return false;
    }

    pid_t pid = fork();
    if (pid == 0) exec_spooler(path.c_str(), data[0], null_fd, report[1]);
    // Saved at once, because the closes below may change `errno`.
    int fork_error = errno;
    close_all({data[0], report[1], null_fd});
    if (pid < 0) {
        error = fork_error;
        close_all({data[1], report[0]});
        return false;
    }
    setpgid(pid, pid);

    int child_error = 0;
    ssize_t got;
    // Blocks until the child execs or fails: 0 bytes means the exec worked, more means an error
    // number. This relies on the parent having closed `report[1]` above.
    do {
        got = read(report[0], &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got > 0) {
        close(data[1]);
        int status = 0;
        // The failed child has to be reaped here, as the caller gets no pid to close.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        error = child_error != 0 ? child_error : ENOEXEC;
        return false;
    }

    int flags = fcntl(data[1], F_GETFL);
    // With a blocking descriptor, `write` could hang past the time limit.
    if (flags >= 0) fcntl(data[1], F_SETFL, flags | O_NONBLOCK);
    pipe.fd = data[1];
    pipe.pid = pid;
    error = 0;
    return true;
}

int spooler_write_all(SpoolerPipe& pipe, const char* data, std::size_t size)
{
    if (pipe.fd < 0) return EBADF;
    // The limit bounds a stall, not the whole transfer: with 10000 ms, a reader that takes some
    // bytes every 9 seconds never times out.
    long long deadline = monotonic_ms() + g_time_limit_ms;
    while (size > 0) {
        ssize_t n = write(pipe.fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            deadline = monotonic_ms() + g_time_limit_ms;  // it is still reading
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
        long long left = deadline - monotonic_ms();
        if (left <= 0) return ETIMEDOUT;
        pollfd p{pipe.fd, POLLOUT, 0};
        int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return errno;
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP)) != 0) return EPIPE;
    }
    return 0;
}

int spooler_close(SpoolerPipe& pipe)
{
    // Never opened or already closed, so there is no process to wait for.
    if (pipe.pid < 0) {
        if (pipe.fd >= 0) close(pipe.fd);
        pipe = SpoolerPipe{};
        return EBADF;
    }
    int result = 0;
    // This must come before the wait, because `lp` sees the end of its input only once the write
    // end is closed.
    if (pipe.fd >= 0 && close(pipe.fd) != 0 && errno != EINTR) result = errno;

    int status = 0;
    if (!reap_until(pipe.pid, monotonic_ms() + g_time_limit_ms, status)) {
        // SIGTERM lets `lp` end in its own way; if it is still there after 200 ms, SIGKILL
        // follows.
        kill(-pipe.pid, SIGTERM);
        if (!reap_until(pipe.pid, monotonic_ms() + KILL_GRACE_MS, status)) {
            kill(-pipe.pid, SIGKILL);
            kill(pipe.pid, SIGKILL);
            while (waitpid(pipe.pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        result = ETIMEDOUT;
    } else if (result == 0 && !(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        result = EIO;
    }
    pipe = SpoolerPipe{};
    return result;
}
