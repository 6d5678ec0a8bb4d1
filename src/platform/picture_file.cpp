// Picture files: a new file is made exclusively, with no link followed; an
// existing one is opened without truncation, recognised by device and inode,
// and written over only when it may be replaced.

#include "platform/picture_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/open_file.h"
#include "platform/output_file.h"

namespace {

// Numbered names tried for one picture before it is given up.
constexpr int NUMBERS_TRIED = 10000;

int open_picture(const std::string& path, int flags)
{
    return open_without_waiting(path, flags | O_WRONLY);
}

// What an existing file at the name may not be: the data file, the open
// report, or (without consent) anything this session did not make.
PictureOutcome refusal_of(const FileIdentity& found, const PictureFiles& files, int number,
                          const PictureFileGuard& guard)
{
    if (!guard.input_path.empty() && same_file_identity(found, file_identity(guard.input_path))) {
        return PictureOutcome::RefusedInputFile;
    }
    if (guard.report_fd >= 0 && same_file_identity(found, descriptor_identity(guard.report_fd))) {
        return PictureOutcome::RefusedReportFile;
    }
    const bool made_here =
        files.unfinished_number == number && same_file_identity(found, files.unfinished);
    if (made_here || (number == 1 && picture_replace_allowed())) return PictureOutcome::Shown;
    return PictureOutcome::RefusedExisting;
}

// Writes the bytes over a regular file from its start and cuts it there (not
// emptied first: a file truncated to nothing is flushed when it is closed);
// 0 or the errno of the failure.
int write_whole(int fd, bool regular, const std::string& bytes)
{
    int error = 0;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) error = errno;
    if (error == 0) {
        error = output_write_all(fd, bytes.data(), bytes.size());
        // A picture that could not be written whole leaves nothing of the old one.
        if (regular) {
            const int cut = output_cut(fd, error == 0 ? static_cast<long long>(bytes.size()) : 0);
            if (error == 0) error = cut;
        }
    }
    const int closed = output_close(fd);
    return error != 0 ? error : closed;
}

// Opens the picture file of `number`: a new file, or for the name itself or
// an unfinished file of this session an existing one that may be replaced.
// -1 with `result` set when there is none to write.
int open_numbered(const PictureFiles& files, const std::string& name, int number,
                  const PictureFileGuard& guard, PictureResult& result)
{
    result.path = numbered_picture_path(name, number);
    int fd = open_picture(result.path, O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd >= 0 || errno != EEXIST) {
        if (fd < 0) {
            result.outcome = PictureOutcome::FileFailed;
            result.error_number = errno;
        }
        return fd;
    }
    // A numbered name that is taken is not this picture's, unless this session made it.
    if (number > 1 && number != files.unfinished_number) return -1;
    fd = open_picture(result.path, 0);
    if (fd < 0) {
        result.outcome = PictureOutcome::FileFailed;
        result.error_number = errno;
        return -1;
    }
    result.outcome = refusal_of(descriptor_identity(fd), files, number, guard);
    if (result.outcome == PictureOutcome::Shown) return fd;
    output_close(fd);
    return -1;
}

}  // namespace

bool picture_replace_allowed()
{
    const char* value = std::getenv(PICTURE_REPLACE_VARIABLE);
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

PictureResult write_picture_file(PictureFiles& files, const std::string& name,
                                 const std::string& bytes, const PictureFileGuard& guard)
{
    PictureResult result;
    int number = files.next_number < 1 ? 1 : files.next_number;
    int fd = -1;
    for (int tried = 0; tried < NUMBERS_TRIED; ++tried, ++number) {
        result = PictureResult{};
        fd = open_numbered(files, name, number, guard, result);
        // The name itself is the user's: a refusal there is told. A numbered
        // name that is taken, by whatever, is passed over.
        if (fd >= 0 || number == 1 || result.outcome == PictureOutcome::FileFailed) break;
    }
    if (fd < 0) {
        if (number > 1 && result.outcome != PictureOutcome::FileFailed) {
            result.outcome = PictureOutcome::FileFailed;
            result.error_number = EEXIST;
        }
        return result;
    }
    const FileIdentity written = descriptor_identity(fd);
    result.error_number = write_whole(fd, written.regular, bytes);
    if (result.error_number != 0) {
        // Made by this session: the next picture may take its place.
        files.unfinished_number = number;
        files.unfinished = written;
        files.next_number = number;
        result.outcome = PictureOutcome::FileFailed;
        return result;
    }
    files.unfinished_number = 0;
    files.unfinished = {};
    files.next_number = number + 1;
    result.outcome = PictureOutcome::FileWritten;
    return result;
}
