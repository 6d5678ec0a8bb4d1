/*
 * Answers questions about files, directories and disk space with POSIX calls. Failures come back
 * as false, as Missing or as a result left at its defaults. No state is kept between calls, and
 * the descriptors and directory handles opened here are closed again before the return, so an
 * answer holds for the moment of the call only. Two helpers carry most of the logic: the write
 * test behind the read-only mark of a directory listing, and the mount-point search behind the
 * space query.
 */
#include "platform/filesys.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/open_file.h"

namespace {

int open_for_reading(const std::string& path)
{
    const int fd = open_without_waiting(path, O_RDONLY);
    return fd;
}

// A failed close of a read-only descriptor is reported, never retried: the
// descriptor is gone either way.
int close_descriptor(int fd)
{
    // EINTR counts as closed. A second close could hit a descriptor that was opened in the
    // meantime under the same number.
    if (close(fd) != 0 && errno != EINTR) return errno;
    return 0;
}

// Both tests must pass. The permission bits come first because access alone would let root write a
// file that has no write bit set.
bool user_may_write(const struct stat& st, const std::string& path)
{
    std::vector<unsigned> groups;
    // The first call only asks for the number of groups. If the second fails, count is -1, the
    // loop adds nothing, and only the effective group is considered.
    int count = getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> list(static_cast<std::size_t>(count));
        count = getgroups(count, list.data());
        for (int i = 0; i < count; ++i) groups.push_back(list[static_cast<std::size_t>(i)]);
    }
    if (!fs_mode_allows_write(st.st_mode, st.st_uid, st.st_gid, geteuid(), getegid(), groups)) {
        return false;
    }
    // A read-only file system, for instance.
    return access(path.c_str(), W_OK) == 0;
}

// "/a/b" is inside "/a" and "/", not inside "/ab".
bool path_is_inside(const std::string& path, const std::string& dir)
{
    // The root needs its own case: it already ends in a slash, so the test below would look for a
    // second one and reject "/a".
    if (dir == "/") return !path.empty() && path[0] == '/';
    if (path.compare(0, dir.size(), dir) != 0) return false;
    return path.size() == dir.size() || path[dir.size()] == '/';
}

// Mount points in /proc/self/mountinfo escape blanks and the like as \ooo.
std::string unescape_mount_field(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three octal digits must follow, otherwise the backslash is kept as it is. "\040" gives 0
        // * 64 + 4 * 8 + 0 = 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '7' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string mount_point_of(const std::string& real_path)
{
    std::string best;
    FILE* f = std::fopen("/proc/self/mountinfo", "re");
    if (f != nullptr) {
        char line[4096];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            // mount-id parent-id major:minor root mount-point ...
            char root[PATH_MAX];
            char point[PATH_MAX];
            if (std::sscanf(line, "%*s %*s %*s %4095s %4095s", root, point) != 2) continue;
            std::string mp = unescape_mount_field(point);
            // The longest mount point that contains the path wins: for "/home/x", "/home" beats
            // "/". Two matches of equal length are the same string, so a tie changes nothing.
            if (path_is_inside(real_path, mp) && mp.size() >= best.size()) best = mp;
        }
        std::fclose(f);
    }
    if (!best.empty()) return best;

    // Without /proc: climb while the device stays the same.
    struct stat st {};
    if (stat(real_path.c_str(), &st) != 0) return {};
    std::string current = real_path;
    // Needs an absolute path without symbolic links, which realpath supplies; so a slash is always
    // found. The last directory before the device number changes is the mount point.
    while (current != "/") {
        std::size_t slash = current.find_last_of('/');
        std::string parent = slash == 0 ? "/" : current.substr(0, slash);
        struct stat pst {};
        if (stat(parent.c_str(), &pst) != 0 || pst.st_dev != st.st_dev) break;
        current = parent;
    }
    return current;
}

}  // namespace

std::string fs_current_directory()
{
    // With a null buffer getcwd allocates the string itself, so it has to be freed here.
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return {};
    std::string result(cwd);
    std::free(cwd);
    return result;
}

bool fs_readable_file(const std::string& path)
{
    int fd = open_for_reading(path);
    if (fd < 0) return false;
    struct stat st {};
    // Asks the open descriptor, not the path, so the answer is about the very file that was
    // opened. Directories have to be ruled out because they can be opened for reading too.
    bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close_descriptor(fd);
    return ok;
}

