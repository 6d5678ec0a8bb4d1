/*
 * Loads a file or standard input into one string, and gives a written file its name only after all
 * its bytes are out. A write goes through a temporary file beside the target: create, set
 * permissions, write, sync, close, and last rename or link. Failures travel as errno values in
 * `error`, which no function resets, so it has meaning only after a false result.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool read_all(int fd, std::string& text, int& error)
{
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (got == 0) return true;
        // Counts bytes actually read, so input without a known size is bounded too. Exactly 64 MiB
        // passes; one byte more gives EFBIG, with the earlier chunks still in `text`.
        if (static_cast<long long>(text.size()) + got > WHOLE_FILE_LIMIT) {
            error = EFBIG;
            return false;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

bool write_all(int fd, const std::string& text, int& error)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        // A write may take only part of the bytes; the next round sends the rest.
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// "data.txt" gives ".", "/data.txt" gives "/" and "a/b.txt" gives "a".
std::string folder_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The permissions of a newly created file: 0666 less the umask.
mode_t new_file_mode()
{
    // The mask can be read only by setting it, hence the second call that restores it. A mask of
    // 022 yields 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Gives the finished temporary file its name; without `replace` an existing
// name is never taken over: the rename refuses it, or, where the file system
// has no such rename, a hard link fails on it and the temporary name goes.
bool give_name(const std::string& temporary, const std::string& path, bool replace, int& error)
{
    if (replace) {
        if (::rename(temporary.c_str(), path.c_str()) == 0) return true;
        error = errno;
        return false;
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors mean the no-replace rename is unsupported; any other, EEXIST included, is
    // final.
    if (errno != EINVAL && errno != ENOSYS) {
        error = errno;
        return false;
    }
    if (::link(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        return false;
    }
    ::unlink(temporary.c_str());
    return true;
}

}  // namespace

bool whole_file_read(const std::string& path, std::string& text, int& error)
{
    text.clear();
    if (path == "-") return read_all(STDIN_FILENO, text, error);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat st {};
    // Opening a directory read-only succeeds, so it has to be recognised here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = EISDIR;
        return false;
    }
    bool ok = read_all(fd, text, error);
    ::close(fd);
    return ok;
}

bool whole_file_exists(const std::string& path, bool& directory)
{
    struct stat st {};
    directory = false;
    if (::stat(path.c_str(), &st) == 0) {
        directory = S_ISDIR(st.st_mode);
        return true;
    }
    // stat follows links and fails on a dangling one; lstat still finds the link itself.
    return ::lstat(path.c_str(), &st) == 0;
}

bool whole_file_write(const std::string& path, const std::string& text, bool replace, int& error)
{
    // "out/a.txt" becomes "out/.a.txt.XXXXXX". Sharing the folder keeps the rename within one file
    // system.
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string temporary = folder_of(path) + "/." + base + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = errno;
        return false;
    }
    // mkstemp creates the file with mode 0600, so the usual permissions are set explicitly.
    bool ok = ::fchmod(fd, new_file_mode()) == 0 || (error = errno, false);
    ok = ok && write_all(fd, text, error);
    ok = ok && (::fsync(fd) == 0 || (error = errno, false));
    // The descriptor is closed even after a failure, but an earlier error is kept.
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    ok = ok && give_name(temporary, path, replace, error);
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool whole_file_write_stdout(const std::string& text, int& error)
{
    return write_all(STDOUT_FILENO, text, error);
}
