// The command line: --help, --version, --results, --compare, --bench, --self-test, --report and
// the usage error.
#include "app/command_line.hpp"

#include <optional>
#include <string_view>

#include "app/frm_main.hpp"
#include "base/error.hpp"
#include "measure/measuring_tests.hpp"
#include "measure/self_test.hpp"
#include "raster/raster.hpp"
#include "record/run_record.hpp"
#include "report/html_report.hpp"
#include "stats/compare_runs.hpp"
#include "stats/record_tables.hpp"
#include "system/program.hpp"
#include "system/services.hpp"

namespace {

// The --results formats' names: "table, json or csv" with ", " and " or ".
std::string FormatNames(std::string_view between = ", ", std::string_view last = " or ") {
    // Joins the writers' names in their table order: with three writers A, B and C the defaults
    // give "A, B or C", a single writer gives just its name, and no writer gives an empty string.
    std::string names;
    const auto writers = ResultsWriters();
    for (std::size_t i = 0; i < writers.size(); ++i) {
        names += i == 0 ? "" : i + 1 == writers.size() ? last : between;
        names += writers[i].Name;
    }
    return names;
}

// The format list uses "|" both between and before the last name, so that three writers read
// "A|B|C" in the synopsis.
std::string Usage() {
    return "Usage: mirdova [--results [PATH] [--format " + FormatNames("|", "|") +
           "] [--all] | --compare [A [B]] |\n"
           "                --bench [--size WxH]... [--repeat N|auto] [--kernels SET] | "
           "--self-test |\n"
           "                --report [FILE] [--from PATH]... | --help | --version]\n";
}

// Help() places the --format lines between this head and HelpTail, so the head must end with a
// complete line.
constexpr const char* HelpHead =
    "A full-screen 2D graphics performance test. Without an option it opens one borderless\n"
    "window over the whole screen with a start menu (it needs a display: DISPLAY or\n"
    "WAYLAND_DISPLAY). START runs the timed drawing tests one after the other; the total of\n"
    "their counts is kept as the high score, and every finished run is appended to the record\n"
    "of runs ($XDG_STATE_HOME/mirdova/runs.jsonl, by default ~/.local/state/mirdova/runs.jsonl).\n"
    "\n"
    "  --results [PATH]  print the recorded runs (of PATH, a runs.jsonl) as a table, newest\n"
    "                    last, and exit; the newest that fit the terminal unless --all\n"
    "";
// Ends mid-line after "SET": Help() appends the kernel set names to complete that line.
constexpr const char* HelpTail =
    "    --all           every run in the table\n"
    "  --compare [A [B]] compare the runs of B with those of A test by test and exit; a side\n"
    "                    is N, N-M or N,M,... (numbers --results shows), series:ID (the runs\n"
    "                    of one --bench), PATH (a runs.jsonl's runs at its newest size, mode\n"
    "                    and kernel set), or PATH:N-M, PATH:series:ID; with A alone B is your\n"
    "                    newest series or run, with neither that is compared with your\n"
    "                    earlier runs at its size; a word needs 3 quiet runs on each side\n"
    "  --bench           run the drawing tests without a window, into a picture that is never\n"
    "                    shown, print the table of each run and record it (mode offscreen)\n"
    "    --size WxH      the picture's size (1920x1080 unless given; may be given again)\n"
    "    --repeat N      runs at each size, 1 to 20, with the median rates and their spread;\n"
    "                    auto: until every test's rate is known to 2 % (5 to 20 runs)\n"
    "    --kernels SET   a drawing kernel set (the best this processor has unless given): ";
// After it the sets of the table, and then:
constexpr const char* HelpAfterSets =
    "\n"
    "  --self-test       draw every test's operations with each drawing kernel set of this\n"
    "                    processor, compare them with plain reference drawing, print a line\n"
    "                    per set and exit: 0 when all agree, 1 when a picture differs\n"
    "  --report [FILE]   write the record as one HTML page of charts (no script, nothing from\n"
    "                    the network) to FILE, by default report.html beside the record, print\n"
    "                    its path and exit\n"
    "    --from PATH     a record read instead of yours; given again, the records side by\n"
    "                    side, each compared with the first (one from each machine)\n"
    "  -h, --help        print this help and exit\n"
    "  --version         print the program's name and version and exit\n"
    "\n"
    "See mirdova(1); in the source: man ./packaging/mirdova.1\n";

// The first writer's line carries "--format F" padded to the 20-character description column;
// every later writer is indented by 20 spaces so that its description lines up under the first.
std::string Help() {
    std::string formats;
    for (const ResultsWriter& writer : ResultsWriters()) {
        formats += formats.empty() ? "    --format F      " : "                    ";
        formats += writer.Name;
        formats += ": ";
        formats += writer.What;
        formats += "\n";
    }
    std::string help = HelpHead + formats + HelpTail;
    help += raster::IsaNameList();
    help += HelpAfterSets;
    return help;
}

// Only the fault for two commands uses this; Run, Help and UsageError never reach it there and
// would give an empty name.
const char* OptionName(Command command) {
    switch (command) {
        case Command::Version:
            return "--version";
        case Command::Results:
            return "--results";
        case Command::Compare:
            return "--compare";
        case Command::Bench:
            return "--bench";
        case Command::SelfTest:
            return "--self-test";
        case Command::Report:
            return "--report";
        default:
            return "";
    }
}

}  // namespace

