// The cpu time of whole processes, two commands side by side: each is a shell
// command line run as `/bin/sh -c LINE`, the two in turn RUNS times (after one
// run of each not counted), and each run's user + system time is the system's
// own account of the finished child (wait4). Prints one line:
//
//     <A median us> <B median us> <median of the ratios A/B, run by run>
//
// Run by run, the ratio holds when the machine's speed drifts during the runs.
//
//     kovramel_process_cpu RUNS 'LINE A' 'LINE B'

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The cpu seconds of one run of `line`; a negative value when it cannot run.
double run_once(const char* line)
{
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", line, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: %s RUNS 'LINE A' 'LINE B'\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    if (run_once(argv[2]) < 0 || run_once(argv[3]) < 0) {
        std::fprintf(stderr, "%s: a command cannot be run\n", argv[0]);
        return 1;
    }
    std::vector<double> a, b, ratio;
    for (int r = 0; r < runs; ++r) {
        double ta = run_once(argv[2]);
        double tb = run_once(argv[3]);
        if (ta < 0 || tb < 0) return 1;
        a.push_back(ta);
        b.push_back(tb);
        if (tb > 0) ratio.push_back(ta / tb);
    }
    std::printf("%.1f %.1f %.3f\n", median(a) * 1e6, median(b) * 1e6,
                ratio.empty() ? 0.0 : median(ratio));
    return 0;
}
