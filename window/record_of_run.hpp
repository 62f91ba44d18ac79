// A finished run's record: what the window knows of it with the time, the machine, the clock's
// account and the conditions the platform took.
#pragma once

#include <optional>
#include <string>

#include "probe/run_conditions.hpp"
#include "record/run_record.hpp"
#include "system/clock.hpp"
#include "system/services.hpp"

// What the platform knows of a run beside the window's RunResult.
struct RunContext {
    std::string Mode = "window";
    std::optional<std::string> VideoDriver;
    MachineDescription Machine;
    LoadSample Start;  // at START
    LoadSample End;    // at the end of the last slice
    std::string SelfTest = "not run";
    std::optional<std::string> Series;  // the --bench invocation's, shared by its runs
};

// The step of the clock of the tests at a time of day: the distance from a number of seconds since
// midnight, held at single precision, to the next.
double ClockStepAt(double seconds_since_midnight);

RunRecord RecordOfRun(const RunResult& run, const RunContext& context, const DayClock& clock);

// Prints the run's table on standard output and appends it to the user's record of runs; a
// record that cannot be written is reported on standard error, and false comes back.
bool PrintAndRecord(const RunRecord& record);
