// Number conversions, the version and the random generator.
#include "system/services.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "raster/raster.hpp"
#include "system/numbers.hpp"
#include "system/program.hpp"
#include "system/random.hpp"

namespace {

// Ties go to the even neighbour: 0.5 gives 0 and 2.5 gives 2, while off a tie the nearer integer
// wins, as -3.7 gives -4. At the low end both -2147483647.5 and -2147483648.5 round to the even
// -2147483648, which is still in range.
TEST(RoundToLong, HalvesGoToTheEvenNeighbour) {
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {0.49999, 0},
        {0.50001, 1},
        {-3.7, -4},
        {1e-300, 0},
        {2147483646.5, 2147483646},
        {2147483647.4, 2147483647},
        {-2147483648.5, INT32_MIN},  // halves to the even -2147483648, which fits
        {-2147483647.5, INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundToLong(c.value), c.expected) << c.value;
}

// The rounded result must fall outside the int32 range, or the value must not be finite; each case
// has to throw. -2147483648.50001 is just past the tie, so it rounds to -2147483649, one below the
// smallest.
TEST(RoundToLong, OutsideTheRangeIsAnOverflow) {
    const double cases[] = {2147483647.5,  // halves to the even 2147483648
                            -2147483648.50001,
                            -2147483649.0,
                            1e10,
                            -1e300,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (double value : cases) {
        try {
            RoundToLong(value);
            ADD_FAILURE() << value << " was accepted";
        } catch (const RunError& error) {
            // rfind from position 0 matches only at the start, so the expected 0 means the message
            // begins with "overflow: ".
            EXPECT_EQ(std::string(error.what()).rfind("overflow: ", 0), 0u) << error.what();
        }
    }
}

// Only spaces and tabs around the digits are skipped, and one + or - may lead. Leading zeros are
// not limited, so a 24-character text still reads as INT32_MAX.
TEST(TextToLong, AcceptsADecimalNumberWithBlanksAndASign) {
    const struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {" 42 ", 42},
        {"\t42\t", 42},
        {"-7", -7},
        {"+7", 7},
        {"007", 7},
        {"-0", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"000000000000002147483647", INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToLong(c.text), c.expected) << '"' << c.text << '"';
}

// Each text must throw a RunError whose message quotes the text by QuoteValue. Empty or blank-only
// text, signs without digits, inner blanks, fractions, hex, exponents, a leading newline and
// anything past the 32-bit range are all refused.
TEST(TextToLong, RejectsAnythingElseNamingTheText) {
    const char* cases[] = {"",
                           " ",
                           "abc",
                           "4 2",
                           "1.5",
                           "12abc",
                           "+",
                           "-",
                           "+-1",
                           "0x10",
                           "2147483648",
                           "-2147483649",
                           "99999999999999999999999",
                           "1e3",
                           "\n5"};
    for (const char* text : cases) {
        try {
            TextToLong(text);
            ADD_FAILURE() << '"' << text << "\" was accepted";
        } catch (const RunError& error) {
            EXPECT_NE(std::string(error.what()).find(QuoteValue(text)), std::string::npos)
                << error.what();
        }
    }
}

TEST(IntegerText, PlainDigitsAndAMinusSignOnlyWhenNegative) {
    EXPECT_EQ(IntegerText(0), "0");
    EXPECT_EQ(IntegerText(1234), "1234");
    EXPECT_EQ(IntegerText(-56), "-56");
    EXPECT_EQ(IntegerText(INT32_MAX), "2147483647");
    EXPECT_EQ(IntegerText(INT32_MIN), "-2147483648");
    // The round trip through IntegerText and TextToLong must return each value unchanged,
    // INT32_MIN included.
    for (std::int32_t value : {0, 7, -7, 1000000, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(TextToLong(IntegerText(value)), value);
    }
}

// The pattern's length is the minimum width, filled with leading zeros.
TEST(FormatDigits, ZerosInFrontUpToThePatternsWidth) {
    EXPECT_EQ(FormatDigits(1, "000"), "001");
    EXPECT_EQ(FormatDigits(20, "000"), "020");
    EXPECT_EQ(FormatDigits(0, "000"), "000");
    EXPECT_EQ(FormatDigits(999, "000"), "999");
    EXPECT_EQ(FormatDigits(1000, "000"), "1000");
    // The minus sign counts toward the width: "-" plus "01" makes three characters, the pattern's
    // length. -1234 is already wider, so it is left whole.
    EXPECT_EQ(FormatDigits(-1, "000"), "-01");
    EXPECT_EQ(FormatDigits(-1234, "000"), "-1234");
    EXPECT_EQ(FormatDigits(INT32_MIN, "000"), "-2147483648");
    EXPECT_EQ(FormatDigits(5, ""), "5");
}

TEST(AppVersion, IsZeroZeroOne) {
    const VersionNumbers version = AppVersion();
    EXPECT_EQ(version.Major, 0);
    EXPECT_EQ(version.Minor, 0);
    EXPECT_EQ(version.Revision, 1);
}

// Draws 100000 values and counts them in ten buckets of width 0.1.
TEST(RandomGenerator, UnitValuesLieInZeroToOneAndSpreadEvenly) {
    RandomGenerator generator;
    int buckets[10] = {};
    for (int i = 0; i < 100000; ++i) {
        const double value = generator.Unit();
        ASSERT_GE(value, 0.0);
        ASSERT_LT(value, 1.0);
        // The assertions above keep the value in [0, 1), so that times 10 truncates to a bucket
        // from 0 to 9.
        ++buckets[static_cast<int>(value * 10)];
    }
    // 10000 expected in each; 5 standard deviations are 474.
    for (int count : buckets) EXPECT_NEAR(count, 10000, 500);
}

// If Reseed built the state from the clock alone, every draw after the first reseed would repeat.
// Since all 1000 values differ, the state before the reseed must feed into the state after it.
TEST(RandomGenerator, ReseedWithAnUnchangedClockStillGivesNewValues) {
    RandomGenerator generator;
    std::set<double> seen;
    for (int i = 0; i < 1000; ++i) {
        seen.insert(generator.Unit());
        generator.Reseed(12345.5f);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

// The same clock given to a and b must give the same first value. This also shows that freshly
// built generators start in the same state.
TEST(RandomGenerator, ReseedChangesTheSequenceByTheClock) {
    RandomGenerator a, b, c;
    a.Reseed(100.0f);
    b.Reseed(100.0f);
    // Near 100 a float steps by about 7.6e-6, so 100.00001f is one step above 100.0f: the smallest
    // change in the clock must still change the values.
    c.Reseed(100.00001f);
    const double first = a.Unit();
    EXPECT_EQ(b.Unit(), first);  // the same state and clock give the same values
    EXPECT_NE(c.Unit(), first);
    // A generator that was never reseeded must differ from a, so the reseed actually altered the
    // state.
    RandomGenerator plain;
    EXPECT_NE(plain.Unit(), first);  // the reseed did change the state
}

// ---- The drawing kernels --------------------------------------------------------------------

// Sets MIRDOVA_KERNELS for the life of the object; the kernels and the variable as they were
// afterwards.
class ScopedKernelsVariable {
public:
    // Keeps the variable's earlier value, if any, so that the destructor can put it back. nullptr
    // unsets the variable.
    explicit ScopedKernelsVariable(const char* value) {
        if (const char* old = std::getenv("MIRDOVA_KERNELS")) old_ = old;
        if (value) {
            setenv("MIRDOVA_KERNELS", value, 1);
        } else {
            unsetenv("MIRDOVA_KERNELS");
        }
    }
    // Restores the variable first, then returns the active kernels to the best set. This keeps a
    // case's choice from leaking into the next case or the next test.
    ~ScopedKernelsVariable() {
        if (old_) {
            setenv("MIRDOVA_KERNELS", old_->c_str(), 1);
        } else {
            unsetenv("MIRDOVA_KERNELS");
        }
        raster::UseIsa(raster::BestIsa());
    }

private:
    std::optional<std::string> old_;
};

// Every failing case builds its expected message from here, the available sets joined by ", ".
// When the CPU lacks a known set, the test expects the error that lists what it has.
TEST(DrawingKernels, MirdovaKernelsChoosesASetThisCpuHasAndRefusesAnyOther) {
    const raster::Isa best = raster::BestIsa();
    std::string here;
    for (const raster::Isa isa : raster::IsasAvailable())
        here += std::string(here.empty() ? "" : ", ") + raster::IsaName(isa);
    struct Case {
        std::string value;  // "(not set)": not set
        raster::Isa isa;    // the set asked for
        bool known;
    };
    std::vector<Case> cases = {
        {"(not set)", best, true},  // not set: the best
        {"", best, true},           // empty: as not set
        {"avx9", best, false},     {"sse2", best, false}, {"baseline ", best, false},
    };
    // Every set of the table by its name, the first in capitals.
    for (const raster::Isa isa : raster::IsasKnown()) {
        std::string name = raster::IsaName(isa);
        // Before the loop cases holds five entries, so only the first known set gets an upper-case
        // name. This checks that names match without regard to case.
        if (cases.size() == 5)
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        cases.push_back({name, isa, true});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const bool set = c.value != "(not set)";
        // Built before the UseIsa call below, so its destructor runs at the end of each pass,
        // including passes that take the continue.
        const ScopedKernelsVariable variable(set ? c.value.c_str() : nullptr);
        raster::UseIsa(raster::Isa::Baseline);  // what the choice must replace
        // Two kinds of refusal are covered: a name that matches no set, and a known set that this
        // CPU lacks. Both messages quote the value and end with the sets the CPU has.
        if (!c.known || !raster::IsaAvailable(c.isa)) {
            const std::string why =
                c.known ? "\" asks for a drawing kernel set that this CPU lacks; it has "
                        : "\" names no drawing kernel set (" + raster::IsaNameList() +
                              "); this CPU has ";
            try {
                UseKernelsFromEnvironment();
                ADD_FAILURE() << "no error";
            } catch (const RunError& error) {
                EXPECT_EQ(std::string(error.what()), "MIRDOVA_KERNELS=\"" + c.value + why + here);
            }
            continue;
        }
        UseKernelsFromEnvironment();
        // An unset or empty variable is expected to leave the active set as it was, which here is
        // Baseline from the step above. A named set becomes the active one.
        EXPECT_EQ(raster::ActiveIsa(), set && !c.value.empty() ? c.isa : raster::Isa::Baseline);
        EXPECT_STREQ(DrawingKernelsInUse(), raster::IsaName(raster::ActiveIsa()));
    }
}

// Sets MIRDOVA_CLOCK for the life of the object; afterwards the variable as it was and the
// counter in use again.
class ScopedClockVariable {
public:
    explicit ScopedClockVariable(const char* value) {
        if (const char* old = std::getenv("MIRDOVA_CLOCK")) old_ = old;
        if (value) {
            setenv("MIRDOVA_CLOCK", value, 1);
        } else {
            unsetenv("MIRDOVA_CLOCK");
        }
    }
    // Restores the variable, then turns the counter back on, so each case starts from the same
    // clock choice.
    ~ScopedClockVariable() {
        if (old_) {
            setenv("MIRDOVA_CLOCK", old_->c_str(), 1);
        } else {
            unsetenv("MIRDOVA_CLOCK");
        }
        DayClock::UseCounter(true);
    }

private:
    std::optional<std::string> old_;
};

// The names accepted in the error message are "counter" followed by the name of each counter in
// DayClock::Counters(), then "system".
TEST(ClockChoice, MirdovaClockChoosesTheCounterOrTheSystemAndRefusesAnyOther) {
    // The names MIRDOVA_CLOCK knows, from the table of counters.
    std::string names = "counter";
    for (const DayClock::Counter counter : DayClock::Counters()) {
        names += ", ";
        names += counter->name;
    }
    const std::string tsc_lacking =
        " asks for the time-stamp counter, which this CPU lacks or does not keep at a fixed rate "
        "(no invariant TSC); use ";
    // Machine stands for the counter a machine would have and is passed to
    // UseClockFromEnvironment. The cases pair each value with both counters or none, so the test
    // does not depend on the machine it runs on.
    const struct {
        const char* value;
        DayClock::Counter machine;  // the machine's counter, or none
        bool counter;               // the clocks made afterwards read a counter
        std::string error;          // what follows the quoted value, or nothing
    } cases[] = {
        {nullptr, &TscCounter, true, ""},  // not set: the counter where there is one
        {"", &CntvctCounter, true, ""},
        {"system", &TscCounter, false, ""},
        {"SYSTEM", &CntvctCounter, false, ""},
        {"counter", &TscCounter, true, ""},
        {"Counter", &CntvctCounter, true, ""},
        {"tsc", &TscCounter, true, ""},
        {"Tsc", &TscCounter, true, ""},
        {"cntvct", &CntvctCounter, true, ""},
        {"counter", nullptr, false,
         " asks for a counter of fixed rate, which this machine lacks; use system"},
        {"tsc", nullptr, false, tsc_lacking + "system"},
        {"tsc", &CntvctCounter, false, tsc_lacking + "counter or system"},
        {"cntvct", &TscCounter, false,
         " asks for the ARM generic timer's counter, which only 64-bit ARM processors have, with "
         "its rate set by the firmware; use counter or system"},
        {"hpet", &TscCounter, true, " names no clock (" + names + " or system)"},
        {"system ", &TscCounter, true, " names no clock (" + names + " or system)"},
    };
    // Passing nullptr for Value leaves the variable unset. Names are matched without regard to
    // case, but a trailing blank, as in "system ", makes an unknown name.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "(not set)") + " where the machine has " +
                     (c.machine ? c.machine->name : "no counter"));
        const ScopedClockVariable variable(c.value);
        DayClock::UseCounter(true);  // what the choice must replace
        // The refusal for a counter depends on what the machine has. With no counter, only system
        // is offered; with the other counter, counter or system.
        if (!c.error.empty()) {
            try {
                UseClockFromEnvironment(c.machine);
                ADD_FAILURE() << "no error";
            } catch (const RunError& error) {
                // Value is never null here, since every case with an error sets it.
                EXPECT_EQ(std::string(error.what()),
                          "MIRDOVA_CLOCK=\"" + std::string(c.value) + "\"" + c.error);
            }
            continue;
        }
        UseClockFromEnvironment(c.machine);
        // The cases pass a supposed machine counter, but the expectation below compares with
        // DayClock::MachineCounter(). A choice that keeps the counter must therefore leave the
        // source as MachineCounter(), and "system" must leave none.
        const DayClock::Counter counter = DayClock::SystemSources().counter;
        // This machine's own counter, where it has one and the choice keeps it.
        EXPECT_EQ(counter, c.counter ? DayClock::MachineCounter() : nullptr);
        // A clock built from the chosen sources names its counter, or "clock_gettime" when it has
        // none.
        EXPECT_STREQ(DayClock(DayClock::SystemSources()).SourceName(),
                     counter ? counter->name : "clock_gettime");
    }
}

}  // namespace
