#pragma once
// The real kovramel binary driven step by step: keys are given a few at a
// time, and the test waits until a text has been shown before it gives the
// next ones, so that it can change files while the program waits at a given
// question. Plain output, as in run_binary.h.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "run_binary.h"

#ifndef KOVRAMEL_BINARY
#error "KOVRAMEL_BINARY must name the program under test"
#endif

struct Conversation {
    pid_t pid = -1;
    int keys = -1;            // the program's standard input
    int screen = -1;          // its standard output and standard error
    std::string out;          // everything shown so far
    std::size_t seen = 0;     // where the next wait_for starts looking
};

namespace conversation_detail {

// Appends what the program writes within `milliseconds`; false at the end of its output.
inline bool read_some(Conversation& c, int milliseconds)
{
    pollfd p{c.screen, POLLIN, 0};
    int ready = ::poll(&p, 1, milliseconds);
    if (ready <= 0) return ready == 0 || errno == EINTR;
    char buffer[4096];
    ssize_t got = ::read(c.screen, buffer, sizeof buffer);
    if (got > 0) {
        c.out.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    return got < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace conversation_detail

// Starts the program in `cwd` with the environment changed by `env`.
inline bool start_conversation(Conversation& c, const std::string& cwd,
                               const std::vector<std::pair<std::string, std::string>>& env = {},
                               const std::vector<std::string>& args = {})
{
    int in[2];
    int out[2];
    if (::pipe(in) != 0) return false;
    if (::pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> argv_text = {KOVRAMEL_BINARY};
    for (const std::string& a : args) argv_text.push_back(a);
    c.pid = ::fork();
    if (c.pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::unsetenv("KOVRAMEL_GRAPHICS");
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (std::string& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    c.keys = in[1];
    c.screen = out[0];
    return c.pid > 0;
}

// Gives keys; they wait in the pipe until the program reads them.
inline void say(Conversation& c, const std::string& keys)
{
    std::size_t written = 0;
    while (written < keys.size()) {
        ssize_t put = ::write(c.keys, keys.data() + written, keys.size() - written);
        if (put > 0) written += static_cast<std::size_t>(put);
        else if (put < 0 && errno != EINTR) return;
    }
}

// Waits until `text` is shown after what earlier waits found; false when the
// program ended or `seconds` passed without it.
inline bool wait_for(Conversation& c, const std::string& text, int seconds = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        std::size_t at = c.out.find(text, c.seen);
        if (at != std::string::npos) {
            c.seen = at + text.size();
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!conversation_detail::read_some(c, 50)) return c.out.find(text, c.seen) != std::string::npos;
    }
}

// Gives the last keys, ends the keys and collects the rest of the output and the
// exit status (the program is killed after `seconds`).
inline RunResult finish_conversation(Conversation& c, const std::string& last_keys, int seconds = 20)
{
    say(c, last_keys);
    ::close(c.keys);
    c.keys = -1;
    RunResult r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (conversation_detail::read_some(c, 50)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(c.pid, SIGKILL);
            r.timed_out = true;
            break;
        }
    }
    ::close(c.screen);
    c.screen = -1;
    int status = 0;
    while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.out = c.out;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}
