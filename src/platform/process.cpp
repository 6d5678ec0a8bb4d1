#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <dlfcn.h>

ClockReading read_clock()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    ClockReading r{};
    r.year = local.tm_year + 1900;
    r.month = local.tm_mon + 1;
    r.day = local.tm_mday;
    r.weekday = local.tm_wday;
    r.hour = local.tm_hour;
    r.minute = local.tm_min;
    r.second = local.tm_sec;
    // One hundredth is 10000000 ns, so 987654321 ns gives 98 and the result stays within 0 to 99.
    r.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    return r;
}

// The linker's mark of the program's own ELF header: the start of its image, in a
// static program too, where the dynamic loader knows no objects.
extern "C" const char __ehdr_start[];

std::uintptr_t code_offset(std::uintptr_t address)
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fbase != nullptr) {
        return address - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }
    auto image = reinterpret_cast<std::uintptr_t>(__ehdr_start);
    return address >= image ? address - image : address;
}

int runtime_error_number_for_signal_value(int signal_number, int fpe_code)
{
    // fpe_code matters only for SIGFPE and is ignored for other signals.
    if (signal_number == SIGFPE) {
        switch (fpe_code) {
        case FPE_INTDIV:
        case FPE_FLTDIV: return 200;
        case FPE_FLTOVF: return 205;
        case FPE_FLTUND: return 206;
        default: return 207;
        }
    }
    // Memory faults have no number of their own in the interpretation table.
    return signal_number == SIGBUS ? 212 : 211;
}

int runtime_error_number_for_errno_value(int err, bool writing)
{
    switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR: return 5;
    case EBADF: return 6;
    case EROFS: return 150;
    case ENXIO:
    case ENODEV: return 152;
    case EPIPE: return 160;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
    // The errno values listed just above share this result with the unlisted ones; only here does
    // the direction of the transfer matter.
    default: return writing ? 101 : 100;
    }
}
