// The slice protocol that the measuring tests share: one slice of a test, counted against Deadline.
#pragma once

#include <string>

#include "app/frm_main.hpp"
#include "base/error.hpp"
#include "measure/measuring_tests.hpp"
#include "system/numbers.hpp"
#include "system/services.hpp"

inline double frmMain::DrawRandom() {
    const double r = Platform.RandomUnit();
    Platform.Reseed();
    return r;
}

// The operation is inlined into the loop; the loop does nothing else but read the clock and
// count. The operation during which the clock passes Deadline is drawn but not counted, so a
// slice entered with Deadline already passed draws one operation and counts none. The test is
// that of State in the run's table, which says what it sets up and restores around its slices;
// its counters are those of its state's code.
template <class Operation>
void frmMain::RunSlice(float& Deadline, Operation operation) {
    const MeasuringTest* const test = TestOfState(State);
    if (test == nullptr) {
        throw RunError("A slice procedure ran in state " + IntegerText(StateCode(State)) +
                       ", which is no test of the run.");
    }
    const std::int32_t k = StateCode(State);
    const double began = deadline_set_seconds_;  // the reading that set this slice's deadline
    const std::int32_t count_before = OpCount[k];
    if (test->SetUp != nullptr) (this->*test->SetUp)();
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
    const double passed = Platform.ReadingSeconds();  // the reading that found it passed
    // The next slice's deadline comes from a fresh reading: what runs between two slices comes
    // out of the next slice's time.
    Deadline = static_cast<float>(static_cast<double>(ReadClock()) + SliceSeconds);
    const std::int32_t slice = SliceCount[k];
    if (slice >= 0 && slice < SlicesPerTest) {
        SliceSamples[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(slice)] = {
            OpCount[k] - count_before, passed - began};
    }
    SliceCount[k] += 1;
    if (test->Restore != nullptr) (this->*test->Restore)();
    if (SliceCount[k] >= SlicesPerTest) State = NextState(State);
}
