#pragma once
// A report sent to the printer: a pipe into the print spooler's `lp` command.
//
// `lp` is looked up on PATH and started directly with an argument vector,
// never through a shell; it prints its standard input on the default printer.
// Its own messages go to /dev/null. A spooler that stops reading or dies must
// never hang the program: writes wait at most the time limit for the pipe to
// take more bytes, and closing waits at most the time limit for `lp` to end,
// after which it is killed with everything it started. Either is a failure.

#include <cstddef>
#include <sys/types.h>

constexpr int SPOOLER_TIME_LIMIT_MS = 10000;

struct SpoolerPipe {
    int fd = -1;     // our end of the pipe, non-blocking
    pid_t pid = -1;  // the spooler's process (leader of its own process group)
};

// Starts `lp`. False with `error` set (ENOENT when there is no `lp` on PATH).
bool spooler_open(SpoolerPipe& pipe, int& error);

// Writes all bytes. 0, or the errno of the failure: EPIPE when the spooler is
// gone, ETIMEDOUT when it took nothing for the whole time limit.
int spooler_write_all(SpoolerPipe& pipe, const char* data, std::size_t size);

// Ends the input of the spooler and waits for it. 0 when it ended by itself
// with status 0; otherwise an errno (EIO for a failed job, ETIMEDOUT for one
// that had to be killed). The pipe is always closed and the process reaped.
int spooler_close(SpoolerPipe& pipe);

// The time limit of writing and closing; the default is SPOOLER_TIME_LIMIT_MS.
void spooler_set_time_limit(int milliseconds);
