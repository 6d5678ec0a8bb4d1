#pragma once
// For the diagram tests: a small data set with a simple model and its
// results in the program's storage, a scratch directory, and a child process
// with scripted keys and plain output (and chosen environment variables)
// whose screen output and exit status are captured.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/storage.h"
#include "diagrams/diagrams.h"
#include "lad/lad.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "support/exit_actions.h"

namespace diagrams_test {

constexpr Real MISSING = UNDEFINED_REAL;  // marks a missing value in a test column

class ScratchDir {
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/kovramel-diagrams-XXXXXX";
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
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string read(const std::string& name) const
    {
        std::string text;
        std::FILE* f = std::fopen(file(name).c_str(), "rb");
        if (f == nullptr) return "<missing>";
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
        std::fclose(f);
        return text;
    }
    void write(const std::string& name, const std::string& text) const
    {
        std::FILE* f = std::fopen(file(name).c_str(), "wb");
        if (f == nullptr) return;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

private:
    std::string path_;
};

// A data set in the program's storage, with a model of the given dependent
// and explaining variables whose fit is intercept + slopes . x.
struct Scenario {
    DataMatrix data;
    WorkStorage work;
    bool reserved = false;

    Scenario() { reserved = reserve_storage(data, work); }
    ~Scenario()
    {
        if (reserved) release_storage(data, work);
    }
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    void set_data(const std::vector<std::string>& names, const std::vector<std::vector<Real>>& columns)
    {
        data.variable_count = static_cast<int>(names.size());
        data.observation_count = static_cast<int>(columns.front().size());
        for (int v = 1; v <= data.variable_count; ++v) {
            data.names[v] = names[v - 1];
            for (int o = 1; o <= data.observation_count; ++o) {
                Real value = columns[v - 1][o - 1];
                data_missing(data, v, o) = value == MISSING;
                data_value(data, v, o) = value == MISSING ? 0 : value;
            }
        }
    }

    // The model and a fit with the given coefficients; the session's copy of
    // the dependent column into the sort work column is made too.
    void set_model(int dependent, const std::vector<int>& explaining, Real intercept,
                   const std::vector<Real>& slopes)
    {
        ModelSpec& m = work.model;
        LadResult& r = work.result;
        m.dependent_index = dependent;
        m.explaining_count = static_cast<int>(explaining.size());
        for (int j = 1; j <= m.explaining_count; ++j) m.used_variables[j] = explaining[j - 1];
        m.used_variables[m.explaining_count + 1] = dependent;
        mark_incomplete_observations(data, m);
        count_complete_observations(data, m);
        r.intercept = intercept;
        for (int j = 1; j <= m.explaining_count; ++j) r.coefficients[j] = slopes[j - 1];
        for (int o = 1; o <= data.observation_count; ++o) {
            if (m.incomplete[o] != 0) {
                r.predicted[o] = UNDEFINED_REAL;
                r.residuals[o] = UNDEFINED_REAL;
                continue;
            }
            Real fit = intercept;
            for (int j = 1; j <= m.explaining_count; ++j) {
                fit += slopes[j - 1] * data_value(data, explaining[j - 1], o);
            }
            r.predicted[o] = fit;
            r.residuals[o] = data_value(data, dependent, o) - fit;
        }
        const Real* column = data_column(data, dependent);
        for (int o = 1; o <= OBSERVATION_SLOTS; ++o) work.sort_work[o] = column[o];
    }
};

struct ChildRun {
    int status = -1;     // exit status, or 128 + signal
    std::string screen;  // plain output, as CP437
};

inline void flush_console() { con_flush(); }

// Runs body in a child process: stdin holds the keys, stdout goes to a file,
// the environment gets the given variables; the child ends through end_program.
inline ChildRun run_in_child(const std::function<void()>& body, const std::string& keys = "",
                             const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    ScratchDir dir;
    dir.write("keys", keys);
    std::fflush(nullptr);
    ChildRun run;
    pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        int in = ::open(dir.file("keys").c_str(), O_RDONLY);
        int out = ::open(dir.file("screen").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) ::_exit(120);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::close(in);
        ::close(out);
        ::unsetenv("KOVRAMEL_GRAPHICS");
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        install_exit_action(flush_console);
        console_start();
        body();
        end_program(EXIT_STATUS_OK);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.screen = utf8_to_cp437(dir.read("screen"));
    return run;
}

// LF-separated lines.
inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace diagrams_test
