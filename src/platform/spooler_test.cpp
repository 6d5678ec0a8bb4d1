/*
 * Checks the spooler pipe against small shell scripts that play the part of `lp`, so no real
 * printer is needed. The fixture puts a scratch directory first on PATH and shortens the time
 * limit. Tests that need a command write a script there, run the pipe calls, and compare the
 * returned error numbers and what the script left behind. PATH and the time limit belong to the
 * whole process, so `TearDown` puts them back.
 */
#include "platform/spooler.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Time-outs are really waited for here, so the limit is far below the default 10000.
constexpr int TEST_TIME_LIMIT_MS = 300;

// A scratch directory that holds a fake `lp` and comes first on PATH.
class FakeSpooler : public ::testing::Test {
protected:
    kv_test::ScratchDir scratch{"kv_spooler"};
    std::string dir;
    std::string saved_path;

    void SetUp() override
    {
        ASSERT_FALSE(scratch.path.empty());
        dir = scratch.path;
        const char* path = std::getenv("PATH");
        saved_path = path != nullptr ? path : "";
        // The old PATH stays behind the scratch directory because the scripts need `cat` and
        // `sleep` from it.
        setenv("PATH", (dir + ":" + saved_path).c_str(), 1);
        spooler_set_time_limit(TEST_TIME_LIMIT_MS);
    }
    void TearDown() override
    {
        setenv("PATH", saved_path.c_str(), 1);
        spooler_set_time_limit(SPOOLER_TIME_LIMIT_MS);
    }
    void install_lp(const std::string& body)
    {
        std::string path = dir + "/lp";
        ASSERT_TRUE(kv_test::write_file(path, "#!/bin/sh\n" + body + "\n"));
        // Without execute permission the search on PATH would pass over the script.
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }
    std::string file(const std::string& name) const { return dir + "/" + name; }
};

std::string slurp(const std::string& path)
{
    return kv_test::read_file(path, kv_test::MISSING_FILE);
}

// Whether a process still runs (a zombie nobody reaps counts as gone).
bool process_running(pid_t pid)
{
    std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    if (stat == "<missing>") return false;
    // The name in parentheses may itself hold spaces or parentheses, so the search starts from the
    // end. In `42 (lp) S 1` the last `)` is at 6 and the state letter at 8.
    std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

TEST_F(FakeSpooler, PassesTheWholeReportToLp)
{
    std::string out = file("printed");
    install_lp("cat > '" + out + "'");
    // More than a pipe holds, so the writes must wait for the spooler to read.
    std::string report;
    for (int i = 0; report.size() < 200000; ++i) report += "LINE " + std::to_string(i) + "\n";

    SpoolerPipe pipe;
    int err = -1;
    ASSERT_TRUE(spooler_open(pipe, err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(spooler_write_all(pipe, report.data(), report.size()), 0);
    EXPECT_EQ(spooler_close(pipe), 0);
    EXPECT_EQ(pipe.pid, -1);
    EXPECT_EQ(pipe.fd, -1);
    EXPECT_EQ(slurp(out), report);
}

TEST_F(FakeSpooler, StartsTheLpFoundOnThePathWithoutArguments)
{
    std::string out = file("args");
    install_lp("printf '%s|' \"$0\" \"$#\" > '" + out + "'; cat > /dev/null");
    SpoolerPipe pipe;
    int err = -1;
    ASSERT_TRUE(spooler_open(pipe, err));
    EXPECT_EQ(spooler_close(pipe), 0);
    std::string seen = slurp(out);
    EXPECT_EQ(seen, dir + "/lp|0|");
}

TEST_F(FakeSpooler, NoLpOnThePathCannotBeOpened)
{
    // The scratch directory is now the whole PATH and holds no `lp`, so a real one on the machine
    // can't be found.
    setenv("PATH", dir.c_str(), 1);
    SpoolerPipe pipe;
    int err = 0;
    EXPECT_FALSE(spooler_open(pipe, err));
    EXPECT_EQ(err, ENOENT);
    EXPECT_EQ(pipe.pid, -1);
}

TEST_F(FakeSpooler, ASpoolerThatExitsAtOnceIsABrokenPipe)
{
    install_lp("exit 0");
    SpoolerPipe pipe;
    int err = -1;
    ASSERT_TRUE(spooler_open(pipe, err));
    // Wait until the reading end is gone.
    pollfd p{pipe.fd, 0, 0};  // only POLLERR, which comes when the reader is gone
    for (int tries = 0; tries < 100 && (p.revents & POLLERR) == 0; ++tries) poll(&p, 1, 50);
    ASSERT_NE(p.revents & POLLERR, 0);
    EXPECT_EQ(spooler_write_all(pipe, "report\n", 7), EPIPE);
    spooler_close(pipe);
    EXPECT_EQ(pipe.pid, -1);
}

TEST_F(FakeSpooler, AFailedPrintJobFailsTheClose)
{
    install_lp("cat > /dev/null; exit 3");
    SpoolerPipe pipe;
    int err = -1;
    ASSERT_TRUE(spooler_open(pipe, err));
    EXPECT_EQ(spooler_write_all(pipe, "report\n", 7), 0);
    EXPECT_EQ(spooler_close(pipe), EIO);
}

TEST_F(FakeSpooler, AHungSpoolerTimesOutAndIsKilledWithItsChildren)
{
    std::string pid_file = file("sleeper");
    // The shell never reads its input and waits for a background child in the same process group,
    // whose pid it records.
    install_lp("sleep 1000 & echo $! > '" + pid_file + "'; wait");
    SpoolerPipe pipe;
    int err = -1;
    ASSERT_TRUE(spooler_open(pipe, err));
    pid_t lp = pipe.pid;
    // One MiB is more than a pipe holds by default, so the write has to stall.
    std::string big(1 << 20, 'x');
    EXPECT_EQ(spooler_write_all(pipe, big.data(), big.size()), ETIMEDOUT);
    EXPECT_EQ(spooler_close(pipe), ETIMEDOUT);
    EXPECT_EQ(pipe.pid, -1);
    EXPECT_FALSE(process_running(lp));
    pid_t sleeper = std::atoi(slurp(pid_file).c_str());
    ASSERT_GT(sleeper, 0);
    // The sleeper isn't our child, so `spooler_close` doesn't reap it; it may take a moment to
    // vanish, and gets about 1 second (100 tries of 10 ms).
    bool gone = false;
    for (int tries = 0; tries < 100 && !gone; ++tries) {
        gone = !process_running(sleeper);
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone);
    if (!gone) kill(sleeper, SIGKILL);
}

TEST_F(FakeSpooler, ASpoolerThatNeverEndsFailsTheCloseInTime)
{
    // Reads everything, but does not end at the end of its input.
    install_lp("cat > /dev/null; exec sleep 1000");
    SpoolerPipe pipe;
    int err = -1;
    ASSERT_TRUE(spooler_open(pipe, err));
    EXPECT_EQ(spooler_write_all(pipe, "report\n", 7), 0);
    // Closing resets `pipe`, so the pid is copied first; `exec` makes `sleep` keep that same pid.
    pid_t lp = pipe.pid;
    EXPECT_EQ(spooler_close(pipe), ETIMEDOUT);
    EXPECT_FALSE(process_running(lp));
}

}  // namespace
