/*
 * Builds a command line from the run's options, has kv_test::run_child start it with the given
 * keys and limits, and copies what came back into a RunResult. The functions after that help tests
 * prepare files and examine output.
 */
#include "run_binary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KOVRAMEL_BINARY
#error "KOVRAMEL_BINARY must name the program under test"
#endif

RunResult run_kovramel(const RunOptions& options)
{
    std::vector<std::string> argv_text;
    if (!options.prlimit_as.empty()) {
        argv_text.push_back("prlimit");
        argv_text.push_back("--as=" + options.prlimit_as);
        // Ends prlimit's own options, so that the program's arguments are not taken for them.
        argv_text.push_back("--");
    }
    argv_text.push_back(KOVRAMEL_BINARY);
    for (const auto& a : options.args) argv_text.push_back(a);

    kv_test::ChildOptions child;
    child.dialogue = options.dialogue;
    child.input = options.input;
    child.env = options.env;
    child.unset_env = options.unset_env;
    child.timeout_seconds = options.timeout_seconds;
    child.question_wait_seconds = options.question_wait_seconds;
    child.capture_stderr = true;
    child.close_output_early = options.close_output_early;
    kv_test::ChildOutput run = kv_test::run_child(child, [&] {
        // The directory changes first, so a relative stdout_path is resolved inside cwd. Status
        // 126 means this preparation failed, 127 that the exec did.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        if (!options.stdout_path.empty()) {
            // Without O_CREAT the file must already exist; a missing one ends the child with 126.
            int fd = open(options.stdout_path.c_str(), O_WRONLY);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
            close(fd);
        }
        if (options.close_stdout) close(STDOUT_FILENO);
        std::vector<char*> argv;
        // These pointers borrow from argv_text, which must stay unchanged until execvp.
        for (auto& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    });
    RunResult result;
    result.out = run.out;
    result.err = run.err;
    result.status = run.status;
    result.timed_out = run.timed_out;
    result.unanswered = run.unanswered;
    return result;
}

void write_file(const std::string& path, const std::string& content)
{
    kv_test::write_file(path, content);
}

std::string read_file(const std::string& path) { return kv_test::read_file(path); }

bool file_exists_at(const std::string& path)
{
    // Follows symbolic links: a directory counts as existing, a dangling link does not.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> output_lines(const std::string& out)
{
    // Bells go first, so a BEL within a line cannot upset a comparison.
    return kv_test::lines_of(kv_test::without_bells(out));
}

int bell_count(const std::string& out) { return kv_test::bell_count(out); }

std::string fixture_path(const std::string& name)
{
    return std::string(KOVRAMEL_SOURCE_DIR) + "/tests/fixtures/" + name;
}