FsKind fs_kind(const std::string& path)
{
    struct stat st {};
    // stat follows links, so a link whose target is gone is Missing, as is a path that cannot be
    // reached.
    if (stat(path.c_str(), &st) != 0) return FsKind::Missing;
    if (S_ISREG(st.st_mode)) return FsKind::Regular;
    return S_ISDIR(st.st_mode) ? FsKind::Directory : FsKind::Other;
}

bool fs_non_directory_exists(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
    // A link without a target still occupies the name and counts as a non-directory, although
    // fs_kind calls it Missing.
    return lstat(path.c_str(), &st) == 0;
}

FsSize fs_file_size(const std::string& path)
{
    FsSize result;
    int fd = open_for_reading(path);
    if (fd < 0) return result;
    struct stat st {};
    if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) {
        result.opened = true;
        // Only a regular file has a meaningful size here; a device or pipe counts as opened with
        // size 0. For a directory, opened keeps its default.
        result.size = S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : 0;
    }
    result.close_error = close_descriptor(fd);
    return result;
}

bool fs_same_file(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    // Inode numbers are unique only within one device, so both must match. Hard links and symbolic
    // links to one file count as the same file.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool fs_read_directory(const std::string& path, std::vector<FsDirEntry>& entries)
{
    // Cleared before the open, so a failure leaves no entries of an earlier listing.
    entries.clear();
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    std::string prefix = path;
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        FsDirEntry e;
        e.name = name;
        e.hidden = name[0] == '.';
        std::string full = prefix + name;
        struct stat st {};
        // A link to a directory is listed as a directory; lstat steps in for a link without a
        // target. If both fail, the entry is still listed, with its flags at their defaults.
        if (stat(full.c_str(), &st) == 0 || lstat(full.c_str(), &st) == 0) {
            e.directory = S_ISDIR(st.st_mode);
            e.read_only = !user_may_write(st, full);
        }
        entries.push_back(std::move(e));
    }
    closedir(dir);
    // readdir promises no order. Names are compared byte by byte, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const FsDirEntry& x, const FsDirEntry& y) { return x.name < y.name; });
    return true;
}

FsSpace fs_space(const std::string& path)
{
    FsSpace result;
    std::string existing = path.empty() ? std::string(".") : path;
    struct stat st {};
    // The path need not exist yet: "/a/b/new" falls back to "/a/b", then "/a", until something is
    // found. A relative name with no slash left ends at the current directory.
    while (stat(existing.c_str(), &st) != 0) {
        if (existing == "/") break;
        while (existing.size() > 1 && existing.back() == '/') existing.pop_back();
        std::size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos) {
            existing = ".";
            break;
        }
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
    struct statvfs vfs {};
    if (statvfs(existing.c_str(), &vfs) != 0) return result;
    // Block counts are in units of f_frsize; f_bsize stands in where that is 0.
    unsigned long long unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    result.known = true;
    // f_bavail leaves out the blocks reserved for root, so this is what an ordinary user can fill.
    result.free_bytes = static_cast<unsigned long long>(vfs.f_bavail) * unit;
    result.total_bytes = static_cast<unsigned long long>(vfs.f_blocks) * unit;
    // Mount points are matched as text, which needs the path with its links resolved. If that
    // fails, the sizes still stand and only the mount point is left unset.
    char* real = realpath(existing.c_str(), nullptr);
    if (real != nullptr) {
        result.mount_point = mount_point_of(real);
        std::free(real);
    }
    return result;
}

bool fs_mode_allows_write(unsigned mode, unsigned file_uid, unsigned file_gid, unsigned uid,
                          unsigned gid, const std::vector<unsigned>& extra_groups)
{
    // Only the first class that fits decides. With mode 0464 the owner is refused, although the
    // group may write.
    if (uid == file_uid) return (mode & S_IWUSR) != 0;
    bool in_group = gid == file_gid || std::find(extra_groups.begin(), extra_groups.end(),
                                                 file_gid) != extra_groups.end();
    if (in_group) return (mode & S_IWGRP) != 0;
    return (mode & S_IWOTH) != 0;
}
