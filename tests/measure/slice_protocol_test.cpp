// The slice protocol: which operations count, the next deadline, the step to the next test, and
// a clock that goes back.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "app/frm_main.hpp"
#include "assets/art/picture_layout.hpp"
#include "base/error.hpp"
#include "measure/measuring_tests.hpp"
#include "support/fake_services.hpp"

namespace {

// The calls of n operations of test 1 (two random values, each reseeded at once, then the
// clock) and the slice's closing reading.
std::string LineSliceCalls(int operations) {
    std::string calls;
    for (int i = 0; i < operations; ++i) calls += "RSRSC";
    return calls + "C";
}

struct CountCase {
    const char* Name;
    double Start, Step;  // the clock's first reading in the slice and its step
    float Deadline;
    std::int32_t Counted;
    float NextDeadline;  // the closing reading + 0.1, rounded to single precision by hand
};

const CountCase countCases[] = {
    // Readings 10, 10.03125, ..., 10.125 (equal: not passed), 10.15625 passes; closing
    // reading 10.1875; 10.2875 to the nearest multiple of 2^-20 is 10787226 / 2^20.
    {"reading equal to the deadline counts", 10.0, 0.03125, 10.125f, 5, 10.2875003814697265625f},
    // Already passed: one operation drawn, none counted; closing reading 100.03125, and
    // 100.13125 to the nearest multiple of 2^-17 is 13124403 / 2^17.
    {"deadline passed on entry", 100.0, 0.03125, 99.5f, 0, 100.1312484741210937500f},
    // The first reading equals the deadline, the second passes it; closing reading 50.5,
    // 50.6 to the nearest multiple of 2^-18 is 13264486 / 2^18.
    {"one counted", 50.0, 0.25, 50.0f, 1, 50.59999847412109375f},
};

class SliceProtocol : public ::testing::Test {
protected:
    FakeServices fake_;
    frmMain window_{fake_, 16, 8};
};

TEST_F(SliceProtocol, CountsExactlyTheOperationsBeforeTheDeadlinePassed) {
    for (const CountCase& c : countCases) {
        SCOPED_TRACE(c.Name);
        FakeServices services;
        frmMain w(services, 16, 8);
        w.State = RunState::HorizontalLines;
        services.ClockNow = c.Start;
        services.ClockStep = c.Step;
        float deadline = c.Deadline;

        w.TestHorizontalLines(deadline);

        EXPECT_EQ(w.OpCount[1], c.Counted);
        EXPECT_EQ(w.SliceCount[1], 1);
        EXPECT_EQ(deadline, c.NextDeadline);
        // The operation that passed the deadline was drawn: one more than counted.
        EXPECT_EQ(services.Calls, LineSliceCalls(c.Counted + 1));
        // Only the closing reading, outside the counted loop, asks the system clock itself.
        EXPECT_EQ(services.SystemClockReadings, 1);
        EXPECT_EQ(w.State, RunState::HorizontalLines);
    }
}

// In the evening the day clock steps by 1/128 s (7.8 ms): a deadline 0.1 s after a reading is 13
// steps on, and the first reading past it 14 steps, so a slice lasts 0.109375 s of real time.
// The record keeps that real length beside the count.
TEST_F(SliceProtocol, EachSliceKeepsItsCountAndItsRealLength) {
    window_.State = RunState::VerticalLines;
    fake_.ClockNow = 70000;
    fake_.ClockStep = 1.0 / 128;
    fake_.RealNow = 500;
    window_.StartUp();  // its reading sets the first deadline, 0.1 s on
    float deadline = window_.MainLoop.Deadline;
    ASSERT_EQ(deadline, 70000.1015625f);
    for (int slice = 0; slice < 3; ++slice) window_.TestVerticalLines(deadline);
    for (std::size_t n = 0; n < 3; ++n) {
        const frmMain::SliceSample& sample = window_.SliceSamples[1][n];
        EXPECT_EQ(sample.Count, 13) << n;
        EXPECT_DOUBLE_EQ(sample.Seconds, 14.0 / 128) << n;
    }
    EXPECT_EQ(window_.OpCount[2], 39);
    EXPECT_EQ(window_.SliceSamples[1][3].Count, 0);  // no fourth slice yet
}

TEST_F(SliceProtocol, ClockGoingBackInsideASliceEndsIt) {
    window_.State = RunState::HorizontalLines;
    float deadline = 300.0f;  // far ahead: only the jump back can end the slice
    fake_.ClockScript = {100.0f, 100.5f, 3.0f};
    fake_.ClockNow = 3.25;
    fake_.ClockStep = 0.25;

    window_.TestHorizontalLines(deadline);

    EXPECT_EQ(window_.OpCount[1], 2);
    EXPECT_EQ(window_.SliceCount[1], 1);
    // Closing reading 3.25; 3.35 to the nearest multiple of 2^-22 is 14050918 / 2^22.
    EXPECT_EQ(deadline, 3.349999904632568359375f);
    EXPECT_EQ(fake_.ClockReadings, 4);
}

TEST_F(SliceProtocol, ClockWrappingAtMidnightBetweenSlicesEndsTheNextSlice) {
    window_.State = RunState::HorizontalLines;
    float deadline = 86399.5f;
    fake_.ClockNow = 86399.75;
    fake_.ClockStep = 0.125;
    window_.TestHorizontalLines(deadline);
    // Closing reading 86399.875; 86399.975 to the nearest multiple of 2^-7.
    ASSERT_EQ(deadline, 86399.9765625f);

    fake_.ClockNow = 0.5;  // midnight: the deadline now lies a day ahead
    window_.TestHorizontalLines(deadline);

    EXPECT_EQ(window_.OpCount[1], 0);
    EXPECT_EQ(window_.SliceCount[1], 2);
    // Closing reading 0.625; 0.725 to the nearest multiple of 2^-24 is 12163482 / 2^24.
    EXPECT_EQ(deadline, 0.725000023841857910156f);
}

TEST_F(SliceProtocol, ClockJumpingAnHourForwardEndsTheSliceAndTheNextLastsOneSlice) {
    window_.State = RunState::HorizontalLines;
    float deadline = 100.125f;
    fake_.ClockScript = {100.0f, 100.0625f};
    fake_.ClockNow = 3700.0;  // the clock set an hour ahead in the middle of the slice
    fake_.ClockStep = 0.03125;

    window_.TestHorizontalLines(deadline);
    // Two operations counted; 3700 passes the deadline. Closing reading 3700.03125; 3700.13125
    // to the nearest multiple of 2^-12 is 15155738 / 2^12.
    EXPECT_EQ(window_.OpCount[1], 2);
    EXPECT_EQ(deadline, 3700.13134765625f);

    window_.TestHorizontalLines(deadline);
    // An ordinary slice: 3700.0625, 3700.09375 and 3700.125 count, 3700.15625 passes.
    EXPECT_EQ(window_.OpCount[1], 5);
    EXPECT_EQ(window_.SliceCount[1], 2);
    EXPECT_EQ(window_.State, RunState::HorizontalLines);
}

// Each test's own counters and its random values per operation.
struct TestWiring {
    const char* Name;
    void (frmMain::*Slice)(float&);
    RunState K;
    int RandomsPerOperation;
};

const TestWiring wirings[] = {
    {"horizontal lines", &frmMain::TestHorizontalLines, RunState::HorizontalLines, 2},
    {"vertical lines", &frmMain::TestVerticalLines, RunState::VerticalLines, 2},
    {"points", &frmMain::TestPoints, RunState::Points, 3},
    {"boxes", &frmMain::TestBoxes, RunState::Boxes, 5},
    {"circles", &frmMain::TestCircles, RunState::Circles, 4},
    {"logo", &frmMain::TestLogoBlit, RunState::LogoBlit, 2},
    {"sprite", &frmMain::TestSpriteBlit, RunState::SpriteBlit, 2},
    {"animation", &frmMain::TestAnimation, RunState::Animation, 0},
};

// The state after a test's last slice: the next test's, or the end of the run after the last.
RunState NextState(RunState test) {
    const std::int32_t k = StateCode(test);
    return static_cast<std::size_t>(k) < frmMain::TestCount ? TestState(k + 1)
                                                            : RunState::RunFinished;
}

TEST_F(SliceProtocol, EachTestCountsIntoItsOwnCountersAndMovesOnAfterItsTwentiethSlice) {
    for (const TestWiring& t : wirings) {
        SCOPED_TRACE(t.Name);
        for (const std::int32_t slices_before : {18, 19}) {
            FakeServices services;
            const Picture frame(pictures::FrameUsedWidth, pictures::FrameUsedHeight);
            services.AddFile(services.AppFolder, "anim019.bmp", frame);
            services.AddFile(services.AppFolder, "anim020.bmp", frame);
            frmMain w(services, 16, 8);
            w.OpCount.fill(7);
            w.SliceCount.fill(9);
            w.SliceCount[StateCode(t.K)] = slices_before;
            w.State = t.K;
            // Three readings up to the deadline count, the fourth passes it.
            services.ClockNow = 20.0;
            services.ClockStep = 0.5;
            float deadline = 21.0f;

            (w.*t.Slice)(deadline);

            std::array<std::int32_t, frmMain::CounterSlots> ops;
            ops.fill(7);
            ops[StateCode(t.K)] = 7 + 3;
            std::array<std::int32_t, frmMain::CounterSlots> slices;
            slices.fill(9);
            slices[StateCode(t.K)] = slices_before + 1;
            EXPECT_EQ(w.OpCount, ops);
            EXPECT_EQ(w.SliceCount, slices);
            EXPECT_EQ(w.State, slices_before + 1 >= 20 ? NextState(t.K) : t.K);
            // Every operation draws its random values (each reseeded at once) before the
            // clock is read: four operations, then the closing reading.
            std::string per_operation;
            for (int i = 0; i < t.RandomsPerOperation; ++i) per_operation += "RS";
            std::string expected;
            for (int i = 0; i < 4; ++i) expected += per_operation + "C";
            EXPECT_EQ(services.Calls, expected + "C");
            EXPECT_EQ(w.PenWidth, 1);
        }
    }
}

TEST_F(SliceProtocol, ACountBeyondTheIntegerRangeIsAnError) {
    window_.State = RunState::HorizontalLines;
    window_.OpCount[1] = std::numeric_limits<std::int32_t>::max();
    fake_.ClockNow = 1.0;
    fake_.ClockStep = 1.0;
    float deadline = 5.0f;

    EXPECT_THROW(window_.TestHorizontalLines(deadline), RunError);
    EXPECT_EQ(window_.OpCount[1], std::numeric_limits<std::int32_t>::max());
}

}  // namespace
