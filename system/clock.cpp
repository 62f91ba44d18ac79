// The clock: seconds since local midnight from the processor's counter (the table of counters),
// anchored to CLOCK_REALTIME; or from CLOCK_REALTIME itself.
#include "system/clock.hpp"

#include <algorithm>
#include <cmath>

#if MIRDOVA_HAS_TSC
#include <cpuid.h>
#endif

namespace {

double SecondsOf(const timespec& t) {
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

std::int64_t NanosecondsOf(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

// ---- The table of counters ------------------------------------------------------------------

namespace {

bool NeverTrusted() {
    return false;
}
double NoStatedRate() {
    return 0;
}

#if MIRDOVA_HAS_TSC
std::uint64_t ReadTsc() {
    return __rdtsc();
}
// Invariant: it runs at a fixed rate in every power state (CPUID 0x80000007 EDX bit 8).
bool TscTrusted() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000000u, &eax, &ebx, &ecx, &edx) && eax >= 0x80000007u &&
           __get_cpuid(0x80000007u, &eax, &ebx, &ecx, &edx) && (edx & (1u << 8)) != 0;
}
#endif

#if MIRDOVA_HAS_CNTVCT
std::uint64_t ReadCntvctCall() {
    return ReadCntvct();
}
double CntfrqRate() {
    std::uint64_t rate = 0;
    asm volatile("mrs %0, cntfrq_el0" : "=r"(rate));
    return static_cast<double>(rate);
}
// Every 64-bit ARM processor has the timer, and Linux lets programs read its virtual count; it
// runs at a fixed rate by the architecture. Only firmware that left its rate unset says no.
bool CntvctTrusted() {
    return CntfrqRate() > 0;
}
#endif

}  // namespace

constinit const ClockCounter TscCounter = {
    "tsc",
    "the time-stamp counter",
    "which this CPU lacks or does not keep at a fixed rate (no invariant TSC)",
#if MIRDOVA_HAS_TSC
    ReadTsc,
    TscTrusted,
#else
    nullptr,
    NeverTrusted,
#endif
    NoStatedRate};

constinit const ClockCounter CntvctCounter = {
    "cntvct",
    "the ARM generic timer's counter",
    "which only 64-bit ARM processors have, with its rate set by the firmware",
#if MIRDOVA_HAS_CNTVCT
    ReadCntvctCall,
    CntvctTrusted,
    CntfrqRate};
#else
    nullptr,
    NeverTrusted,
    NoStatedRate};
#endif

std::span<const DayClock::Counter> DayClock::Counters() {
    static constexpr Counter Table[] = {&TscCounter, &CntvctCounter};
    return Table;
}

DayClock::Counter DayClock::MachineCounter() {
    for (const Counter counter : Counters()) {
        if (counter->Trusted()) return counter;
    }
    return nullptr;
}

timespec DayClock::RealTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

timespec DayClock::MonotonicTime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

void DayClock::LocalCalendar(std::time_t now, std::time_t& midnight, std::time_t& next) {
    tm day{};
    if (localtime_r(&now, &day) != nullptr) {
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        day.tm_isdst = -1;
        midnight = mktime(&day);
        day.tm_mday += 1;
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        day.tm_isdst = -1;
        next = mktime(&day);
        if (midnight != -1 && next != -1 && midnight <= now && now < next) return;
    }
    // A local time that cannot be had: days of UTC, so that the clock still runs.
    midnight = now - ((now % 86400) + 86400) % 86400;
    next = midnight + 86400;
}

namespace {
bool counter_in_use = true;
}  // namespace

void DayClock::UseCounter(bool use) {
    counter_in_use = use;
}

DayClock::Sources DayClock::SystemSources() {
    return {RealTime, MonotonicTime, counter_in_use ? MachineCounter() : nullptr, LocalCalendar};
}

DayClock::DayClock(Sources sources)
    : sources_(sources), mode_(sources.Machine ? Mode::Calibrating : Mode::System) {}

const char* DayClock::SourceName() const {
    return mode_ == Mode::System ? "clock_gettime" : sources_.Machine->Name;
}

