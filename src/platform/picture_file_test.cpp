#include "platform/picture_file.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using kv_test::ScratchDir;

// A picture file this session made but could not write whole is its own: the
// next picture takes its place instead of being refused or passed over.
TEST(PictureFiles, AFileThisSessionCouldNotFinishIsTakenAgain)
{
    for (const char* name : {"p.png", "p-x.pbm"}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        const std::string base = dir.file(name);
        const std::string bytes(4096, 'x');
        PictureFiles files;
        // The second picture fails, and the third one takes its file.
        EXPECT_EQ(write_picture_file(files, base, bytes, {}).outcome, PictureOutcome::FileWritten);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 100;
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        PictureResult failed = write_picture_file(files, base, bytes, {});
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(failed.outcome, PictureOutcome::FileFailed);
        EXPECT_EQ(failed.error_number, EFBIG);
        EXPECT_EQ(failed.path, numbered_picture_path(base, 2));

        PictureResult again = write_picture_file(files, base, bytes, {});
        EXPECT_EQ(again.outcome, PictureOutcome::FileWritten);
        EXPECT_EQ(again.path, numbered_picture_path(base, 2));
        EXPECT_EQ(kv_test::read_file(again.path), bytes);
        EXPECT_EQ(write_picture_file(files, base, bytes, {}).path, numbered_picture_path(base, 3));
    }
}

}  // namespace
