// The clock: seconds since local midnight, read many millions of times a second.
#pragma once

#include <ctime>

// Seconds since the local midnight of the current day, at single precision. Local midnight is
// worked out once (a time-zone lookup costs far more than a reading) and again only when a
// reading falls outside the day it belongs to: at the next midnight, after the clock was set
// to another day, or when it went back before midnight. Within a day the reading is the time
// elapsed since midnight, so on the day of a daylight-saving change it runs on past the switch
// without a jump. A change of time zone while the program runs is not noticed.
class DayClock {
public:
    // The current time since the epoch.
    using TimeSource = timespec (*)();
    // The epoch seconds of the midnight that begins the day holding now, and of the next one.
    using Calendar = void (*)(std::time_t now, std::time_t& midnight, std::time_t& next);

    static timespec RealTime();  // CLOCK_REALTIME
    static void LocalCalendar(std::time_t now, std::time_t& midnight, std::time_t& next);

    explicit DayClock(TimeSource source = RealTime, Calendar calendar = LocalCalendar)
        : source_(source), calendar_(calendar) {}

    float Read();
    // Where the readings come from, for the record of a run: "clock_gettime" for the real time.
    const char* SourceName() const { return source_ == RealTime ? "clock_gettime" : "scripted"; }

private:
    TimeSource source_;
    Calendar calendar_;
    std::time_t midnight_ = 0;
    double day_length_ = 0;  // seconds from midnight_ to the next midnight; 0 until known
};
