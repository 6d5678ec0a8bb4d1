/*
 * Runs `lpstat` up to twice and reads its text to decide whether a usable default printer exists.
 * One absolute deadline on the monotonic clock is passed down, so both runs share a single time
 * budget. Each run forks a child in its own process group, collects its standard output through a
 * pipe, then reaps or kills it. The text is parsed only after a run that ended by itself with
 * status 0.
 */
#include "platform/printer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t MAX_ANSWER_BYTES = 65536;
constexpr int REAP_POLL_MS = 10;

long long monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct CommandAnswer {
    bool finished = false;  // ended by itself before the deadline
    int status = -1;        // exit status when it ended normally
    std::string output;
};

// The environment of the spooler's commands: ours, with their messages in the
// C locale so that the answer can be read.
std::vector<std::string> c_locale_environment()
{
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        // Old settings are dropped, because a list with the same name twice leaves it to the
        // reader which one counts.
        if (std::strncmp(*e, "LC_ALL=", 7) == 0 || std::strncmp(*e, "LANGUAGE=", 9) == 0) continue;
        env.emplace_back(*e);
    }
    env.emplace_back("LC_ALL=C");
    env.emplace_back("LANGUAGE=C");
    return env;
}

void wait_or_kill(pid_t pid, long long deadline, CommandAnswer& answer)
{
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            answer.finished = true;
            answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return;
        }
        if (r < 0 && errno != EINTR) return;  // not our child any more
        // The deadline is tested after `waitpid`, so a child that has already ended is collected
        // even when no time is left.
        if (monotonic_ms() >= deadline) break;
        poll(nullptr, 0, REAP_POLL_MS);
    }
    // The child is not yet reaped, so its pid can't have been reused; the second call reaches it
    // even if the group was never formed.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

CommandAnswer run_command(const std::vector<std::string>& args, long long deadline)
{
    CommandAnswer answer;
    std::vector<std::string> env = c_locale_environment();
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return answer;
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return answer;
    }

    pid_t pid = fork();
    if (pid == 0) {
        // Its own process group, so that a time-out ends whatever it started.
        setpgid(0, 0);
        signal(SIGPIPE, SIG_DFL);
        dup2(null_fd, 0);
        dup2(pipe_fds[1], 1);
        dup2(null_fd, 2);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Unless the parent drops its write end, the read loop would never see end of file.
    close(pipe_fds[1]);
    close(null_fd);
    if (pid < 0) {
        close(pipe_fds[0]);
        return answer;
    }
    // Parent and child both set the group, so it exists whichever runs first after the fork.
    setpgid(pid, pid);

    char buffer[4096];
    for (;;) {
        long long left = deadline - monotonic_ms();
        if (left <= 0) break;
        pollfd p{pipe_fds[0], POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // Past the cap, bytes are still read but thrown away, so the child doesn't block on a full
        // pipe. The size is tested before appending, so 65535 stored bytes can still grow by 4096
        // to 69631.
        if (answer.output.size() < MAX_ANSWER_BYTES)
            answer.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_fds[0]);
    wait_or_kill(pid, deadline, answer);
    return answer;
}

std::string trim(const std::string& s)
{
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// "system default destination: NAME" -> NAME; empty when there is none.
std::string default_destination(const std::string& answer)
{
    static const char KEY[] = "system default destination:";
    std::size_t at = answer.find(KEY);
    if (at == std::string::npos) return {};
    // `sizeof` counts the closing zero byte, hence the -1: 28 - 1 skips the 27 characters of the
    // key.
    std::size_t start = at + sizeof KEY - 1;
    std::size_t end = answer.find('\n', start);
    return trim(answer.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// The line "printer NAME is idle.  enabled since ..." (or "... disabled since ...").
bool printer_enabled(const std::string& answer, const std::string& printer)
{
    // The trailing space keeps `lab` from matching the line of `lab2`.
    std::string key = "printer " + printer + " ";
    std::size_t at = answer.find(key);
    if (at == std::string::npos) return false;
    std::size_t start = at + key.size();
    std::size_t end = answer.find('\n', start);
    std::string state =
        answer.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return state.find("enabled") != std::string::npos &&
           state.find("disabled") == std::string::npos;
}

}  // namespace

bool spooler_printer_ready(int time_limit_ms)
{
    // With 2000 ms, a first run that takes 1500 leaves 500 for the second.
    long long deadline = monotonic_ms() + time_limit_ms;
    CommandAnswer d = run_command({"lpstat", "-d"}, deadline);
    if (!d.finished || d.status != 0) return false;
    std::string printer = default_destination(d.output);
    if (printer.empty()) return false;

    CommandAnswer p = run_command({"lpstat", "-p", printer}, deadline);
    if (!p.finished || p.status != 0) return false;
    return printer_enabled(p.output, printer);
}
