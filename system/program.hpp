// The program's version, its folder, and the choices it takes from its environment (the
// drawing kernels, the clock).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "system/clock.hpp"

struct VersionNumbers {
    std::int16_t Major;
    std::int16_t Minor;
    std::int16_t Revision;
};
VersionNumbers AppVersion();  // 0, 0, 1

// The folder that holds the program's real file (from /proc/self/exe); a RunError when it cannot
// be found.
std::string ProgramFolder();
// The program's state folder: $XDG_STATE_HOME/mirdova when XDG_STATE_HOME holds an absolute
// path, else <home>/.local/state/mirdova; none when neither gives an absolute path.
std::optional<std::string> StateFolder(const char* xdg_state_home, const char* home);
// The same from the environment: XDG_STATE_HOME, then HOME, then the password database.
std::optional<std::string> StateFolder();

// Makes the folder current; a RunError naming it and the reason when that fails.
void ChangeFolder(const std::string& folder);

// The drawing kernel set in use, by the word that MIRDOVA_KERNELS takes.
const char* DrawingKernelsInUse();
// When MIRDOVA_KERNELS is set (and not empty), uses the set it names ("baseline", "avx2",
// "avx512", in any case). A word that names no set, or a set this CPU lacks, raises a RunError
// naming the value and the sets this CPU has.
void UseKernelsFromEnvironment();

// When MIRDOVA_CLOCK is set (and not empty), the clocks made from now on read the machine's
// counter ("counter", the default where there is one; or its own name, "tsc" or "cntvct") or ask
// the kernel every time ("system"), in any case. Another word, or a counter that is not
// machine_counter (nullptr: the machine has none), raises a RunError naming the value and the
// choices.
void UseClockFromEnvironment(DayClock::Counter machine_counter = DayClock::MachineCounter());
