// The clock: seconds since local midnight, read many millions of times a second.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>

#if defined(__x86_64__) && defined(__GNUC__)
#include <x86intrin.h>
#define MIRDOVA_HAS_TSC 1
#elif defined(__aarch64__) && defined(__GNUC__)
#define MIRDOVA_HAS_CNTVCT 1
#endif

// A counter of fixed rate that the clock can read in place of the kernel's clock: one row of
// the table of counters (DayClock::Counters), as the drawing kernel sets are rows of theirs. A
// row whose processor family this compiler does not build is named and never trusted.
struct ClockCounter {
    const char* Name;     // lower case: the clock source a record names, a word MIRDOVA_CLOCK takes
    const char* What;     // for messages: "the time-stamp counter"
    const char* Lacking;  // why a machine may not offer it, for messages: "which ..."
    std::uint64_t (*Read)();
    bool (*Trusted)();  // whether it runs at a fixed rate on this processor and system
    // The counts a second that the processor states for it, which the calibration against the
    // kernel's clock must confirm; 0 where it states none.
    double (*StatedRate)();
};

// The rows: the x86 time-stamp counter (rdtsc), and the virtual count of the ARM generic timer
// (cntvct_el0, its rate in cntfrq_el0).
extern const ClockCounter TscCounter;
extern const ClockCounter CntvctCounter;

// Seconds since the local midnight of the current day, at single precision. Local midnight is
// worked out once (a time-zone lookup costs far more than a reading) and again only when a
// reading falls outside the day it belongs to: at the next midnight, after the clock was set
// to another day, or when it went back before midnight. Within a day the reading is the time
// elapsed since midnight, so on the day of a daylight-saving change it runs on past the switch
// without a jump. A change of time zone while the program runs is not noticed.
//
// Where the processor has a counter of fixed rate (the invariant time-stamp counter of x86-64,
// CPUID 0x80000007 EDX bit 8; the generic timer of 64-bit ARM, which every such processor has),
// Read converts that counter instead of asking the kernel: on x86 about 11 ns a reading on any
// kernel clock source, where clock_gettime costs 25 to 30 ns through the vDSO and several hundred
// where the kernel cannot read its clock source in user space (hpet, acpi_pm, a TSC it marked
// unstable) and every reading is a system call. The counts of the tests then measure the
// drawing, not the kernel's clock source.
//
// How the counter is kept honest:
// - ReadFromSystem is one real reading of CLOCK_REALTIME, and the counter's readings run on
//   from it (the anchor). The program calls it where it reads the clock outside a measured loop
//   anyway (the end of every slice, every menu pass), so a reading is never more than one
//   slice's counting away from the system clock, and a system clock that is set or steps (by
//   hand or by time synchronisation) is followed at the next anchor.
// - The counter's rate is measured against the kernel's CLOCK_MONOTONIC, which no setting of
//   the system clock moves: from the first ReadFromSystem until one at least CalibrationSeconds
//   later, the readings are the system clock's own; from then on the rate is measured again at
//   every anchor over the whole time since the first. A counter whose processor states its rate
//   (ARM's cntfrq_el0) is given up when the measured rate differs from it by more than
//   RateTolerance: the firmware or the counter is wrong, and either way the readings would be.
// - The clock falls back to clock_gettime for good when the counter is seen going backwards, or
//   when between two anchors it disagrees with CLOCK_MONOTONIC by more than MaxDisagreement
//   (or, after a long pause such as an open message box, by more than SlewAllowance of it, what
//   time synchronisation may slew the kernel's clock by): a kernel that marked the TSC unstable
//   may have had a reason.
class DayClock {
public:
    // The current time of a kernel clock.
    using TimeSource = timespec (*)();
    // A counter of fixed rate, a row of Counters().
    using Counter = const ClockCounter*;
    // The epoch seconds of the midnight that begins the day holding now, and of the next one.
    using Calendar = void (*)(std::time_t now, std::time_t& midnight, std::time_t& next);

    struct Sources {
        TimeSource Real;       // the system clock, CLOCK_REALTIME
        TimeSource Monotonic;  // CLOCK_MONOTONIC
        Counter Machine;       // the machine's counter; nullptr: every reading asks the kernel
        Calendar Midnights;
    };

    static constexpr double CalibrationSeconds = 0.02;
    static constexpr double MaxDisagreement = 0.001;
    static constexpr double SlewAllowance = 0.001;
    // An anchor reads the counter on both sides of the kernel's readings, up to this many
    // times, and keeps the try whose two counter readings lie closest together.
    static constexpr int MaxAttempts = 4;
    static constexpr double RateTolerance = 0.01;

