#pragma once
// Helpers of the report tests: a report opened on a file, and a child process
// with the console on scripted keys and plain output, for the screen, the
// page pause and the ends of the program.

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "report/report_writer.h"
#include "support/exit_actions.h"
#include "test_support.h"

namespace report_test {

using kv_test::lines_of;
using kv_test::ScratchDir;

// Opens the report of a test's child; a report that cannot be opened ends
// the child with `status`, which the test sees as its exit status.
inline void open_report_or_end(ReportOutput& out, int status = 9)
{
    if (!open_report_stream(out)) end_program(status);
}

// The whole file, or "<missing>".
inline std::string slurp(const std::string& path)
{
    return kv_test::read_file(path, kv_test::MISSING_FILE);
}

inline void spit(const std::string& path, const std::string& text)
{
    kv_test::write_file(path, text);
}

inline std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A report to a file destination.
inline void prepare_file_report(ReportOutput& out, const std::string& path, int margin = 0,
                                bool formfeed = false)
{
    out.destination_name = path;
    out.to_file = true;
    out.left_margin = margin;
    out.formfeed = formfeed;
    out.columns_per_row = DEFAULT_COLUMNS_PER_ROW;
    out.date_time_text = "Fri-13-October-1995 12:34:56";
    out.input_file_name = "data.dat";
    // What is at the path already counts as asked about and agreed to, as after "OVERWRITE".
    out.replaced = file_identity(output_target_for(path).path);
    out.replace_agreed = out.replaced.known;
}

struct ChildResult {
    int status = -1;     // exit status, or 128 + signal
    std::string screen;  // what the child wrote to standard output
};

inline void flush_console_at_end() { con_flush(); }

// Runs body in a child process with the options' keys as scripted input and
// plain output; the child ends through end_program, the console flushed.
inline kv_test::ChildOutput run_console_child(const kv_test::ChildOptions& options,
                                              const std::function<void()>& body)
{
    return kv_test::run_child(options, [&] {
        install_exit_action(flush_console_at_end);
        console_start();
        body();
        end_program(EXIT_STATUS_OK);
    });
}

inline ChildResult run_in_child(const std::function<void()>& body, const std::string& keys = "")
{
    kv_test::ChildOptions options;
    options.input = keys;
    kv_test::ChildOutput child = run_console_child(options, body);
    return {child.status, child.out};
}

}  // namespace report_test
