#include "platform/output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>


namespace {

struct DeviceMapping {
    const char* name;
    OutputTargetKind kind;
    const char* path;
};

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
    int fd;
    do {
        fd = open(path.c_str(), flags | O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        error = errno;
        close(fd);
        return -1;
    }
    error = 0;
    return fd;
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

int output_file_create(const std::string& path, int& error)
{
    return open_for_writing(path, O_CREAT | O_TRUNC, error);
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
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int output_close(int fd)
{
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    if (close(fd) != 0 && errno != EINTR) return errno;
    return 0;
}
