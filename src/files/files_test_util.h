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

#include "test_support.h"

namespace files_test {

using kv_test::read_file;
using kv_test::write_file;

// A fresh scratch directory (see test_support.h); the process works in it
// while the object lives and goes back where it was before the directory is
// removed.
struct ScratchDir {
    kv_test::ScratchDir made{"kovramel-files"};
    std::string path = made.path;
    std::string previous;

    ScratchDir()
    {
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
            // stays where it is; the removal does not depend on it
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string at(const std::string& name) const { return path + "/" + name; }
};

}  // namespace files_test
