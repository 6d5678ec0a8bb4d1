/*
 * Checks where report names lead and what opening, writing, cutting and closing do to real files
 * and devices. The main test runs a table of situations, each in its own scratch directory: it
 * notes the identity of the file at the name, changes what is there, opens it, and then looks at
 * every file involved. The other tests take paths that cannot be opened for writing, a missing
 * device and a device that is full, and compare the errno values that come back.
 */
#include "platform/output_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using kv_test::ScratchDir;

// A missing file gives the MISSING_FILE marker instead of an empty text, so the tests can tell it
// from a file that is there but empty.
std::string slurp(const std::string& path)
{
    return kv_test::read_file(path, kv_test::MISSING_FILE);
}

TEST(OutputTarget, MapsTheDeviceNamesAndTurnsBackslashesIntoSlashes)
{
    // Besides the mapped names in mixed case, the rows hold near misses: com5 has a number outside
    // the table, lpt has none, and nul.lis has an ending. All three must stay files with their
    // spelling unchanged.
    const struct {
        const char* name;
        OutputTargetKind kind;
        std::string path;
    } cases[] = {
        {"nul", OutputTargetKind::Device, "/dev/null"},
        {"NUL", OutputTargetKind::Device, "/dev/null"},
        {"Aux", OutputTargetKind::Device, "/dev/ttyS0"},
        {"com1", OutputTargetKind::Device, "/dev/ttyS0"},
        {"COM4", OutputTargetKind::Device, "/dev/ttyS3"},
        {"prn", OutputTargetKind::Printer, ""},
        {"LPT1", OutputTargetKind::Printer, ""},
        {"lpt4", OutputTargetKind::Printer, ""},
        {"com5", OutputTargetKind::File, "com5"},
        {"lpt", OutputTargetKind::File, "lpt"},
        {"nul.lis", OutputTargetKind::File, "nul.lis"},
        {"work\\out.lis", OutputTargetKind::File, "work/out.lis"},
        {"/home/u/OUT.LIS", OutputTargetKind::File, "/home/u/OUT.LIS"},
        // A name reaches the file system as it is spelled (UTF-8, any character).
        {"\xc3\xa4\xc3\xb6.lis", OutputTargetKind::File, "\xc3\xa4\xc3\xb6.lis"},
        {"\xc5\x82x\xe2\x82\xac.lis", OutputTargetKind::File, "\xc5\x82x\xe2\x82\xac.lis"},
    };
    for (const auto& c : cases) {
        OutputTarget target = output_target_for(c.name);
        EXPECT_EQ(target.kind, c.kind) << c.name;
        EXPECT_EQ(target.path, c.path) << c.name;
    }
}

