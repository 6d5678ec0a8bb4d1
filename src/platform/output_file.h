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

// Which file a path reaches: its device and inode, as the file system has them.
struct FileIdentity {
    bool known = false;  // false: nothing is there (or it cannot be examined)
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool regular = false;
    long long size = 0;  // bytes of a regular file when the identity was taken; 0 for others
};
// The file the path reaches now, links followed.
FileIdentity file_identity(const std::string& path);
// The file an open descriptor holds.
FileIdentity descriptor_identity(int fd);
// Both known and the same file.
bool same_file_identity(const FileIdentity& a, const FileIdentity& b);

// What opening a report file came to.
enum class OutputOpenStatus {
    Opened,
    Exists,     // something is there that the user has not agreed to replace
    Protected,  // the path reaches the file that must never be replaced
    Failed,     // `error` says why
};

// Opens a report file so that what is opened is what was agreed to. Without
// `replace_agreed` only a new file is made: anything at the path, also a link,
// gives Exists. With it, the file at the path (links followed) is opened
// without truncating and must be `agreed`, else Exists (the path now leads to
// another file than the one asked about); it must not be `protect`
// (Protected). An agreed file that has gone meanwhile is made anew, as a new
// file. Opening never waits (a FIFO without a reader is refused). On Opened
// `fd` and `opened` are set.
//
// A replaced file is written over from its start and not emptied first:
// `opened.size` is its old length, and the writer cuts it with output_cut at
// the length it wrote when that is shorter. (Emptying it would cost a forced
// write-back when it is closed: ext4, XFS and btrfs flush a file that was
// truncated to nothing at its close, to guard programs that rewrite a file
// in place; about a quarter of a scripted session's cpu.)
OutputOpenStatus output_file_open(const std::string& path, bool replace_agreed,
                                  const FileIdentity& agreed, const FileIdentity& protect, int& fd,
                                  FileIdentity& opened, int& error);

// Opens an existing device for writing; never creates anything and never waits
// for a serial line's carrier. Returns the descriptor, or -1 with `error` set.
int output_device_open(const std::string& path, int& error);

// Writes all bytes, across short writes and interruptions. 0, or the errno of the failure.
int output_write_all(int fd, const char* data, std::size_t size);

// Cuts a file at `length` bytes (async-signal-safe). 0, or the errno of the failure.
int output_cut(int fd, long long length);

// Closes the descriptor. 0, or the errno of the failure.
int output_close(int fd);
