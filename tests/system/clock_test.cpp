// The clock: local midnight worked out once, and again when a reading leaves its day; the
// counter calibrated, anchored to the system clock, and given up when it misbehaves.
#include "system/clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <optional>
#include <string>

namespace {

// A machine whose system clock, monotonic clock and counter the test moves, and a calendar of
// UTC days.
std::int64_t real_ns = 0;       // the system clock, nanoseconds since the epoch
std::int64_t monotonic_ns = 0;  // the kernel's monotonic clock
std::uint64_t count = 0;        // the processor's counter
int calendar_calls = 0;
std::time_t day_length = 86400;

timespec FromNanoseconds(std::int64_t ns) {
    return {static_cast<std::time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}
timespec FakeNow() {
    return FromNanoseconds(real_ns);
}
timespec FakeMonotonic() {
    return FromNanoseconds(monotonic_ns);
}
std::deque<std::uint64_t> count_script;  // readings that come before `count`
std::uint64_t FakeCount() {
    if (count_script.empty()) return count;
    const std::uint64_t reading = count_script.front();
    count_script.pop_front();
    return reading;
}

void FakeCalendar(std::time_t now, std::time_t& midnight, std::time_t& next) {
    ++calendar_calls;
    midnight = now - now % 86400;
    next = midnight + day_length;
}

constexpr std::time_t Day = 86400 * std::time_t{19000};  // a UTC midnight
constexpr double CountsPerSecond = 2.345e9;

std::int64_t Nanoseconds(double seconds) {
    return std::llround(seconds * 1e9);
}

void SetNow(std::time_t seconds, long nanoseconds = 0) {
    real_ns = seconds * 1000000000 + nanoseconds;
}

// Time passes: the system and monotonic clocks by the seconds, the counter by the seconds plus
// its own error.
void Pass(double seconds, double counter_error = 0) {
    real_ns += Nanoseconds(seconds);
    monotonic_ns += Nanoseconds(seconds);
    count += static_cast<std::uint64_t>(std::llround((seconds + counter_error) * CountsPerSecond));
}

// Only the counter moves, as if the kernel's clocks were not looked at: what a reading between
// two anchors sees of the passing time.
void Count(double seconds) {
    count += static_cast<std::uint64_t>(std::llround(seconds * CountsPerSecond));
}

// The scripted counter, under the name of a row of the table of counters (the x86 time-stamp
// counter unless a test says otherwise), with the rate its processor states (0: none).
double stated_rate = 0;
bool AlwaysTrusted() {
    return true;
}
double StatedRate() {
    return stated_rate;
}
ClockCounter scripted_counter = {"tsc",     "a scripted counter", "",
                                 FakeCount, AlwaysTrusted,        StatedRate};

DayClock::Sources WithoutCounter() {
    return {FakeNow, FakeMonotonic, nullptr, FakeCalendar};
}
DayClock::Sources WithCounter(const char* name = "tsc") {
    scripted_counter.Name = name;
    return {FakeNow, FakeMonotonic, &scripted_counter, FakeCalendar};
}

class DayClockTest : public testing::Test {
protected:
    void SetUp() override {
        calendar_calls = 0;
        day_length = 86400;
        real_ns = 0;
        monotonic_ns = 1000000000000;
        count = 1ull << 40;
        count_script.clear();
        stated_rate = 0;
    }
    // A clock whose counter serves: the first anchor at the day's second `at`, calibrated by a
    // second anchor 0.1 s later.
    static void Calibrate(DayClock& clock, std::time_t at) {
        SetNow(Day + at);
        clock.ReadFromSystem();
        Pass(0.1);
        EXPECT_EQ(clock.ReadFromSystem(), static_cast<float>(at + 0.1));
        ASSERT_STREQ(clock.SourceName(), "tsc");
    }
};

TEST_F(DayClockTest, MidnightIsWorkedOutOnceADay) {
    DayClock clock(WithoutCounter());
    EXPECT_STREQ(clock.SourceName(), "clock_gettime");
    SetNow(Day + 10, 250000000);
    EXPECT_EQ(clock.Read(), 10.25f);
    SetNow(Day + 20000);
    EXPECT_EQ(clock.ReadFromSystem(), 20000.0f);
    SetNow(Day + 86399, 500000000);
    EXPECT_EQ(clock.Read(), 86399.5f);
    EXPECT_EQ(calendar_calls, 1);
}

TEST_F(DayClockTest, StartsAgainAtZeroAfterMidnightAndFollowsTheClockSetBack) {
    DayClock clock(WithoutCounter());
    SetNow(Day + 86399, 500000000);
    EXPECT_EQ(clock.Read(), 86399.5f);
    SetNow(Day + 86400, 250000000);  // the next day
    EXPECT_EQ(clock.Read(), 0.25f);
    EXPECT_EQ(calendar_calls, 2);
    SetNow(Day + 86399);  // set back before the midnight just passed
    EXPECT_EQ(clock.Read(), 86399.0f);
    EXPECT_EQ(calendar_calls, 3);
    SetNow(Day + 5 * 86400 + 7);  // set forward by days
    EXPECT_EQ(clock.Read(), 7.0f);
    EXPECT_EQ(calendar_calls, 4);
    SetNow(Day + 5 * 86400 + 3);  // set back within the day: midnight stays
    EXPECT_EQ(clock.Read(), 3.0f);
    EXPECT_EQ(calendar_calls, 4);
}

TEST_F(DayClockTest, ALongDayRunsOnPastTwentyFourHours) {
    day_length = 90000;  // the day daylight saving time ends
    DayClock clock(WithoutCounter());
    SetNow(Day + 100);
    EXPECT_EQ(clock.Read(), 100.0f);
    SetNow(Day + 86405);
    EXPECT_EQ(clock.Read(), 86405.0f);
    EXPECT_EQ(calendar_calls, 1);
}

TEST_F(DayClockTest, TheCounterServesOnceCalibratedAndRunsOnFromEachAnchor) {
    DayClock clock(WithCounter());
    EXPECT_STREQ(clock.SourceName(), "tsc");
    SetNow(Day + 10);
    EXPECT_EQ(clock.ReadFromSystem(), 10.0f);
    // Until a calibration of at least CalibrationSeconds, readings are the system clock's own.
    real_ns += Nanoseconds(0.005);
    EXPECT_EQ(clock.Read(), 10.005f);
    Pass(0.001);
    EXPECT_EQ(clock.ReadFromSystem(), 10.006f);  // 1 ms since the first anchor: too short
    Pass(0.024);
    EXPECT_EQ(clock.ReadFromSystem(), 10.030f);  // 25 ms: calibrated

    // Between anchors the counter alone moves the readings, at the rate it was measured at.
    Count(0.05);
    EXPECT_NEAR(clock.Read(), 10.080, 2e-6);
    Count(0.0125);
    EXPECT_NEAR(clock.Read(), 10.0925, 2e-6);
    // The kernel's clocks catch up; the anchor takes the system clock's reading, which the
    // counter's matched.
    real_ns += Nanoseconds(0.0625);
    monotonic_ns += Nanoseconds(0.0625);
    EXPECT_EQ(clock.ReadFromSystem(), 10.0925f);
    Pass(0.1);
    EXPECT_NEAR(clock.Read(), 10.1925, 2e-6);
    EXPECT_STREQ(clock.SourceName(), "tsc");
}

// The calibration's bound from both sides: anchors closer than CalibrationSeconds leave the
// readings to the system clock; from the bound on, the counter serves between anchors.
TEST_F(DayClockTest, TheCalibrationTakesAnIntervalOfAtLeastCalibrationSeconds) {
    for (const double interval :
         {DayClock::CalibrationSeconds - 0.001, DayClock::CalibrationSeconds + 0.001}) {
        SetUp();
        const bool calibrated = interval >= DayClock::CalibrationSeconds;
        SCOPED_TRACE(interval);
        DayClock clock(WithCounter());
        SetNow(Day + 10);
        clock.ReadFromSystem();
        Pass(interval);
        clock.ReadFromSystem();
        // Only the system clock moves: a reading from the counter stands still.
        real_ns += Nanoseconds(0.004);
        EXPECT_NEAR(clock.Read(), 10 + interval + (calibrated ? 0 : 0.004), 1e-5);
    }
}

// Each row of the table serves the same way, under its own name, which the record keeps.
TEST_F(DayClockTest, EveryCounterOfTheTableServesUnderItsName) {
    ASSERT_FALSE(DayClock::Counters().empty());
    for (const DayClock::Counter row : DayClock::Counters()) {
        SCOPED_TRACE(row->Name);
        SetUp();
        DayClock clock(WithCounter(row->Name));
        EXPECT_STREQ(clock.SourceName(), row->Name);
        SetNow(Day + 10);
        clock.ReadFromSystem();
        Pass(0.1);
        EXPECT_EQ(clock.ReadFromSystem(), 10.1f);
        Count(0.05);
        EXPECT_NEAR(clock.Read(), 10.15, 2e-6);
        EXPECT_STREQ(clock.SourceName(), row->Name);
    }
}

// The machine's counter is the row of its own processor family; the other family's row is
// never trusted here.
TEST(ClockCounters, TheMachinesCounterIsTheRowOfItsProcessorFamily) {
    EXPECT_STREQ(TscCounter.Name, "tsc");
    EXPECT_STREQ(CntvctCounter.Name, "cntvct");
#if defined(__aarch64__)
    EXPECT_EQ(DayClock::MachineCounter(), &CntvctCounter);
    EXPECT_GT(CntvctCounter.StatedRate(), 0);
    EXPECT_FALSE(TscCounter.Trusted());
#elif defined(__x86_64__)
    EXPECT_TRUE(DayClock::MachineCounter() == nullptr || DayClock::MachineCounter() == &TscCounter);
    EXPECT_FALSE(CntvctCounter.Trusted());
#endif
    if (const DayClock::Counter counter = DayClock::MachineCounter()) {
        const std::uint64_t first = counter->Read();
        EXPECT_GE(counter->Read(), first);
    }
}

// A counter whose processor states its rate (ARM's cntfrq_el0) serves only where the
// calibration confirms that rate.
TEST_F(DayClockTest, ACounterWhoseStatedRateTheCalibrationDeniesIsGivenUp) {
    const struct {
        double Stated;  // counts a second, as a share of the counter's real rate
        bool Serves;
    } cases[] = {{1.0, true}, {1.009, true}, {0.992, true}, {1.02, false}, {0.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stated);
        SetUp();
        stated_rate = c.Stated * CountsPerSecond;
        DayClock clock(WithCounter("cntvct"));
        SetNow(Day + 10);
        clock.ReadFromSystem();
        Pass(0.1);
        EXPECT_EQ(clock.ReadFromSystem(), 10.1f);
        EXPECT_STREQ(clock.SourceName(), c.Serves ? "cntvct" : "clock_gettime");
        EXPECT_EQ(clock.Report().FellBack, !c.Serves);
        Count(0.05);
        EXPECT_NEAR(clock.Read(), c.Serves ? 10.15 : 10.1, 2e-6);
    }
}

// Between two anchors the readings drift from the system clock by what the counter's rate
// differs from the kernel's; the anchor ends the drift, and a disagreement above the bound
// makes the clock fall back to the system clock for good.
TEST_F(DayClockTest, TheDriftBetweenAnchorsIsBoundedAndBeyondTheBoundTheClockFallsBack) {
    const struct {
        const char* Name;
        double Seconds;       // from one anchor to the next, by the kernel's clocks
        double CounterError;  // what the counter counted beyond them
        bool FallsBack;
    } cases[] = {
        {"a slice, the counter 0.5 ms ahead", 0.1, 0.0005, false},
        {"a slice, 0.9 ms behind", 0.1, -0.0009, false},
        {"a slice, 1.5 ms ahead", 0.1, 0.0015, true},
        {"a slice, 1.5 ms behind", 0.1, -0.0015, true},
        // An hour with a message box open, the kernel's clock slewed by time synchronisation.
        {"an hour, 1.8 s ahead", 3600, 1.8, false},
        {"an hour, 4 s ahead", 3600, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        DayClock clock(WithCounter());
        Calibrate(clock, 10);
        Pass(c.Seconds, c.CounterError);
        // Before the anchor the reading runs on at the counter's rate.
        EXPECT_NEAR(clock.Read(), 10.1 + c.Seconds + c.CounterError, 1e-3);
        // The anchor is the system clock's reading, fall back or not.
        const float system = static_cast<float>(10.1 + c.Seconds);
        EXPECT_EQ(clock.ReadFromSystem(), system);
        EXPECT_STREQ(clock.SourceName(), c.FallsBack ? "clock_gettime" : "tsc");
        Count(0.05);
        EXPECT_NEAR(clock.Read(), c.FallsBack ? system : system + 0.05, 1e-3);
    }
}

TEST_F(DayClockTest, ASystemClockSetBackOrForwardIsFollowedAtTheNextAnchor) {
    DayClock clock(WithCounter());
    Calibrate(clock, 5000);
    Pass(0.05);
    real_ns -= Nanoseconds(3600);  // set back an hour
    // Readings run on from the anchor until the next one takes the new time.
    EXPECT_NEAR(clock.Read(), 5000.15, 1e-3);
    EXPECT_NEAR(clock.ReadFromSystem(), 1400.15, 1e-4);
    Pass(0.05);
    EXPECT_NEAR(clock.Read(), 1400.2, 1e-4);
    Pass(0.05);
    real_ns += Nanoseconds(7200);  // set forward two hours
    EXPECT_NEAR(clock.Read(), 1400.25, 1e-4);
    EXPECT_NEAR(clock.ReadFromSystem(), 8600.25, 1e-3);
    Pass(0.05);
    EXPECT_NEAR(clock.Read(), 8600.3, 1e-3);
    // A step of the system clock says nothing against the counter.
    EXPECT_STREQ(clock.SourceName(), "tsc");
}

// The thread may lose the processor between reading the counter and the kernel's clocks; the
// anchor then takes a try whose readings lie close together.
TEST_F(DayClockTest, AnAnchorIsTakenFromReadingsCloseTogether) {
    DayClock clock(WithCounter());
    Calibrate(clock, 10);
    Pass(0.1);
    // The first try read the counter 2 ms before the kernel's clocks; the second at once.
    const auto two_ms = static_cast<std::uint64_t>(0.002 * CountsPerSecond);
    count_script = {count - two_ms, count};
    EXPECT_EQ(clock.ReadFromSystem(), 10.2f);
    Pass(0.05);
    EXPECT_NEAR(clock.Read(), 10.25, 2e-6);
    EXPECT_STREQ(clock.SourceName(), "tsc");
}

TEST_F(DayClockTest, AReadingPastMidnightStartsAgainFromZero) {
    DayClock clock(WithCounter());
    Calibrate(clock, 86399);  // anchored at 86399.1
    Pass(0.8);
    EXPECT_NEAR(clock.Read(), 86399.9, 0.01);
    EXPECT_EQ(calendar_calls, 1);
    Pass(0.15);  // 0.05 s into the next day
    EXPECT_NEAR(clock.Read(), 0.05, 1e-6);
    EXPECT_EQ(calendar_calls, 2);
    Count(0.01);
    EXPECT_NEAR(clock.Read(), 0.06, 1e-6);
    EXPECT_STREQ(clock.SourceName(), "tsc");
}

TEST_F(DayClockTest, ACounterGoingBackOrStandingStillMakesTheClockFallBackForGood) {
    const struct {
        const char* Name;
        bool Calibrated;  // the fault comes after the calibration
        void (*Fault)();
        bool SeenByRead;  // Read sees it (else the next anchor)
    } cases[] = {
        {"back between anchors", true, [] { count -= 1000; }, true},
        {"back at an anchor", true,
         [] {
             real_ns += 1000000;
             count -= 1000;
         },
         false},
        {"standing still through the calibration", false,
         [] {
             real_ns += Nanoseconds(0.1);
             monotonic_ns += Nanoseconds(0.1);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        DayClock clock(WithCounter());
        SetNow(Day + 10);
        clock.ReadFromSystem();
        if (c.Calibrated) {
            Pass(0.1);
            clock.ReadFromSystem();
        }
        c.Fault();
        const float system = static_cast<float>((real_ns - Day * 1000000000) * 1e-9);
        EXPECT_EQ(c.SeenByRead ? clock.Read() : clock.ReadFromSystem(), system);
        EXPECT_STREQ(clock.SourceName(), "clock_gettime");
        // For good: a counter that runs on again is no longer looked at.
        Count(1);
        EXPECT_EQ(clock.Read(), system);
        EXPECT_EQ(clock.ReadFromSystem(), system);
    }
}

// Sets TZ for the life of the object.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(LocalCalendar, FindsTheLocalMidnightsAroundAnInstant) {
    const struct {
        const char* Zone;
        std::time_t Now, Midnight, Next;
    } cases[] = {
        // 2023-11-14 22:13:20 UTC
        {"UTC0", 1700000000, 1699920000, 1700006400},
        // 2023-11-15 07:13:20 in Tokyo; its midnight is 15:00 UTC the day before
        {"JST-9", 1700000000, 1699974000, 1700060400},
        // 2023-03-26 in Berlin: 23 hours, the clocks go forward at 02:00
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1679835600, 1679785200, 1679868000},
        // 2023-10-29 in Berlin: 25 hours, the clocks go back at 03:00
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1698580000, 1698530400, 1698620400},
    };
    for (const auto& c : cases) {
        const ScopedTimeZone zone(c.Zone);
        std::time_t midnight = 0, next = 0;
        DayClock::LocalCalendar(c.Now, midnight, next);
        EXPECT_EQ(midnight, c.Midnight) << c.Zone << " " << c.Now;
        EXPECT_EQ(next, c.Next) << c.Zone << " " << c.Now;
    }
}

// The real time of a reading runs on the kernel's monotonic clock, at double precision, whatever
// the system clock does: what a slice's and a run's lengths are measured on.
TEST_F(DayClockTest, AReadingsRealTimeRunsOnTheMonotonicClock) {
    for (const bool counter : {true, false}) {
        SCOPED_TRACE(counter ? "counter" : "clock_gettime");
        SetUp();
        DayClock clock(counter ? WithCounter() : WithoutCounter());
        if (counter) {
            Calibrate(clock, 5000);
        } else {
            SetNow(Day + 5000);
            clock.ReadFromSystem();
        }
        const double anchored = clock.ReadingSeconds();
        EXPECT_DOUBLE_EQ(anchored, monotonic_ns * 1e-9);
        Pass(0.0123456);
        clock.Read();
        EXPECT_NEAR(clock.ReadingSeconds() - anchored, 0.0123456, 1e-9);
        // The system clock set back an hour: the real time runs on, at a reading before the
        // next anchor too; the day clock follows the system clock at the latest at that anchor.
        real_ns -= Nanoseconds(3600);
        Pass(0.05);
        clock.Read();
        EXPECT_NEAR(clock.ReadingSeconds() - anchored, 0.0623456, 1e-9);
        Pass(0.05);
        EXPECT_LT(clock.ReadFromSystem(), 5000.0f);
        EXPECT_NEAR(clock.ReadingSeconds() - anchored, 0.1123456, 1e-9);
        EXPECT_EQ(clock.Report().Anchors, counter ? 3 : 0);
        EXPECT_FALSE(clock.Report().FellBack);
    }
}

// The counter's rate comes from the whole time since the first anchor, so one interval whose
// end was read 0.5 ms late (within what an anchor may disagree by) does not skew it.
TEST_F(DayClockTest, TheRateIsTakenOverTheWholeRun) {
    DayClock clock(WithCounter());
    Calibrate(clock, 1000);
    Pass(100);
    clock.ReadFromSystem();
    Pass(0.1, 0.0005);
    clock.ReadFromSystem();
    ASSERT_STREQ(clock.SourceName(), "tsc");
    // The last interval alone would give a rate 0.5 % off: 5 ms over the next second.
    Count(1.0);
    EXPECT_NEAR(clock.Read(), 1000.0 + 0.1 + 100 + 0.1 + 1.0, 2e-4);
    EXPECT_GT(clock.Report().LargestDisagreement, 0.0004);
}

// An anchor's counter value is the middle of the counter readings around the kernel's: a
// counter that moves while the kernel is read (1 ms here) leaves the readings after it right.
TEST_F(DayClockTest, AnAnchorStandsInTheMiddleOfItsReadingWindow) {
    // Two tries of the same width; the first is kept, its middle at the kernel's readings.
    const auto anchor = [](DayClock& clock) {
        const auto half = static_cast<std::uint64_t>(0.0005 * CountsPerSecond);
        count_script = {count - half, count + half, count + half + 1, count + 3 * half + 1};
        clock.ReadFromSystem();
        count_script.clear();
    };
    DayClock clock(WithCounter());
    SetNow(Day + 1000);
    anchor(clock);
    Pass(0.1);
    anchor(clock);
    ASSERT_STREQ(clock.SourceName(), "tsc");
    Count(0.05);
    EXPECT_NEAR(clock.Read(), 1000.15, 1e-4);
    EXPECT_NEAR(clock.ReadingSeconds() - monotonic_ns * 1e-9, 0.05, 1e-6);
}

// A counter that goes back between the first anchor and the calibrating one is no clock to
// trust: the clock falls back for good.
TEST_F(DayClockTest, ACounterGoingBackDuringTheCalibrationMakesTheClockFallBack) {
    DayClock clock(WithCounter());
    SetNow(Day + 1000);
    clock.ReadFromSystem();
    Pass(0.1);
    count -= static_cast<std::uint64_t>(0.5 * CountsPerSecond);  // back half a second
    EXPECT_EQ(clock.ReadFromSystem(), 1000.1f);
    EXPECT_STREQ(clock.SourceName(), "clock_gettime");
    EXPECT_TRUE(clock.Report().FellBack);
}

}  // namespace
