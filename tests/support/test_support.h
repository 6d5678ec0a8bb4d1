#pragma once
// What the unit tests and the end-to-end runner share: a child process whose
// standard input and output are pipes (the keys go in, the screen output and
// the exit status come back), a scratch directory that removes itself, small
// files read and written whole, BEL bytes shown or counted, and whether the
// tests run under the address sanitizer. Header-only and free of the
// program's own headers, so that every test program can include it.

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv_test {

// ---- the address sanitizer ---------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// ---- small files ---------------------------------------------------------------------------

// What a scratch directory's read gives for a file that is not there, told
// apart from an empty file.
inline const std::string MISSING_FILE = "<missing>";

// The whole file, or `if_missing` when it cannot be opened.
inline std::string read_file(const std::string& path, const std::string& if_missing = "")
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return if_missing;
    std::string text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    std::fclose(f);
    return text;
}

// Creates or truncates the file and writes the content; false when that failed.
inline bool write_file(const std::string& path, std::string_view content)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    return std::fclose(f) == 0 && written;
}

// ---- texts of the screen -------------------------------------------------------------------

// Each BEL shown as "<BEL>".
inline std::string show_bells(std::string_view raw)
{
    std::string out;
    for (char c : raw) {
        if (c == '\a')
            out += "<BEL>";
        else
            out.push_back(c);
    }
    return out;
}

inline std::string without_bells(std::string_view raw)
{
    std::string out;
    for (char c : raw) {
        if (c != '\a') out.push_back(c);
    }
    return out;
}

inline int bell_count(std::string_view raw)
{
    return static_cast<int>(std::count(raw.begin(), raw.end(), '\a'));
}

// LF-separated lines; a last line without LF is kept.
inline std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// ---- a scratch directory -------------------------------------------------------------------

inline int remove_scratch_entry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it when
// the object goes. Only the directory mkdtemp made is ever removed, whatever
// `path` holds by then, and links in it are removed, never followed.
class ScratchDir {
public:
    std::string path;  // the directory, links resolved; empty when it could not be made

    explicit ScratchDir(std::string_view prefix = "kovramel-test")
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/";
        pattern.append(prefix);
        pattern += "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        made_ = pattern;
        char* real = ::realpath(made_.c_str(), nullptr);
        path = real != nullptr ? real : made_;
        std::free(real);
    }
    ~ScratchDir()
    {
        if (!made_.empty()) ::nftw(made_.c_str(), remove_scratch_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }
    // Writes the file in the directory; returns its path.
    std::string write(const std::string& name, std::string_view content) const
    {
        std::string at = file(name);
        write_file(at, content);
        return at;
    }
    std::string read(const std::string& name) const { return read_file(file(name), MISSING_FILE); }

private:
    std::string made_;
};

// ---- a child process -----------------------------------------------------------------------

// A question of a dialogue and the answer typed to it (the Enter is added
// unless `enter` is false).
struct Exchange {
    std::string question;  // a text the question shows, looked for after the last one found
    std::string answer;
    // When set: run once the question has been seen, before its answer is
    // typed, while the program waits at it (to change files at that moment).
    std::function<void()> before = nullptr;
    // False: the answer is keys typed as they are, with no Enter after them
    // (a key that ends a picture, Ctrl-C). An empty answer then types
    // nothing: as the dialogue's last exchange, the keys end at its question.
    bool enter = true;
};

struct ChildOptions {
    // The dialogue: each answer reaches the child's standard input only once
    // its question has appeared on the standard output. Then `input`, then
    // the input's end.
    std::vector<Exchange> dialogue;
    std::string input;  // the child's standard input (after the dialogue), then its end
    // A question not seen after this long without new output is taken as not
    // asked: the input ends there.
    int question_wait_seconds = 5;
    std::vector<std::pair<std::string, std::string>> env;  // set in the child
    std::vector<std::string> unset_env;                    // removed in the child, before `env`
    int timeout_seconds = 120;        // then the child is killed: a hang is a failure
    bool capture_stderr = false;      // otherwise the child writes to the test's own stderr
    bool close_output_early = false;  // nobody reads the child's output: it writes to a closed pipe
};

struct ChildOutput {
    std::string out;  // standard output, as written
    std::string err;  // standard error, when captured
    int status = -1;  // exit status, or 128 + signal; -1 when no child could be started
    bool timed_out = false;
    // The first question of the dialogue that never appeared (the child
    // ended or timed out before it), or empty.
    std::string unanswered;
};

namespace detail {

inline void close_pipe_end(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Moves a pipe end onto a standard descriptor in the child.
inline void move_to(int& fd, int standard)
{
    if (fd < 0) return;
    ::dup2(fd, standard);
    if (fd != standard) ::close(fd);
    fd = -1;
}

enum class Flow { More, Later, Ended };

// Appends what can be read now: More when something came, Later when nothing
// is there yet, Ended at the end of the output (or an error).
inline Flow take_output(int fd, std::string& into)
{
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            return Flow::More;
        }
        if (got < 0 && errno == EINTR) continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Flow::Later : Flow::Ended;
    }
}

