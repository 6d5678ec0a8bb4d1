// A whole session driven by a key stream: each input runs the program in a
// child process, in a fresh directory that holds data files, broken files, a
// link and a directory. The first byte chooses the command line; every other
// byte is a key.
//
// The child's coverage counters come back to this process through shared
// memory, so libFuzzer sees what each key stream reached. Opens for writing
// outside the run's directory are refused in the child (it runs as whoever
// runs the fuzzer), and the serial devices and the spooler are out of reach.
//
// What must hold after every run:
//  - the child ends by itself within the time limit, with status 0, 2 or 3;
//  - nothing in its standard error comes from a sanitizer (leaks included:
//    the exit path runs the leak check);
//  - the screen never shows an internal error guard;
//  - a file of the directory whose contents changed was named in an
//    "ALREADY EXISTS" question (the program never overwrites without asking,
//    and never overwrites its own input at all).

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "session/work_areas.h"
#include "platform/console.h"
#include "session/session.h"
#include "support/exit_actions.h"
#include "support/runtime_error.h"

extern "C" {
// The bounds of the coverage counters, declared as the compiler declares them.
extern std::uint8_t __start___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
extern std::uint8_t __stop___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
int __real_open(const char* path, int flags, ...);
void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);
}

namespace {

constexpr int TIME_LIMIT_MS = 10000;

struct FixtureFile {
    const char* name;
    const char* content;
    std::size_t length = 0;  // 0: up to the first NUL
};

// The directory every run starts from.
constexpr FixtureFile FILES[] = {
    {"STACK.DAT",
     "!! stack loss, a part\nAIR WATER ACID LOSS\n80 27 89 42\n80 27 88 37\n75 25 90 37\n"
     "62 24 87 28\n62 22 87 18\n62 23 87 18\n62 24 93 19\n62 24 93 20\n58 23 87 15\n"
     "58 18 80 14\nEND\n"},
    {"SMALL.DAT", "X Y\n1 2\n2 4.5\n3 5\n4 # \n5 11 ! comment\n"},
    {"FLAT.DAT", "A B C\n1 1 1\n1 1 1\n1 1 1\n1 1 1\n"},
    {"CONT.DAT", "P Q R\n1.5 2 &\n3\n2 4 6\n3 7 &\n9\n4 9 12\n"},
    {"BADNUM.DAT", "X Y\n1 2\n1e5 3\n"},
    {"BADNAME.DAT", "X END\n1 2\n"},
    {"EMPTY.DAT", ""},
    {"BINARY.DAT", "\x01\x02\xff\xfe\x80 X\r\n\x00\x00", 11},
    {"CP437.DAT", "\x8e\x8f Y\n1 2\n2 3\n3 5\n"},
    {"LONG.DAT",
     "X Y\n1 2 ! a comment that runs past the line limit of the reader ................"
     "................................................................................\n"},
};
constexpr const char* LINK_NAME = "LINK.DAT";  // -> STACK.DAT
constexpr const char* DIRECTORY_NAME = "SUB";  // holds one data file

// The command lines the first byte chooses from.
const char* const COMMAND_LINES[][3] = {
    {"kovramel", nullptr, nullptr},
    {"kovramel", "/iSTACK.DAT", nullptr},
    {"kovramel", "/iSMALL.DAT", "/oOUT.LIS"},
    {"kovramel", "/c3", "/iLINK.DAT"},
    {"kovramel", "/h", nullptr},
    {"kovramel", "/x", nullptr},
};

std::uint8_t* g_shared_counters = nullptr;
std::size_t g_counter_bytes = 0;
std::string g_base;  // the directory under which every run makes its own
std::string g_run;   // this run's directory (in the child: the only place to write)
bool g_sandboxed = false;

void fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::abort();
}

bool write_whole(const std::string& path, std::string_view content)
{
    int fd = __real_open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ::close(fd);
    return ok;
}

