// The self-test's findings in the state folder: an INI file with one entry per program version
// and processor.
#include "probe/self_test_state.hpp"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>

#include "base/error.hpp"
#include "probe/machine.hpp"
#include "raster/raster.hpp"
#include "record/run_record.hpp"
#include "system/program.hpp"
#include "system/services.hpp"
#include "system/settings.hpp"

namespace {

constexpr const char* Section = "self-test";
constexpr const char* Passed = "passed";
constexpr const char* Failed = "failed";
constexpr const char* NotRun = "not run";
// Its reports name the self-test's file, never the settings.
constexpr IniFileNames FindingsNames{"the self-test's findings file",
                                     "a file of the self-test's findings",
                                     "the self-test's finding"};

std::optional<std::string> SelfTestFile(const std::optional<std::string>& folder) {
    if (!folder) return std::nullopt;
    return *folder + "/" + SelfTestFileName;
}

}  // namespace

std::string SelfTestKey(std::string_view processor) {
    const VersionNumbers version = AppVersion();
    std::string key = std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." +
                      std::to_string(version.Revision) + " ";
    // The model's text as one key of the file: no '=' (which ends a key), no brackets (which
    // open a section) and no control characters.
    for (const char c : processor.empty() ? std::string_view("unknown processor") : processor) {
        const bool plain = static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && c != '=' &&
                           c != '[' && c != ']' && c != ';' && c != '#';
        key += plain ? c : ' ';
    }
    key += " (";
    bool first = true;
    for (const raster::Isa isa : raster::IsasAvailable()) {
        key += std::string(first ? "" : " ") + raster::IsaName(isa);
        first = false;
    }
    return key + ")";
}

std::string SelfTestKey() {
    std::ostringstream cpuinfo;
    cpuinfo << std::ifstream("/proc/cpuinfo").rdbuf();
    return SelfTestKey(ProcessorModel(cpuinfo.str()));
}

std::string SelfTestState(const std::optional<std::string>& folder, const std::string& key) {
    const std::optional<std::string> file = SelfTestFile(folder);
    if (!file) return NotRun;
    try {
        const std::string found = IniFile(*file, FindingsNames).Read(Section, key, NotRun);
        return found == Passed || found == Failed ? found : NotRun;
    } catch (const std::exception&) {
        return NotRun;  // a file that cannot be read keeps nothing
    }
}

std::string SelfTestState() {
    return SelfTestState(StateFolder(), SelfTestKey());
}

bool StoreSelfTestState(const std::optional<std::string>& folder, const std::string& key,
                        bool passed) {
    const std::optional<std::string> file = SelfTestFile(folder);
    if (!file) {
        PrintReport("cannot keep the self-test's finding: no state folder (set HOME)");
        return false;
    }
    try {
        IniFile(*file, FindingsNames).Write(Section, key, passed ? Passed : Failed);
        return true;
    } catch (const RunError& error) {
        PrintReport(error.what());
        return false;
    }
}
