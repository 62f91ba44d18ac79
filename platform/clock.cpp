// The clock: seconds since local midnight from CLOCK_REALTIME.
#include "platform/clock.hpp"

timespec DayClock::RealTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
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

float DayClock::Read() {
    const timespec now = source_();
    double seconds = static_cast<double>(now.tv_sec - midnight_) + now.tv_nsec * 1e-9;
    if (seconds < 0 || seconds >= day_length_) {
        std::time_t next = 0;
        calendar_(now.tv_sec, midnight_, next);
        day_length_ = static_cast<double>(next - midnight_);
        seconds = static_cast<double>(now.tv_sec - midnight_) + now.tv_nsec * 1e-9;
    }
    return static_cast<float>(seconds);
}
