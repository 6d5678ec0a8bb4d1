#pragma once
// The file system as the file questions see it: the current directory,
// existence and size of files opened read-only, the same-file test, directory
// entries with their attributes and the space of a file system.
//
// Every path here is a UTF-8 text as the operating system takes it. Nothing in
// this file creates, changes or removes anything.

#include <string>
#include <vector>

// The current directory, or an empty text when it cannot be had.
std::string fs_current_directory();

// Whether the path can be opened for reading and is not a directory. Devices
// are opened without waiting (a serial line without carrier does not block).
bool fs_readable_file(const std::string& path);

// What is at the path (links followed), found without opening it, so that
// nothing waits: a FIFO or a device is Other.
enum class FsKind { Missing, Regular, Directory, Other };
FsKind fs_kind(const std::string& path);

// Whether something other than a directory is at the path: a file of any kind,
// also one the user may not read, or a link whose target is missing.
bool fs_non_directory_exists(const std::string& path);

struct FsSize {
    bool opened = false;  // false: the path cannot be opened for reading (or is a directory)
    long long size = 0;   // bytes; 0 for devices and pipes
    int close_error = 0;  // errno of a failed close, 0 when it succeeded
};
// Opens read-only, takes the size and closes again.
FsSize fs_file_size(const std::string& path);

// Both paths exist and reach the same file (same device and inode), whatever
// links or relative forms lead there.
bool fs_same_file(const std::string& a, const std::string& b);

struct FsDirEntry {
    std::string name;        // as the file system gives it (UTF-8 bytes)
    bool directory = false;  // also a link to a directory
    bool hidden = false;     // the name begins with a dot
    bool read_only = false;  // the user may not write it
};
// The entries of a directory, "." and ".." left out, sorted by name. False
// when the directory cannot be read; `entries` is then empty.
bool fs_read_directory(const std::string& path, std::vector<FsDirEntry>& entries);

struct FsSpace {
    bool known = false;
    unsigned long long free_bytes = 0;  // available to the user
    unsigned long long total_bytes = 0;
    std::string mount_point;  // where the file system is mounted ("" when not found)
};
// The space of the file system that holds the path; for a path that does not
// exist, the nearest directory above it that does.
FsSpace fs_space(const std::string& path);

// Whether the mode bits (with the owner and group of the file) let the user
// with `uid` and groups `gid`/`extra_groups` write. The privileges of root are
// not taken into account: a file without write permission is read-only to
// every user.
bool fs_mode_allows_write(unsigned mode, unsigned file_uid, unsigned file_gid, unsigned uid,
                          unsigned gid, const std::vector<unsigned>& extra_groups);
