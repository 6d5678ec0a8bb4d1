#pragma once
// For the data tests: runs a piece of the reader in a child process whose
// console takes its keys from a script and whose screen output is captured,
// and small files in a temporary directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "data/data_input.h"
#include "data/storage.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "support/exit_actions.h"

struct ChildRun {
    std::string out;     // the screen output, each BEL shown as "<BEL>"
    std::string result;  // what the body returned
    int status = -1;     // exit status, or 128 + signal
};

class ScratchDir {
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/kovramel-data-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        path_ = made != nullptr ? made : "";
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string write(const std::string& name, std::string_view content) const
    {
        std::string file = path_ + "/" + name;
        std::FILE* f = std::fopen(file.c_str(), "wb");
        if (f != nullptr) {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
        return file;
    }
    std::string read(const std::string& name) const
    {
        std::string text;
        std::FILE* f = std::fopen((path_ + "/" + name).c_str(), "rb");
        if (f == nullptr) return text;
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
        std::fclose(f);
        return text;
    }

private:
    std::string path_;
};

inline std::string show_bells(std::string_view raw)
{
    std::string out;
    for (char c : raw) {
        if (c == '\a') out += "<BEL>";
        else out.push_back(c);
    }
    return out;
}

// Runs body() in a child: stdin holds `keys`, stdout goes to a file, the
// console runs with scripted input and plain output. The output is handed
// back as CP437, as the program wrote it.
inline ChildRun run_in_child(const std::string& keys, const std::function<std::string()>& body)
{
    ChildRun run;
    ScratchDir dir;
    std::string keys_file = dir.write("keys", keys);
    std::string out_file = dir.path() + "/out";
    std::string result_file = dir.path() + "/result";
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open(keys_file.c_str(), O_RDONLY);
        int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0) ::_exit(120);
        ::dup2(in, 0);
        ::dup2(out, 1);
        install_exit_action(console_restore);
        console_start();
        std::string result = body();
        con_flush();
        std::FILE* f = std::fopen(result_file.c_str(), "wb");
        if (f == nullptr) ::_exit(121);
        std::fwrite(result.data(), 1, result.size(), f);
        std::fclose(f);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = show_bells(utf8_to_cp437(dir.read("out")));
    run.result = dir.read("result");
    return run;
}

// The storage of a data set for a test, given back at the end.
struct TestStorage {
    DataMatrix data;
    WorkStorage work;
    bool reserved = false;
    TestStorage() { reserved = reserve_storage(data, work); }
    ~TestStorage()
    {
        if (reserved) release_storage(data, work);
    }
    TestStorage(const TestStorage&) = delete;
    TestStorage& operator=(const TestStorage&) = delete;
};
