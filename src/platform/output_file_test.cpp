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

std::string slurp(const std::string& path) { return kv_test::read_file(path, kv_test::MISSING_FILE); }

TEST(OutputTarget, MapsTheDeviceNamesAndTurnsBackslashesIntoSlashes)
{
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

TEST(OutputFile, CreatesAndTruncates)
{
    ScratchDir dir;
    std::string path = dir.file("out.lis");
    int err = -1;
    int fd = output_file_create(path, err);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(output_write_all(fd, "a long first content\n", 21), 0);
    EXPECT_EQ(output_close(fd), 0);

    fd = output_file_create(path, err);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(output_write_all(fd, "new\n", 4), 0);
    EXPECT_EQ(output_close(fd), 0);
    EXPECT_EQ(slurp(path), "new\n");
}

TEST(OutputFile, RefusesWhatCannotBeWrittenWithoutWaiting)
{
    ScratchDir dir;
    int err = 0;
    EXPECT_LT(output_file_create(dir.path, err), 0);
    EXPECT_EQ(err, EISDIR);

    EXPECT_LT(output_file_create(dir.file("no/such/dir.lis"), err), 0);
    EXPECT_EQ(err, ENOENT);

    // A FIFO nobody reads would block an ordinary open for ever.
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_LT(output_file_create(fifo, err), 0);
    EXPECT_EQ(err, ENXIO);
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
    EXPECT_LT(output_device_open(missing, err), 0);
    EXPECT_EQ(err, ENOENT);
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
}

TEST(OutputFile, WriteAllReportsAFullDevice)
{
    int err = -1;
    int fd = output_device_open("/dev/full", err);
    if (fd < 0) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(output_write_all(fd, "report\n", 7), ENOSPC);
    EXPECT_EQ(output_close(fd), 0);
}

}  // namespace
