// The program's version, its folder, and the choices it takes from its environment.
#include "system/program.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "raster/raster.hpp"

// ---- The program's version ------------------------------------------------------------------

// The build's version is major.minor.patch.tweak (0.0.0.1); the program reports it as
// major.minor.revision with the tweak number as the revision (0.0.1), as a Windows file version
// 0.0.0.1 belongs to a program version 0.0.1.
VersionNumbers AppVersion() {
    return {MIRDOVA_VERSION_MAJOR, MIRDOVA_VERSION_MINOR, MIRDOVA_VERSION_TWEAK};
}

// ---- Folders ----------------------------------------------------------------------------------

std::optional<std::string> StateFolder(const char* xdg_state_home, const char* home) {
    // Strips trailing slashes so that the joined path has none doubled; the root "/" becomes "",
    // so XDG_STATE_HOME="/" gives "/mirdova".
    const auto trimmed = [](std::string path) {
        while (!path.empty() && path.back() == '/') path.pop_back();
        return path;
    };
    // A relative or empty XDG_STATE_HOME is ignored and the home folder is tried instead, as the
    // XDG rule for relative paths asks.
    if (xdg_state_home != nullptr && xdg_state_home[0] == '/')
        return trimmed(xdg_state_home) + "/mirdova";
    if (home != nullptr && home[0] == '/') return trimmed(home) + "/.local/state/mirdova";
    return std::nullopt;
}

std::optional<std::string> StateFolder() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the password database entry of the real user id; when
    // that lookup fails too, home stays null and the result is nullopt.
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    return StateFolder(std::getenv("XDG_STATE_HOME"), home);
}

std::string ProgramFolder() {
    // realpath resolves every symbolic link to the executable and returns a malloc'd buffer, which
    // is freed right after it is copied.
    char* program = realpath("/proc/self/exe", nullptr);
    if (program == nullptr) {
        throw RunError(std::string("cannot find the program's folder from /proc/self/exe: ") +
                       std::strerror(errno));
    }
    std::string folder(program);
    std::free(program);
    // Cuts at the last slash: "/usr/bin/mirdova" gives "/usr/bin"; for "/mirdova" rfind is 0, and
    // the max with 1 keeps "/" rather than an empty string.
    folder.erase(std::max<std::size_t>(folder.rfind('/'), 1));
    return folder;
}

void ChangeFolder(const std::string& folder) {
    if (chdir(folder.c_str()) != 0)
        throw RunError("cannot change to the folder \"" + folder + "\": " + std::strerror(errno));
}

// ---- Drawing kernels ------------------------------------------------------------------------

const char* DrawingKernelsInUse() {
    return raster::IsaName(raster::ActiveIsa());
}

void UseKernelsFromEnvironment() {
    const char* value = std::getenv("MIRDOVA_KERNELS");
    if (value == nullptr || *value == '\0') return;
    // The sets this CPU has, joined with ", ", are built before either check so that both error
    // messages can name them.
    std::string here;
    for (const raster::Isa isa : raster::IsasAvailable())
        here += std::string(here.empty() ? "" : ", ") + raster::IsaName(isa);
    const std::optional<raster::Isa> asked = raster::IsaNamed(value);
    if (!asked)
        throw RunError("MIRDOVA_KERNELS=" + QuoteValue(value) + " names no drawing kernel set (" +
                       raster::IsaNameList() + "); this CPU has " + here);
    if (!raster::IsaAvailable(*asked))
        throw RunError("MIRDOVA_KERNELS=" + QuoteValue(value) +
                       " asks for a drawing kernel set that this CPU lacks; it has " + here);
    // Switched only after the name is known and the CPU has the set, so a bad value leaves the
    // current kernels in place.
    raster::UseIsa(*asked);
}

// ---- The clock ------------------------------------------------------------------------------

void UseClockFromEnvironment(DayClock::Counter machine_counter) {
    const char* value = std::getenv("MIRDOVA_CLOCK");
    if (value == nullptr || *value == '\0') return;
    std::string word = value;
    // A lowercased copy is matched, while the error messages quote the value as it was given.
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "system") {
        DayClock::UseCounter(false);
        return;
    }
    if (word == "counter") {
        // "counter" means whatever counter this machine has, so it fails only when machine_counter
        // is null.
        if (machine_counter == nullptr)
            throw RunError(
                "MIRDOVA_CLOCK=" + QuoteValue(value) +
                " asks for a counter of fixed rate, which this machine lacks; use system");
        DayClock::UseCounter(true);
        return;
    }
    std::string names = "counter";
    for (const DayClock::Counter counter : DayClock::Counters()) {
        // A counter named by its own word must be the one this machine has; naming another one
        // raises an error suggesting only the choices that exist here.
        if (word == counter->Name) {
            if (counter != machine_counter)
                throw RunError("MIRDOVA_CLOCK=" + QuoteValue(value) + " asks for " + counter->What +
                               ", " + counter->Lacking + "; use " +
                               (machine_counter ? "counter or system" : "system"));
            DayClock::UseCounter(true);
            return;
        }
        // Each counter's name is gathered after "counter" so that the final error can list every
        // accepted word.
        names += ", ";
        names += counter->Name;
    }
    throw RunError("MIRDOVA_CLOCK=" + QuoteValue(value) + " names no clock (" + names +
                   " or system)");
}
