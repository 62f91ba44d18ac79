// Preloaded into a benchmark (LD_PRELOAD) by bench/clock_sources.py: every clock_gettime and
// gettimeofday becomes a real system call, as on a machine whose kernel cannot read its clock
// source in user space (hpet, acpi_pm, or a TSC it marked unstable), where the vDSO falls back
// to the system call. The program is unchanged; only the price of asking the kernel rises.
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

extern "C" {

int clock_gettime(clockid_t clock, struct timespec* now) {
    return static_cast<int>(syscall(SYS_clock_gettime, clock, now));
}

int gettimeofday(struct timeval* now, void* zone) {
    return static_cast<int>(syscall(SYS_gettimeofday, now, zone));
}

}  // extern "C"