// What a report file's opening may touch: a new file only, or exactly the file
// the user agreed to replace, never the protected one, never through a link put
// in its place.
TEST(OutputFile, OpensOnlyANewFileOrTheOneAgreedTo)
{
    // LinkToProtected, Swapped and Gone change the name after the user was asked, which is the
    // moment agreed stands for. Plain leaves the file alone, so the same setup serves both answers
    // of the user.
    enum class Setup { Missing, Plain, LinkToOther, DanglingLink, LinkToProtected, Swapped, Gone };
    struct Case {
        const char* what;
        Setup setup;
        bool agreed;  // the user agreed to replace what was at the name when asked
        OutputOpenStatus want;
    };
    const Case cases[] = {
        {"a new name", Setup::Missing, false, OutputOpenStatus::Opened},
        {"an existing file not agreed to", Setup::Plain, false, OutputOpenStatus::Exists},
        {"a link to another file", Setup::LinkToOther, false, OutputOpenStatus::Exists},
        {"a link that leads nowhere", Setup::DanglingLink, false, OutputOpenStatus::Exists},
        {"the file agreed to", Setup::Plain, true, OutputOpenStatus::Opened},
        {"a link to the protected file in its place", Setup::LinkToProtected, true,
         OutputOpenStatus::Protected},
        {"another file in its place", Setup::Swapped, true, OutputOpenStatus::Exists},
        {"the file agreed to has gone", Setup::Gone, true, OutputOpenStatus::Opened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.file("out.lis");
        const std::string other = dir.write("other.txt", "other\n");
        const std::string data = dir.write("data.dat", "X Y\n1 2\n");
        if (c.setup != Setup::Missing && c.setup != Setup::DanglingLink)
            dir.write("out.lis", "old report\n");
        // Taken before the switch below changes the name, as a program would ask first and open
        // later. For Missing and DanglingLink nothing can be reached yet, so this identity is
        // unknown.
        const FileIdentity asked = file_identity(path);
        switch (c.setup) {
        case Setup::LinkToOther:
            ASSERT_EQ(unlink(path.c_str()), 0);
            ASSERT_EQ(symlink(other.c_str(), path.c_str()), 0);
            break;
        case Setup::DanglingLink:
            ASSERT_EQ(symlink(dir.file("nowhere.lis").c_str(), path.c_str()), 0);
            break;
        case Setup::LinkToProtected:
            ASSERT_EQ(unlink(path.c_str()), 0);
            ASSERT_EQ(symlink(data.c_str(), path.c_str()), 0);
            break;
        case Setup::Swapped:
            ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
            // The rename took other.txt away; it is written again so that the check of its content
            // below holds for this row as well.
            dir.write("other.txt", "other\n");
            break;
        case Setup::Gone: ASSERT_EQ(unlink(path.c_str()), 0); break;
        default: break;
        }
        // Read through links, so for a link this is the content of its target, or the marker when
        // the link leads nowhere.
        const std::string before = slurp(path);
        int fd = -1;
        FileIdentity opened;
        int err = 0;
        OutputOpenStatus status =
            output_file_open(path, c.agreed, asked, file_identity(data), fd, opened, err);
        EXPECT_EQ(status, c.want) << err;
        EXPECT_EQ(slurp(data), "X Y\n1 2\n");
        EXPECT_EQ(slurp(other), "other\n");
        // A file here would mean that the open had followed the dangling link and created its
        // target.
        EXPECT_EQ(slurp(dir.file("nowhere.lis")), kv_test::MISSING_FILE);
        // A refusal must hand out no descriptor and leave what the name reaches as it was.
        if (status != OutputOpenStatus::Opened) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(slurp(path), before);
            continue;
        }
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(same_file_identity(opened, file_identity(path)));
        // A replaced file is written over from its start and keeps its old
        // length until it is cut at what was written.
        EXPECT_EQ(opened.size, c.setup == Setup::Plain ? 11 : 0);
        EXPECT_EQ(output_write_all(fd, "new\n", 4), 0);
        // "old report\n" has 11 bytes. Writing "new\n" over the first 4 leaves "new\nreport\n",
        // and only the cut at 4 makes it the new report alone. A file made anew has size 0 and
        // needs no cut.
        if (opened.size > 4) {
            EXPECT_EQ(output_cut(fd, 4), 0);
        }
        EXPECT_EQ(output_close(fd), 0);
        EXPECT_EQ(slurp(path), "new\n");
    }
}

TEST(OutputFile, RefusesWhatCannotBeWrittenWithoutWaiting)
{
    ScratchDir dir;
    int err = 0;
    int fd = -1;
    FileIdentity opened;
    // A directory is there already: it is never a new file.
    EXPECT_EQ(output_file_open(dir.path, false, {}, {}, fd, opened, err), OutputOpenStatus::Exists);
    // Here the directory is itself the file agreed to, so the refusal comes from the system, which
    // opens no directory for writing, and not from the comparison of identities.
    EXPECT_EQ(output_file_open(dir.path, true, file_identity(dir.path), {}, fd, opened, err),
              OutputOpenStatus::Failed);
    EXPECT_EQ(err, EISDIR);

    // The missing part is the parent directory, which O_CREAT does not make, so even a new file
    // fails with ENOENT.
    EXPECT_EQ(output_file_open(dir.file("no/such/dir.lis"), false, {}, {}, fd, opened, err),
              OutputOpenStatus::Failed);
    EXPECT_EQ(err, ENOENT);

    // A FIFO nobody reads would block an ordinary open for ever.
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(output_file_open(fifo, true, file_identity(fifo), {}, fd, opened, err),
              OutputOpenStatus::Failed);
    // ENXIO is the answer of a non-blocking open for writing when no reader has the FIFO open. The
    // agreed identity is the right one, so nothing else stands in the way.
    EXPECT_EQ(err, ENXIO);
    EXPECT_EQ(fd, -1);
}

TEST(OutputDevice, OpensExistingDevicesOnlyAndNeverCreates)
{
    ScratchDir dir;
    int err = -1;
    int fd = output_device_open("/dev/null", err);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(output_write_all(fd, "x", 1), 0);
    EXPECT_EQ(output_close(fd), 0);

    std::string missing = dir.file("ttyS9");
    // The directory is there and can be written, so an open with O_CREAT would succeed here;
    // ENOENT and the access check together show that no plain file took the place of the device.
    EXPECT_LT(output_device_open(missing, err), 0);
    EXPECT_EQ(err, ENOENT);
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
}

TEST(OutputFile, WriteAllReportsAFullDevice)
{
    int err = -1;
    int fd = output_device_open("/dev/full", err);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    // /dev/full opens like any device but answers each write with ENOSPC, so the error has to come
    // from output_write_all; closing afterwards has nothing more to report.
    EXPECT_EQ(output_write_all(fd, "report\n", 7), ENOSPC);
    EXPECT_EQ(output_close(fd), 0);
}

}  // namespace
