// The clock: local midnight worked out once, and again when a reading leaves its day.
#include "platform/clock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// A time source and a calendar of UTC days, both scripted by the test.
timespec fake_now{};
int calendar_calls = 0;
std::time_t day_length = 86400;

timespec FakeNow() {
    return fake_now;
}

void FakeCalendar(std::time_t now, std::time_t& midnight, std::time_t& next) {
    ++calendar_calls;
    midnight = now - now % 86400;
    next = midnight + day_length;
}

constexpr std::time_t Day = 86400 * std::time_t{19000};  // a UTC midnight

void SetNow(std::time_t seconds, long nanoseconds = 0) {
    fake_now = {seconds, nanoseconds};
}

class DayClockTest : public testing::Test {
protected:
    void SetUp() override {
        calendar_calls = 0;
        day_length = 86400;
    }
};

TEST_F(DayClockTest, MidnightIsWorkedOutOnceADay) {
    DayClock clock(FakeNow, FakeCalendar);
    SetNow(Day + 10, 250000000);
    EXPECT_EQ(clock.Read(), 10.25f);
    SetNow(Day + 20000);
    EXPECT_EQ(clock.Read(), 20000.0f);
    SetNow(Day + 86399, 500000000);
    EXPECT_EQ(clock.Read(), 86399.5f);
    EXPECT_EQ(calendar_calls, 1);
}

TEST_F(DayClockTest, StartsAgainAtZeroAfterMidnightAndFollowsTheClockSetBack) {
    DayClock clock(FakeNow, FakeCalendar);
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
    DayClock clock(FakeNow, FakeCalendar);
    SetNow(Day + 100);
    EXPECT_EQ(clock.Read(), 100.0f);
    SetNow(Day + 86405);
    EXPECT_EQ(clock.Read(), 86405.0f);
    EXPECT_EQ(calendar_calls, 1);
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
        const char* zone;
        std::time_t now, midnight, next;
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
        const ScopedTimeZone zone(c.zone);
        std::time_t midnight = 0, next = 0;
        DayClock::LocalCalendar(c.now, midnight, next);
        EXPECT_EQ(midnight, c.midnight) << c.zone << " " << c.now;
        EXPECT_EQ(next, c.next) << c.zone << " " << c.now;
    }
}

}  // namespace
