/*
 * Turns report names into targets, and opens, writes, cuts and closes the files and devices behind
 * them. Files and devices are both opened through open_for_writing, which does not wait for the
 * open but hands back a blocking descriptor. An existing file is judged by the identity of the
 * descriptor already open, not by its path, so the file that was checked is the file that is
 * written. Opening truncates nothing: after output_write_all the caller cuts a replaced file that
 * was longer, and then closes it.
 */
#include "platform/output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/open_file.h"

namespace {

struct DeviceMapping {
    const char* name;
    OutputTargetKind kind;
    const char* path;
};

// Names are compared whole, so COM5 and nul.lis match no row and become files. AUX and COM1 lead
// to the same port.
constexpr DeviceMapping DEVICES[] = {
    {"NUL", OutputTargetKind::Device, "/dev/null"},
    {"AUX", OutputTargetKind::Device, "/dev/ttyS0"},
    {"COM1", OutputTargetKind::Device, "/dev/ttyS0"},
    {"COM2", OutputTargetKind::Device, "/dev/ttyS1"},
    {"COM3", OutputTargetKind::Device, "/dev/ttyS2"},
    {"COM4", OutputTargetKind::Device, "/dev/ttyS3"},
    {"PRN", OutputTargetKind::Printer, ""},
    {"LPT1", OutputTargetKind::Printer, ""},
    {"LPT2", OutputTargetKind::Printer, ""},
    {"LPT3", OutputTargetKind::Printer, ""},
    {"LPT4", OutputTargetKind::Printer, ""},
};

// Changes only a to z and asks no locale, so the bytes of other UTF-8 characters stay as they are.
std::string ascii_upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

// Opened without waiting, then switched back to ordinary blocking writes.
int open_for_writing(const std::string& path, int flags, int& error)
{
    const int fd = open_without_waiting(path, flags | O_WRONLY);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    int status = fcntl(fd, F_GETFL);
    // If O_NONBLOCK stayed set, a full pipe or a busy serial line could make write fail with
    // EAGAIN, which output_write_all returns as an error. errno is saved before close, which may
    // change it.
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        error = errno;
        close(fd);
        return -1;
    }
    error = 0;
    return fd;
}

FileIdentity identity_of(const struct stat& st)
{
    FileIdentity id;
    id.known = true;
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.inode = static_cast<unsigned long long>(st.st_ino);
    id.regular = S_ISREG(st.st_mode);
    id.size = id.regular ? static_cast<long long>(st.st_size) : 0;
    return id;
}

// A new file only: nothing that is there already is opened, also not through a link.
OutputOpenStatus create_new_file(const std::string& path, int& fd, FileIdentity& opened, int& error)
{
    // O_EXCL makes looking and creating a single step: a file that appears just before the call
    // gives EEXIST and is not opened.
    fd = open_for_writing(path, O_CREAT | O_EXCL | O_NOFOLLOW, error);
    if (fd < 0) return error == EEXIST ? OutputOpenStatus::Exists : OutputOpenStatus::Failed;
    opened = descriptor_identity(fd);
    return OutputOpenStatus::Opened;
}

}  // namespace

OutputTarget output_target_for(std::string_view name)
{
    std::string upper = ascii_upper(name);
    for (const auto& device : DEVICES) {
        if (upper == device.name) return {device.kind, device.path};
    }
    std::string path(name);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return {OutputTargetKind::File, path};  // a name's bytes as the file system holds them
}

FileIdentity file_identity(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return identity_of(st);
}

FileIdentity descriptor_identity(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) return {};
    return identity_of(st);
}

bool same_file_identity(const FileIdentity& a, const FileIdentity& b)
{
    // An unknown identity matches nothing, not even another unknown one, so a default protect
    // guards no file and a default agreed permits none. The size is not compared, since writing
    // changes it without making it another file.
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

OutputOpenStatus output_file_open(const std::string& path, bool replace_agreed,
                                  const FileIdentity& agreed, const FileIdentity& protect, int& fd,
                                  FileIdentity& opened, int& error)
{
    fd = -1;
    opened = {};
    if (!replace_agreed) return create_new_file(path, fd, opened, error);
    // Without O_CREAT and O_TRUNC, a file that is refused further down keeps its content. A link
    // that leads nowhere gives ENOENT here too; create_new_file then finds the link itself and
    // answers Exists.
    int file = open_for_writing(path, 0, error);
    if (file < 0) {
        // The file asked about has gone: a new one takes its place, and nothing else.
        if (error == ENOENT && agreed.known) return create_new_file(path, fd, opened, error);
        return OutputOpenStatus::Failed;
    }
    FileIdentity found = descriptor_identity(file);
    // protect is compared before agreed, so the protected file is refused even when it is the one
    // that was agreed to.
    OutputOpenStatus status = OutputOpenStatus::Opened;
    if (!found.known) {
        status = OutputOpenStatus::Failed;
        error = errno;
    } else if (same_file_identity(found, protect)) {
        status = OutputOpenStatus::Protected;
    } else if (!same_file_identity(found, agreed)) {
        status = OutputOpenStatus::Exists;
    }
    if (status != OutputOpenStatus::Opened) {
        close(file);
        return status;
    }
    fd = file;
    opened = found;
    return status;
}

int output_device_open(const std::string& path, int& error)
{
    return open_for_writing(path, 0, error);
}

int output_write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that takes no bytes would leave size unchanged and repeat this loop without end.
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int output_cut(int fd, long long length)
{
    while (ftruncate(fd, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

int output_close(int fd)
{
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    if (close(fd) != 0 && errno != EINTR) return errno;
    return 0;
}
