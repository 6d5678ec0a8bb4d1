#pragma once
// For the data tests: runs a piece of the reader in a child process whose
// console takes its keys from a script and whose screen output is captured,
// and the storage of a data set.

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
#include "data/data_storage.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "support/exit_actions.h"
#include "storage_fixture.h"
#include "test_support.h"

struct ChildRun {
    std::string out;     // the screen output, each BEL shown as "<BEL>"
    std::string result;  // what the body returned
    int status = -1;     // exit status, or 128 + signal
};

using kv_test::ScratchDir;
using kv_test::show_bells;

// Runs body() in a child: stdin holds `keys`, the console runs with scripted
// input and plain output. The output is handed back as CP437, as the program
// wrote it; the body's result comes back through a file.
inline ChildRun run_in_child(const std::string& keys, const std::function<std::string()>& body)
{
    ScratchDir dir;
    if (dir.path.empty()) return {};
    const std::string result_file = dir.file("result");
    kv_test::ChildOutput child = kv_test::run_child(keys, [&] {
        install_exit_action(console_restore);
        console_start();
        std::string result = body();
        con_flush();
        if (!kv_test::write_file(result_file, result)) ::_exit(121);
    });
    ChildRun run;
    run.status = child.status;
    run.out = show_bells(utf8_to_cp437(child.out));
    run.result = kv_test::read_file(result_file);
    return run;
}

// The data tests' work areas: the data matrix and the reader's.
struct DataTestWork {
    ReaderWork reader;
};
inline bool reserve_test_step(int step, DataMatrix& data, DataTestWork& work)
{
    return reserve_data_step(step, data, work.reader);
}
inline void release_test_step(int step, DataMatrix& data, DataTestWork& work)
{
    release_data_step(step, data, work.reader);
}
using TestStorage = kv_test::TestStorage<DataTestWork>;