std::string read_whole(const std::string& path)
{
    int fd = __real_open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

std::string fd_text(int fd)
{
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char chunk[8192];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

std::string fixture_content(const FixtureFile& f)
{
    return f.length ? std::string(f.content, f.length) : std::string(f.content);
}

void make_run_directory()
{
    g_run = g_base + "/run";
    if (::mkdir(g_run.c_str(), 0755) != 0)
        fail("cannot make %s: %s", g_run.c_str(), std::strerror(errno));
    for (const FixtureFile& f : FILES) write_whole(g_run + "/" + f.name, fixture_content(f));
    ::symlink("STACK.DAT", (g_run + "/" + LINK_NAME).c_str());
    std::string sub = g_run + "/" + DIRECTORY_NAME;
    ::mkdir(sub.c_str(), 0755);
    write_whole(sub + "/IN.DAT", "U V\n1 2\n2 3\n3 5\n4 4\n");
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

void remove_run_directory() { ::nftw(g_run.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

// The fuzzer's own folder goes when the fuzzer ends; a session child never removes it.
pid_t g_fuzzer_pid = 0;
void remove_base_directory()
{
    if (::getpid() != g_fuzzer_pid || g_base.empty()) return;
    ::nftw(g_base.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// The child's writes stay in its own directory; reads may go anywhere but the
// terminals, and the serial ports are not opened at all.
bool open_allowed(const char* path, int flags)
{
    std::string_view p(path);
    bool writing = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    bool inside = p.size() > g_run.size() && p.substr(0, g_run.size()) == g_run &&
                  p[g_run.size()] == '/' && p.find("/../") == std::string_view::npos;
    if (inside || p == "/dev/null") return true;
    if (writing) return false;
    if (p.substr(0, 8) == "/dev/tty" || p == "/dev/console") return false;
    return true;
}

// The leak check at the end of a session stops the whole process to scan it,
// which costs more than the session; it runs for one input in LEAK_CHECK_SHARE.
constexpr unsigned LEAK_CHECK_SHARE = 16;
bool g_leak_check_this_run = true;

void send_counters()
{
    if (g_shared_counters) std::memcpy(g_shared_counters, __start___sancov_cntrs, g_counter_bytes);
    if (!g_leak_check_this_run) {
        std::fflush(nullptr);
        _exit(current_exit_status());
    }
}

unsigned input_hash(const std::uint8_t* data, std::size_t size)
{
    unsigned h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

[[noreturn]] void run_child(const std::uint8_t* data, std::size_t size, int keys_fd, int out_fd,
                            int err_fd)
{
    ::dup2(keys_fd, STDIN_FILENO);
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(err_fd, STDERR_FILENO);
    if (::chdir(g_run.c_str()) != 0) _exit(120);
    ::setenv("PATH", "/nonexistent", 1);
    ::unsetenv("KOVRAMEL_GRAPHICS");
    ::unsetenv("TERM");
    g_sandboxed = true;
    const char* const* line =
        COMMAND_LINES[data[0] % (sizeof COMMAND_LINES / sizeof COMMAND_LINES[0])];
    char* argv[4] = {};
    int argc = 0;
    for (int i = 0; i < 3 && line[i]; ++i) argv[argc++] = const_cast<char*>(line[i]);
    g_leak_check_this_run = input_hash(data, size) % LEAK_CHECK_SHARE == 0;
    // As main does; the counters go back last of all.
    install_exit_action(send_counters);
    install_out_of_memory_handler();
    install_exit_action(console_restore);
    install_error_reporter();
    run_session(argc, argv);
}

int memory_file(const char* name, std::string_view content)
{
    int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) fail("memfd_create: %s", std::strerror(errno));
    if (!content.empty() &&
        ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        fail("memfd write");
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

int wait_with_limit(pid_t pid, bool& timed_out)
{
    timed_out = false;
    int status = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(TIME_LIMIT_MS);
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) fail("waitpid: %s", std::strerror(errno));
        if (std::chrono::steady_clock::now() >= deadline) {
            timed_out = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return status;
        }
        ::usleep(50);
    }
}

// A guard's message is a line of its own at the very end (a typed answer with
// the same words is echoed after its prompt, or goes on into the dialogue).
bool guard_fired(const std::string& screen)
{
    std::size_t end = screen.find_last_not_of("\n\a ");
    if (end == std::string::npos) return false;
    std::size_t start = screen.rfind('\n', end);
    std::string last = screen.substr(start == std::string::npos ? 0 : start + 1, end + 1);
    return last.rfind("PROGRAM ERROR IN MODULE ", 0) == 0 ||
           last.rfind("PROGRAM FAILURE IN MODULE ", 0) == 0;
}

void check_directory(const std::string& screen)
{
    for (const FixtureFile& f : FILES) {
        std::string now = read_whole(g_run + "/" + f.name);
        if (now == fixture_content(f)) continue;
        bool asked = screen.find(std::string("FILE ") + g_run + "/" + f.name + " ALREADY EXISTS") !=
                     std::string::npos;
        // STACK.DAT is also reached through the link.
        if (!asked && std::strcmp(f.name, "STACK.DAT") == 0) {
            asked = screen.find(std::string("FILE ") + g_run + "/" + LINK_NAME +
                                " ALREADY EXISTS") != std::string::npos;
        }
        if (!asked) fail("%s changed without the overwrite question", f.name);
    }
}

}  // namespace

extern "C" int __wrap_open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if (g_sandboxed && !open_allowed(path, flags)) {
        errno = EACCES;
        return -1;
    }
    return __real_open(path, flags, mode);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_counter_bytes = static_cast<std::size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
    // The compiler's own registration can miss the counters once this file
    // names their bounds; registering them again is harmless.
    __sanitizer_cov_8bit_counters_init(__start___sancov_cntrs, __stop___sancov_cntrs);
    void* shared =
        ::mmap(nullptr, g_counter_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) fail("mmap: %s", std::strerror(errno));
    g_shared_counters = static_cast<std::uint8_t*>(shared);
    char base[] = "/tmp/kovramel-session-fuzz-XXXXXX";
    if (!::mkdtemp(base)) fail("mkdtemp: %s", std::strerror(errno));
    g_base = base;
    g_fuzzer_pid = ::getpid();
    std::atexit(remove_base_directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    make_run_directory();
    std::string_view keys(reinterpret_cast<const char*>(data + 1), size - 1);
    int keys_fd = memory_file("keys", keys);
    int out_fd = memory_file("screen", "");
    int err_fd = memory_file("errors", "");
    std::memset(g_shared_counters, 0, g_counter_bytes);

    pid_t pid = ::fork();
    if (pid < 0) fail("fork: %s", std::strerror(errno));
    if (pid == 0) run_child(data, size, keys_fd, out_fd, err_fd);

    bool timed_out = false;
    int status = wait_with_limit(pid, timed_out);
    for (std::size_t i = 0; i < g_counter_bytes; ++i) {
        if (g_shared_counters[i]) __start___sancov_cntrs[i] = g_shared_counters[i];
    }
    std::string screen = fd_text(out_fd);
    std::string errors = fd_text(err_fd);
    ::close(keys_fd);
    ::close(out_fd);
    ::close(err_fd);

    if (errors.find("Sanitizer") != std::string::npos ||
        errors.find("runtime error:") != std::string::npos) {
        fail("sanitizer report in the session:\n%s", errors.c_str());
    }
    if (timed_out) fail("the session did not end within %d ms", TIME_LIMIT_MS);
    if (!WIFEXITED(status))
        fail("the session ended by signal %d\n%s", WTERMSIG(status), errors.c_str());
    int code = WEXITSTATUS(status);
    if (code != EXIT_STATUS_OK && code != EXIT_STATUS_INPUT_ENDED && code != EXIT_STATUS_FAILURE) {
        fail("the session ended with status %d\n%s", code, errors.c_str());
    }
    if (code == EXIT_STATUS_FAILURE && guard_fired(screen))
        fail("an internal guard fired:\n%s", screen.c_str());
    check_directory(screen);
    remove_run_directory();
    return 0;
}
