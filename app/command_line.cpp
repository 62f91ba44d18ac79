// The command line: --help, --version, --results, --self-test and the usage error.
#include "app/command_line.hpp"

#include <string_view>

#include "measure/self_test.hpp"
#include "platform/run_record.hpp"
#include "platform/services.hpp"

namespace {

constexpr const char* Usage = "Usage: mirdova [--results | --self-test | --help | --version]\n";

constexpr const char* Help =
    "A full-screen 2D graphics performance test. Without an option it opens one borderless\n"
    "window over the whole screen with a start menu (it needs a display: DISPLAY or\n"
    "WAYLAND_DISPLAY). START runs eight timed drawing tests of 2 seconds each; the total is\n"
    "kept as the high score, and every finished run is appended to the record of runs\n"
    "($XDG_STATE_HOME/mirdova/runs.jsonl, by default ~/.local/state/mirdova/runs.jsonl).\n"
    "\n"
    "  --results    print the recorded runs as a table, newest last, and exit\n"
    "  --self-test  draw every test's operations with each drawing kernel set of this\n"
    "               processor, compare them with plain reference drawing, print a line per\n"
    "               set and exit: 0 when all agree, 1 when a picture differs\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the program's name and version and exit\n"
    "\n"
    "See mirdova(1).\n";

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const argv[]) {
    CommandLine line;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        Command wanted = Command::UsageError;
        if (argument == "--help" || argument == "-h") {
            help = true;
            continue;
        } else if (argument == "--version") {
            wanted = Command::Version;
        } else if (argument == "--results") {
            wanted = Command::Results;
        } else if (argument == "--self-test") {
            wanted = Command::SelfTest;
        }
        if (line.command == Command::UsageError) continue;  // the first fault is reported
        if (wanted == Command::UsageError) {
            line.command = Command::UsageError;
            line.error =
                (argument.starts_with("-") ? "unknown option '" : "unexpected argument '") +
                std::string(argument) + "'";
        } else if (line.command != Command::Run && line.command != wanted) {
            line = {Command::UsageError, "--results, --self-test and --version cannot be combined"};
        } else {
            line.command = wanted;
        }
    }
    if (help) line = {Command::Help, ""};
    return line;
}

int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
    switch (line.command) {
        case Command::Help:
            out << Usage << Help;
            return 0;
        case Command::Version: {
            const VersionNumbers version = AppVersion();
            out << "mirdova " << version.Major << "." << version.Minor << "." << version.Revision
                << "\n";
            return 0;
        }
        case Command::Results:
            return PrintRecordedRuns(RunsFilePath(), out, err);
        case Command::SelfTest:
            return RunSelfTestCommand(out, err);
        case Command::UsageError:
            err << "mirdova: " << line.error << "\n" << Usage << "Try 'mirdova --help'.\n";
            return 2;
        case Command::Run:
            break;
    }
    return 0;
}
