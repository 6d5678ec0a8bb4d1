#pragma once
// Files and devices the reports are written to: where a report name leads on
// this system, opening for writing, writing everything, closing.

#include <cstddef>
#include <string>
#include <string_view>

enum class OutputTargetKind { File, Device, Printer };

struct OutputTarget {
    OutputTargetKind kind = OutputTargetKind::File;
    std::string path;  // UTF-8 path for a file or device; empty for the printer
};

// Where a report name (UTF-8, as the file system holds names) leads. The DOS
// device names, compared in upper case, are mapped: NUL to /dev/null, AUX and
// COM1-COM4 to /dev/ttyS0 to /dev/ttyS3, PRN and LPT1-LPT4 to the print
// spooler. Any other name is a file: "\" becomes "/", the bytes stay as they are.
OutputTarget output_target_for(std::string_view name);

// Creates the file or truncates an existing one. Opening never waits (a FIFO
// without a reader is refused). Returns the descriptor, or -1 with `error` set.
int output_file_create(const std::string& path, int& error);

// Opens an existing device for writing; never creates anything and never waits
// for a serial line's carrier. Returns the descriptor, or -1 with `error` set.
int output_device_open(const std::string& path, int& error);

// Writes all bytes, across short writes and interruptions. 0, or the errno of the failure.
int output_write_all(int fd, const char* data, std::size_t size);

// Closes the descriptor. 0, or the errno of the failure.
int output_close(int fd);