double DayClock::DaySeconds(const timespec& now) {
    double seconds = static_cast<double>(now.tv_sec - midnight_) + now.tv_nsec * 1e-9;
    if (seconds < 0 || seconds >= day_length_) {
        std::time_t next = 0;
        sources_.Midnights(now.tv_sec, midnight_, next);
        day_length_ = static_cast<double>(next - midnight_);
        seconds = static_cast<double>(now.tv_sec - midnight_) + now.tv_nsec * 1e-9;
    }
    return seconds;
}

float DayClock::SystemReading() {
    return static_cast<float>(DaySeconds(sources_.Real()));
}

double DayClock::ReadingSeconds() const {
    if (mode_ == Mode::Counter) {
        return anchor_monotonic_ +
               static_cast<double>(static_cast<std::int64_t>(last_ - anchor_)) * seconds_per_count_;
    }
    // Without the counter, a reading is one of the system clock, which may have been set since
    // the last anchor: the monotonic clock itself is read, just after it.
    return static_cast<double>(NanosecondsOf(sources_.Monotonic())) * 1e-9;
}

float DayClock::CounterWentBack() {
    FallBack();
    return SystemReading();
}

float DayClock::ReadFromSystem() {
    if (mode_ == Mode::System) return SystemReading();
    // The counter on both sides of the kernel's readings; its middle stands for them. The
    // thread may lose the processor in between (for milliseconds, on a busy machine), so the
    // narrowest of a few tries is taken: at least two, more while both are much wider than the
    // narrowest ever seen.
    struct Sample {
        std::uint64_t Count, Window;
        timespec Real;
        double Monotonic;
    } sample{};
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        const std::uint64_t before = Count();
        const timespec real = sources_.Real();
        const timespec monotonic = sources_.Monotonic();
        const std::uint64_t after = Count();
        if (after < before || before < last_) {
            FallBack();
            return static_cast<float>(DaySeconds(real));
        }
        last_ = after;
        const std::uint64_t window = after - before;
        if (attempt == 0 || window < sample.Window)
            sample = {before + window / 2, window, real, SecondsOf(monotonic)};
        if (attempt >= 1 && sample.Window <= 4 * narrowest_) break;
    }
    narrowest_ = std::min(narrowest_, sample.Window);
    const double seconds = DaySeconds(sample.Real);
    ++health_.Anchors;

    if (!started_) {
        started_ = true;
        start_count_ = sample.Count;
        start_monotonic_ = sample.Monotonic;
    } else {
        const double since_start = sample.Monotonic - start_monotonic_;
        const double counted_since_start = static_cast<double>(sample.Count - start_count_);
        if (mode_ == Mode::Counter) {
            const double kernel = sample.Monotonic - anchor_monotonic_;
            const double counted = static_cast<double>(sample.Count - anchor_) * seconds_per_count_;
            // Each anchor's count stands for its kernel readings within half its window.
            const double uncertainty =
                0.5 * static_cast<double>(sample.Window + anchor_window_) * seconds_per_count_;
            health_.LargestDisagreement =
                std::max(health_.LargestDisagreement, std::fabs(counted - kernel));
            if (std::fabs(counted - kernel) >
                std::max(MaxDisagreement, SlewAllowance * kernel) + uncertainty) {
                FallBack();
                return static_cast<float>(seconds);
            }
        }
        if (since_start >= CalibrationSeconds) {
            // A counter that stands still, or a monotonic clock that does, has no rate to use.
            if (counted_since_start <= 0 || since_start <= 0) {
                FallBack();
                return static_cast<float>(seconds);
            }
            seconds_per_count_ = since_start / counted_since_start;
            const double stated = sources_.Machine->StatedRate();
            if (stated > 0 && std::fabs(seconds_per_count_ * stated - 1) > RateTolerance) {
                FallBack();
                return static_cast<float>(seconds);
            }
            mode_ = Mode::Counter;
        }
    }
    anchor_ = sample.Count;
    anchor_window_ = sample.Window;
    anchor_seconds_ = seconds;
    anchor_monotonic_ = sample.Monotonic;
    return static_cast<float>(seconds);
}
