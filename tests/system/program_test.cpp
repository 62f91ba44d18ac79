// The program's version, its folders and the choices it takes from its environment (the drawing
// kernels, the clock).
#include "system/program.hpp"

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
#include "system/clock.hpp"

namespace {

TEST(Program, TheStateFolderFollowsXdgStateHomeThenHome) {
    const struct {
        const char* Xdg;
        const char* Home;
        std::optional<std::string> Folder;
    } cases[] = {
        {"/state", "/home/u", "/state/mirdova"},
        {"/state//", "/home/u", "/state/mirdova"},
        {"relative", "/home/u/", "/home/u/.local/state/mirdova"},
        {"", "/home/u", "/home/u/.local/state/mirdova"},
        {nullptr, "/home/u", "/home/u/.local/state/mirdova"},
        {nullptr, "home", std::nullopt},
        {nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StateFolder(c.Xdg, c.Home), c.Folder)
            << (c.Xdg ? c.Xdg : "(none)") << " " << (c.Home ? c.Home : "(none)");
    }
}

TEST(AppVersion, IsZeroZeroOne) {
    const VersionNumbers version = AppVersion();
    EXPECT_EQ(version.Major, 0);
    EXPECT_EQ(version.Minor, 0);
    EXPECT_EQ(version.Revision, 1);
}

// ---- The environment's choices: the drawing kernels and the clock ---------------------------

// Sets an environment variable for the life of the object (nullptr: unsets it); afterwards the
// variable as it was, and undo() puts back what the program had chosen from it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value, void (*undo)()) : name_(name), undo_(undo) {
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~ScopedVariable() {
        Set(old_ ? old_->c_str() : nullptr);
        undo_();
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const char* value) const {
        if (value) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }
    const char* name_;
    void (*undo_)();
    std::optional<std::string> old_;
};

TEST(DrawingKernels, MirdovaKernelsChoosesASetThisCpuHasAndRefusesAnyOther) {
    const raster::Isa best = raster::BestIsa();
    std::string here;
    for (const raster::Isa isa : raster::IsasAvailable())
        here += std::string(here.empty() ? "" : ", ") + raster::IsaName(isa);
    struct Case {
        std::string Value;  // "(not set)": not set
        raster::Isa Isa;    // the set asked for
        bool Known;
    };
    std::vector<Case> cases = {
        {"(not set)", best, true},  // not set: the best
        {"", best, true},           // empty: as not set
        {"avx9", best, false},     {"sse2", best, false}, {"baseline ", best, false},
    };
    // Every set of the table by its name, the first in capitals.
    for (const raster::Isa isa : raster::IsasKnown()) {
        std::string name = raster::IsaName(isa);
        if (cases.size() == 5)
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        cases.push_back({name, isa, true});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        const bool set = c.Value != "(not set)";
        const ScopedVariable variable("MIRDOVA_KERNELS", set ? c.Value.c_str() : nullptr,
                                      [] { raster::UseIsa(raster::BestIsa()); });
        raster::UseIsa(raster::Isa::Baseline);  // what the choice must replace
        if (!c.Known || !raster::IsaAvailable(c.Isa)) {
            const std::string why =
                c.Known ? "\" asks for a drawing kernel set that this CPU lacks; it has "
                        : "\" names no drawing kernel set (" + raster::IsaNameList() +
                              "); this CPU has ";
            try {
                UseKernelsFromEnvironment();
                ADD_FAILURE() << "no error";
            } catch (const RunError& error) {
                EXPECT_EQ(std::string(error.what()), "MIRDOVA_KERNELS=\"" + c.Value + why + here);
            }
            continue;
        }
        UseKernelsFromEnvironment();
        EXPECT_EQ(raster::ActiveIsa(), set && !c.Value.empty() ? c.Isa : raster::Isa::Baseline);
        EXPECT_STREQ(DrawingKernelsInUse(), raster::IsaName(raster::ActiveIsa()));
    }
}

TEST(ClockChoice, MirdovaClockChoosesTheCounterOrTheSystemAndRefusesAnyOther) {
    // The names MIRDOVA_CLOCK knows, from the table of counters.
    std::string names = "counter";
    for (const DayClock::Counter counter : DayClock::Counters()) {
        names += ", ";
        names += counter->Name;
    }
    const std::string tsc_lacking =
        " asks for the time-stamp counter, which this CPU lacks or does not keep at a fixed rate "
        "(no invariant TSC); use ";
    const struct {
        const char* Value;
        DayClock::Counter Machine;  // the machine's counter, or none
        bool Counter;               // the clocks made afterwards read a counter
        std::string Error;          // what follows the quoted value, or nothing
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
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Value ? c.Value : "(not set)") + " where the machine has " +
                     (c.Machine ? c.Machine->Name : "no counter"));
        const ScopedVariable variable("MIRDOVA_CLOCK", c.Value, [] { DayClock::UseCounter(true); });
        DayClock::UseCounter(true);  // what the choice must replace
        if (!c.Error.empty()) {
            try {
                UseClockFromEnvironment(c.Machine);
                ADD_FAILURE() << "no error";
            } catch (const RunError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "MIRDOVA_CLOCK=\"" + std::string(c.Value) + "\"" + c.Error);
            }
            continue;
        }
        UseClockFromEnvironment(c.Machine);
        const DayClock::Counter counter = DayClock::SystemSources().Machine;
        // This machine's own counter, where it has one and the choice keeps it.
        EXPECT_EQ(counter, c.Counter ? DayClock::MachineCounter() : nullptr);
        EXPECT_STREQ(DayClock(DayClock::SystemSources()).SourceName(),
                     counter ? counter->Name : "clock_gettime");
    }
}

}  // namespace
