// The slice protocol that the eight tests share: one slice of a test, counted against Deadline.
#pragma once

#include <string>

#include "app/frm_main.hpp"
#include "platform/error.hpp"
#include "platform/services.hpp"

inline double frmMain::DrawRandom() {
    const double r = services.RandomUnit();
    services.Reseed();
    return r;
}

// The operation is inlined into the loop; the loop does nothing else but read the clock and
// count. The operation during which the clock passes Deadline is drawn but not counted, so a
// slice entered with Deadline already passed draws one operation and counts none.
template <class SetUp, class Operation>
void frmMain::RunSlice(std::int32_t k, std::int32_t next, float& Deadline, SetUp setUp,
                       Operation operation) {
    setUp();
    for (;;) {
        operation();
        if (ClockPassed(Deadline)) break;  // a reading equal to Deadline has not passed it
        std::int32_t counted;
        if (__builtin_add_overflow(OpCount[k], 1, &counted)) [[unlikely]] {
            throw RunError("The operation count of test " + IntegerText(k) +
                           " went beyond the 32-bit range.");
        }
        OpCount[k] = counted;
    }
    // The next slice's deadline comes from a fresh reading: what runs between two slices comes
    // out of the next slice's time.
    Deadline = static_cast<float>(static_cast<double>(ReadClock()) + SliceSeconds);
    SliceCount[k] += 1;
    if (k == 3) PenWidth = 1;  // the points' pen width holds only inside their slices
    if (SliceCount[k] >= SlicesPerTest) State = next;
}