// Writes what the pipe takes now; false once everything is written or the
// reader has gone.
inline bool give_input(int fd, const std::string& input, std::size_t& written)
{
    while (written < input.size()) {
        ssize_t put = ::write(fd, input.data() + written, input.size() - written);
        if (put > 0) {
            written += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        return put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return false;
}

// The keys of a dialogue so far: each answer whose question has appeared in
// `out` since the last question found, and once every question has been
// seen the rest of the input.
struct DialogueFeed {
    const ChildOptions& options;
    std::string keys;
    std::size_t next = 0;      // the next exchange
    std::size_t searched = 0;  // where in the output the next question is looked for
    bool complete = false;     // every key is in `keys`

    // Nothing more is typed: the input ends after what is in `keys`.
    void give_up() { complete = true; }

    void follow(const std::string& out)
    {
        while (next < options.dialogue.size()) {
            const Exchange& e = options.dialogue[next];
            std::size_t at = out.find(e.question, searched);
            if (at == std::string::npos) return;
            searched = at + e.question.size();
            if (e.before) e.before();
            keys += e.answer;
            if (e.enter) keys += '\n';
            ++next;
        }
        if (!complete) keys += options.input;
        complete = true;
    }
    std::string unanswered() const
    {
        return next < options.dialogue.size() ? options.dialogue[next].question : std::string();
    }
};

inline int exit_status(int wait_status)
{
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

}  // namespace detail

// Runs in_child() in a forked child whose standard input holds options.input
// and whose standard output (and standard error, if asked) the parent
// collects; the child ends with status 0 when in_child returns. Keys that fit
// in the pipe are all there, and their end, before the child starts.
inline ChildOutput run_child(const ChildOptions& options, const std::function<void()>& in_child)
{
    ChildOutput result;
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (::pipe(in) != 0 || ::pipe(out) != 0 || (options.capture_stderr && ::pipe(err) != 0)) {
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]})
            detail::close_pipe_end(*fd);
        return result;
    }
    // A child that ends before reading its keys is no death of the test program.
    void (*previous_sigpipe)(int) = ::signal(SIGPIPE, SIG_IGN);
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    detail::DialogueFeed feed{options, {}, 0, 0, false};
    feed.follow(result.out);
    std::size_t written = 0;
    if (!detail::give_input(in[1], feed.keys, written) && feed.complete)
        detail::close_pipe_end(in[1]);

    // Nothing the test program has buffered may reach the child's output.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGPIPE, previous_sigpipe);
        detail::close_pipe_end(in[1]);
        detail::close_pipe_end(out[0]);
        detail::close_pipe_end(err[0]);
        detail::move_to(in[0], STDIN_FILENO);
        detail::move_to(out[1], STDOUT_FILENO);
        detail::move_to(err[1], STDERR_FILENO);
        for (const std::string& name : options.unset_env) ::unsetenv(name.c_str());
        for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
        in_child();
        ::_exit(0);
    }
    detail::close_pipe_end(in[0]);
    detail::close_pipe_end(out[1]);
    detail::close_pipe_end(err[1]);
    if (pid < 0) {
        for (int* fd : {&in[1], &out[0], &err[0]}) detail::close_pipe_end(*fd);
        ::signal(SIGPIPE, previous_sigpipe);
        return result;
    }
    if (options.close_output_early) detail::close_pipe_end(out[0]);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.timeout_seconds);
    bool reaped = false;
    int wait_status = 0;
    std::size_t heard = 0;  // output seen when the dialogue last looked
    Clock::time_point quiet_since = Clock::now();
    // The answers whose questions have appeared; the input's end once all are typed.
    auto follow_dialogue = [&] {
        if (feed.complete) return;
        const std::size_t seen = result.out.size();
        feed.follow(result.out);
        if (seen != heard) {
            heard = seen;
            quiet_since = Clock::now();
        } else if (Clock::now() - quiet_since >
                   std::chrono::seconds(options.question_wait_seconds)) {
            feed.give_up();
        }
        if (feed.complete && written == feed.keys.size()) detail::close_pipe_end(in[1]);
    };
    while (in[1] >= 0 || out[0] >= 0 || err[0] >= 0) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            result.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        int count = 0;
        int* watched[3];
        for (int* fd : {&out[0], &err[0]}) {
            if (*fd < 0) continue;
            fds[count] = {*fd, POLLIN, 0};
            watched[count++] = fd;
        }
        if (in[1] >= 0 && written < feed.keys.size()) {
            fds[count] = {in[1], POLLOUT, 0};
            watched[count++] = &in[1];
        }
        int ready = ::poll(fds, static_cast<nfds_t>(count),
                           static_cast<int>(std::min<long long>(left, 100)));
        if (ready < 0 && errno != EINTR) break;
        if (ready == 0) {
            follow_dialogue();
            // The child may have gone while something it started still holds
            // its output open: what it wrote is in the pipe, and that is all.
            if (::waitpid(pid, &wait_status, WNOHANG) != pid) continue;
            reaped = true;
            for (int* fd : {&out[0], &err[0]}) {
                if (*fd < 0) continue;
                ::fcntl(*fd, F_SETFL, O_NONBLOCK);
                std::string& into = fd == &out[0] ? result.out : result.err;
                while (detail::take_output(*fd, into) == detail::Flow::More) {
                }
            }
            break;
        }
        for (int k = 0; k < count && ready > 0; ++k) {
            if (fds[k].revents == 0) continue;
            int* fd = watched[k];
            bool open = fd == &in[1]
                            ? detail::give_input(*fd, feed.keys, written) ||
                                  (!feed.complete && written == feed.keys.size())
                            : detail::take_output(*fd, fd == &out[0] ? result.out : result.err) !=
                                  detail::Flow::Ended;
            if (!open) detail::close_pipe_end(*fd);
        }
        follow_dialogue();
    }
    result.unanswered = feed.unanswered();
    for (int* fd : {&in[1], &out[0], &err[0]}) detail::close_pipe_end(*fd);
    while (!reaped && ::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    ::signal(SIGPIPE, previous_sigpipe);
    result.status = detail::exit_status(wait_status);
    return result;
}

// The same with only the keys given.
inline ChildOutput run_child(const std::string& input, const std::function<void()>& in_child)
{
    ChildOptions options;
    options.input = input;
    return run_child(options, in_child);
}

}  // namespace kv_test
