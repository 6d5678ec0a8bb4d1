#pragma once
// Helpers of the files tests: a scratch directory that is the current
// directory while it lives, and small file utilities.

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace files_test {

inline int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// A fresh directory under the system's temporary directory; the process works
// in it while the object lives. Everything in it is removed at the end (and
// nothing outside it: links are removed, never followed).
struct ScratchDir {
    std::string path;
    std::string previous;

    ScratchDir()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
        std::string pattern = base + "/kovramel-files-XXXXXX";
        char* made = mkdtemp(pattern.data());
        char* real = made != nullptr ? realpath(made, nullptr) : nullptr;
        if (real != nullptr) {
            path = real;
            std::free(real);
        }
        char* cwd = getcwd(nullptr, 0);
        if (cwd != nullptr) {
            previous = cwd;
            std::free(cwd);
        }
        if (!path.empty() && chdir(path.c_str()) != 0) path.clear();
    }
    ~ScratchDir()
    {
        if (!previous.empty() && chdir(previous.c_str()) != 0) {
            // stays where it is; the removal below does not depend on it
        }
        if (!path.empty()) nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string at(const std::string& name) const { return path + "/" + name; }
};

inline void write_file(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace files_test