    static timespec RealTime();       // CLOCK_REALTIME
    static timespec MonotonicTime();  // CLOCK_MONOTONIC
    // The table of counters, in the order the machine's counter is looked for.
    static std::span<const Counter> Counters();
    // The first counter of the table that this processor and system run at a fixed rate (the
    // time-stamp counter where the processor says it runs at a fixed rate in every state, the
    // generic timer on 64-bit ARM); nullptr where there is none.
    static Counter MachineCounter();
    static void LocalCalendar(std::time_t now, std::time_t& midnight, std::time_t& next);
    // The system's: the two kernel clocks, the machine's counter where there is one (and its
    // use is not turned off below), local days.
    static Sources SystemSources();
    // Whether SystemSources offers the machine's counter from now on: on at start; off, every
    // reading asks the kernel (MIRDOVA_CLOCK=system).
    static void UseCounter(bool use);

    explicit DayClock(Sources sources = SystemSources());

    float Read();
    float ReadFromSystem();

    // The clock behind the readings: the counter's name ("tsc", "cntvct") while it serves or is
    // being calibrated, "clock_gettime" where there is none or after a fall back.
    const char* SourceName() const;

    // The time of the last reading (Read or ReadFromSystem) in seconds at double precision on
    // CLOCK_MONOTONIC's time base, which no setting of the system clock and no midnight moves:
    // for the real length of what lay between two readings. With the counter, worked out here
    // from what the reading kept, so that a reading costs nothing more; without it, a reading of
    // CLOCK_MONOTONIC when asked (a reading of the system clock cannot tell whether the clock
    // was set since the last anchor).
    double ReadingSeconds() const;

    // What the clock saw of itself, for the record of a run.
    struct Health {
        std::int64_t Anchors = 0;        // real readings that set the counter's anchor
        double LargestDisagreement = 0;  // seconds, between the counter and CLOCK_MONOTONIC
        bool FellBack = false;           // from the counter to clock_gettime for good
    };
    const Health& Report() const { return health_; }

private:
    enum class Mode { System, Calibrating, Counter };

    std::uint64_t Count() const;
    // The seconds of a time since the midnight of its day; works out the day when needed.
    double DaySeconds(const timespec& now);
    float SystemReading();
    float CounterWentBack();
    void FallBack() {
        health_.FellBack = health_.FellBack || mode_ != Mode::System;
        mode_ = Mode::System;
    }

    Sources sources_;
    Mode mode_;
    std::time_t midnight_ = 0;
    double day_length_ = 0;  // seconds from midnight_ to the next midnight; 0 until known

    // The anchor: a counter value, the day seconds and the monotonic time it stands for.
    std::uint64_t anchor_ = 0;
    double anchor_seconds_ = 0;
    double anchor_monotonic_ = 0;
    std::uint64_t anchor_window_ = 0;  // the counts between the readings around the anchor's
    std::uint64_t last_ = 0;           // the highest counter value read
    std::uint64_t narrowest_ = UINT64_MAX / 8;  // the narrowest window of an anchor yet
    double seconds_per_count_ = 0;
    // The calibration's start, from the first ReadFromSystem.
    bool started_ = false;
    std::uint64_t start_count_ = 0;
    double start_monotonic_ = 0;
    Health health_;
};

#if MIRDOVA_HAS_CNTVCT
// The generic timer's virtual count; the barrier keeps the read from being taken before the
// instructions ahead of it, as the kernel's own reading of it does.
inline std::uint64_t ReadCntvct() {
    std::uint64_t count = 0;
    asm volatile("isb\n\tmrs %0, cntvct_el0" : "=r"(count)::"memory");
    return count;
}
#endif

// The system's counter is read in place: the call through the pointer would cost a sixth of a
// reading. A scripted counter (the tests') goes through the pointer.
inline std::uint64_t DayClock::Count() const {
#if MIRDOVA_HAS_TSC
    if (sources_.Machine == &TscCounter) return __rdtsc();
#elif MIRDOVA_HAS_CNTVCT
    if (sources_.Machine == &CntvctCounter) return ReadCntvct();
#endif
    return sources_.Machine->Read();
}

inline float DayClock::Read() {
    if (mode_ == Mode::Counter) [[likely]] {
        const std::uint64_t now = Count();
        if (now < last_) [[unlikely]]
            return CounterWentBack();
        last_ = now;
        const double seconds =
            anchor_seconds_ +
            static_cast<double>(static_cast<std::int64_t>(now - anchor_)) * seconds_per_count_;
        // Past the day's end the calendar is needed: a real reading works it out.
        if (seconds < day_length_) [[likely]]
            return static_cast<float>(seconds);
        return ReadFromSystem();
    }
    return SystemReading();
}