// Options belong to the command before them: "--size 800x600 --bench" fails on "--size" as an
// unknown option, because the kind is still Run when it is read.
CommandLine ReadCommandLine(int argc, const char* const argv[]) {
    CommandLine line;
    bool help = false;
    // Only the first fault is kept; later faults cannot overwrite its message.
    const auto fault = [&](const std::string& error) {
        if (line.Kind != Command::UsageError) line = {Command::UsageError, error};
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // UsageError doubles here as "this argument names no command".
        Command wanted = Command::UsageError;
        if (argument == "--help" || argument == "-h") {
            help = true;
            // Help is only noted here and decided after the loop, so that a fault anywhere on the
            // line still wins over it.
            continue;
        } else if (argument == "--version") {
            wanted = Command::Version;
        } else if (argument == "--results") {
            wanted = Command::Results;
        } else if (argument == "--compare") {
            wanted = Command::Compare;
        } else if (argument == "--bench") {
            wanted = Command::Bench;
        } else if (argument == "--self-test") {
            wanted = Command::SelfTest;
        } else if (argument == "--report") {
            wanted = Command::Report;
        }
        // After a fault, arguments are skipped unread, including a value that would have followed
        // an option.
        if (line.Kind == Command::UsageError) continue;  // the first fault is reported
        if (wanted != Command::UsageError) {
            // Repeating the same command, as in "--bench --bench", is accepted; a second,
            // different command is a fault.
            if (line.Kind != Command::Run && line.Kind != wanted) {
                fault(std::string(OptionName(wanted)) + " and " + OptionName(line.Kind) +
                      " cannot be combined");
            } else {
                line.Kind = wanted;
            }
            continue;
        }
        // The options and operands of --results, --compare and --bench.
        const bool results = line.Kind == Command::Results;
        // After --bench, every argument must be one of its three options; it takes no operands.
        if (line.Kind == Command::Bench) {
            // "--size 800x600" consumes the next argument and advances i, "--size=800x600" takes
            // the text after '=', and a bare "--size" at the end gives nullopt. The substr is in
            // range because named() has checked that '=' follows the name.
            const auto value = [&](std::string_view name) -> std::optional<std::string> {
                if (argument == name) {
                    if (i + 1 < argc) return std::string(argv[++i]);
                    return std::nullopt;
                }
                return std::string(argument.substr(name.size() + 1));
            };
            // The character after the name must be '=', so "--sizes" is not taken for "--size".
            const auto named = [&](std::string_view name) {
                return argument == name ||
                       (argument.starts_with(name) && argument.size() > name.size() &&
                        argument[name.size()] == '=');
            };
            if (named("--size")) {
                const std::optional<std::string> text = value("--size");
                BenchOptions::Size size{};
                // For example "0x5" or "800x600x2" is rejected by ParseBenchSize; a missing value
                // is reported with empty quotes.
                if (!text || !ParseBenchSize(*text, size)) {
                    fault("--size takes WIDTHxHEIGHT, each 1 to 16384, such as 1920x1080, not '" +
                          text.value_or("") + "'");
                    continue;
                }
                line.Bench.Sizes.push_back(size);
            } else if (named("--repeat")) {
                const std::optional<std::string> text = value("--repeat");
                // A missing value (nullopt) compares unequal to "auto". With auto, Repeat becomes
                // the upper bound of runs, and RunBench stops earlier once the rates are steady.
                if (text == "auto") {
                    line.Bench.UntilSteady = true;
                    line.Bench.Repeat = MaxRepeat;
                    continue;
                }
                // At most two plain digits, so stoi can neither throw nor overflow: "05" gives 5,
                // while "+5", "007" and "" give 0 and fail the range check.
                const bool digits = text && !text->empty() && text->size() <= 2 &&
                                    text->find_first_not_of("0123456789") == std::string::npos;
                const int repeat = digits ? std::stoi(*text) : 0;
                if (repeat < 1 || repeat > MaxRepeat) {
                    fault("--repeat takes a number of runs from 1 to 20, or auto, not '" +
                          text.value_or("") + "'");
                    continue;
                }
                // Whichever --repeat comes last decides, so a number after "auto" turns auto off.
                line.Bench.UntilSteady = false;
                line.Bench.Repeat = repeat;
            } else if (named("--kernels")) {
                const std::optional<std::string> text = value("--kernels");
                // "--kernels=" gives an empty text and fails here; whether a non-empty name is a
                // known set is checked only when the bench runs.
                if (!text || text->empty()) {
                    fault("--kernels takes " + raster::IsaNameList());
                    continue;
                }
                line.Bench.Kernels = *text;
            } else if (argument.starts_with("-")) {
                fault("unknown option '" + std::string(argument) + "'");
            } else {
                fault("unexpected argument '" + std::string(argument) + "'");
            }
            continue;
        }
        // --format and --all are options only after --results; after another command they fall
        // through to the unknown-option fault.
        if (results && (argument == "--format" || argument.starts_with("--format="))) {
            std::string format;
            if (argument == "--format") {
                if (i + 1 >= argc) {
                    fault("--format needs " + FormatNames());
                    continue;
                }
                format = argv[++i];
            } else {
                // 9 is the length of "--format=".
                format = std::string(argument.substr(9));
            }
            if (!FindResultsWriter(format)) {
                fault("--format takes " + FormatNames() + ", not '" + format + "'");
                continue;
            }
            line.Format = format;
        } else if (results && argument == "--all") {
            line.All = true;
        } else if (line.Kind == Command::Report &&
                   (argument == "--from" || argument.starts_with("--from="))) {
            if (argument == "--from" && i + 1 >= argc) {
                fault("--from needs the path of a record of runs");
                continue;
            }
            // 7 is the length of "--from="; --from may be given again, and each path is appended
            // in order.
            line.From.push_back(argument == "--from" ? argv[++i] : std::string(argument.substr(7)));
            // Here the value was present but empty, as in "--from=".
            if (line.From.back().empty()) fault("--from needs the path of a record of runs");
        } else if (argument.starts_with("-")) {
            fault("unknown option '" + std::string(argument) + "'");
        } else if ((results && line.Operands.empty()) ||
                   (line.Kind == Command::Compare && line.Operands.size() < 2) ||
                   (line.Kind == Command::Report && line.Operands.empty())) {
            line.Operands.emplace_back(argument);
        } else {
            fault("unexpected argument '" + std::string(argument) + "'");
        }
    }
    // Help answers any valid command line; a wrong one is named, so that a typo is not missed.
    if (help && line.Kind != Command::UsageError) line = {Command::Help, ""};
    return line;
}

