#pragma once
// The one way the platform layer opens a file: without waiting (a FIFO or a
// serial line without carrier does not block the open), without taking a
// terminal as the controlling one, closed across exec, and opened again when
// a signal interrupts the call. -1 with errno set when it cannot be opened.

#include <cerrno>
#include <fcntl.h>
#include <string>

inline int open_without_waiting(const std::string& path, int flags, mode_t mode = 0666)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