int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err,
               std::size_t screen_lines) {
    switch (line.Kind) {
        case Command::Help:
            out << Usage() << Help();
            return 0;
        case Command::Version: {
            const VersionNumbers version = AppVersion();
            out << "mirdova " << version.Major << "." << version.Minor << "." << version.Revision
                << "\n";
            return 0;
        }
        case Command::Results: {
            ResultsOptions options;
            // The number of runs shown follows from the terminal's height: 30 lines give 26 runs,
            // 6 lines give 5, and no terminal gives 20; --all gives 0.
            options.Writer = FindResultsWriter(line.Format);
            // A screen's worth: a terminal's lines less the title, the heads, the note and the
            // prompt; 20 runs where the output is no terminal.
            options.Lines = line.All           ? 0
                            : screen_lines > 9 ? screen_lines - 4
                            : screen_lines > 0 ? 5
                                               : 20;
            // With no operand, the user's own record path is used.
            const std::optional<std::string> path =
                line.Operands.empty() ? RunsFilePath() : std::optional(line.Operands[0]);
            options.Tests = frmMain::TestCount;
            return PrintRecordedRuns(path, options, out, err);
        }
        case Command::Compare: {
            // The compare gets the named sides and the user's record path; only its status 2 adds
            // the usage and the hint.
            const int status = CompareRecordedRuns(line.Operands, RunsFilePath(), out, err);
            if (status == 2) err << Usage() << "Try 'mirdova --help'.\n";
            return status;
        }
        case Command::Bench:
            return RunBench(line.Bench, out, err);
        case Command::SelfTest:
            return RunSelfTestCommand(out, err);
        case Command::Report:
            // The page's file is optional, and the records given by --from are passed in their
            // command-line order.
            return WriteReport(
                line.From, line.Operands.empty() ? std::nullopt : std::optional(line.Operands[0]),
                ProgramTestNames(), out, err);
        case Command::UsageError:
            PrintReport(err, line.Error);
            err << Usage() << "Try 'mirdova --help'.\n";
            return 2;
        // Run has nothing to carry out here and ends with status 0.
        case Command::Run:
            break;
    }
    return 0;
}
