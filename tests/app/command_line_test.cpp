// The command line: which command the arguments ask for, and what each prints and returns.
#include "app/command_line.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "raster/raster.hpp"
#include "record/run_record.hpp"
#include "stats/record_tables.hpp"
#include "support/temp_folder.hpp"

namespace {

// Puts the program's name in front as argv[0], as a real command line has it, so each case lists
// only the words that follow it. ReadCommandLine gets the count and the array of pointers. The
// pointers stay valid for the call because the vector and its literals outlive it.
CommandLine Read(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "mirdova");
    return ReadCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

// The formats of --results as a message names them, from the table of writers: "table, json or
// csv", or "table|json|csv" for the usage line.
std::string FormatNames(const std::string& between, const std::string& last) {
    // Built from ResultsWriters, so the expected messages follow the table of writers; adding a
    // writer changes no case. With the writers table, json and csv and the separators ", " and "
    // or ", the loop goes "table", then ", json", then " or csv", because only the last writer (i
    // + 1 == size) takes last. With one writer there is no separator at all.
    std::string names;
    const auto writers = ResultsWriters();
    for (std::size_t i = 0; i < writers.size(); ++i) {
        if (i > 0) names += i + 1 == writers.size() ? last : between;
        names += writers[i].Name;
    }
    return names;
}

TEST(CommandLine, ChoosesTheCommandOrNamesWhatIsWrong) {
    // Each row gives the arguments, the command expected, and the exact message expected, empty
    // when there is none. The rows pin down several rules. --help wins over any command only when
    // every other argument is valid: an unknown option or a bad value still gives a usage error.
    // The first unknown option in order is the one named. Two commands together name the later one
    // first.
    const struct {
        std::vector<const char*> Arguments;
        Command Kind;
        std::string Error;
    } cases[] = {
        {{}, Command::Run, ""},
        {{"--help"}, Command::Help, ""},
        {{"-h"}, Command::Help, ""},
        {{"--version"}, Command::Version, ""},
        {{"--results"}, Command::Results, ""},
        {{"--results", "--results"}, Command::Results, ""},
        {{"--bench", "--size", "64x48", "--help"}, Command::Help, ""},  // help over any command
        {{"--help", "--results", "--all"}, Command::Help, ""},
        {{"--help", "--nonsense"}, Command::UsageError, "unknown option '--nonsense'"},
        {{"--bogus", "-h"}, Command::UsageError, "unknown option '--bogus'"},
        {{"--help", "--bench", "--repeat", "0"},
         Command::UsageError,
         "--repeat takes a number of runs from 1 to 20, or auto, not '0'"},
        {{"--self-test"}, Command::SelfTest, ""},
        {{"--version", "--results"},
         Command::UsageError,
         "--results and --version cannot be combined"},
        {{"--results", "--self-test"},
         Command::UsageError,
         "--self-test and --results cannot be combined"},
        {{"--bench", "--size", "640x480", "--size=800x600", "--repeat", "3", "--kernels", "avx2"},
         Command::Bench,
         ""},
        {{"--bench", "--repeat", "auto", "--size", "64x48"}, Command::Bench, ""},
        {{"--bench", "--repeat", "often"},
         Command::UsageError,
         "--repeat takes a number of runs from 1 to 20, or auto, not 'often'"},
        {{"--bench", "--repeat", "21"},
         Command::UsageError,
         "--repeat takes a number of runs from 1 to 20, or auto, not '21'"},
        {{"--bench", "--size", "640x"},
         Command::UsageError,
         "--size takes WIDTHxHEIGHT, each 1 to 16384, such as 1920x1080, not '640x'"},
        {{"--bench", "now"}, Command::UsageError, "unexpected argument 'now'"},
        {{"--verbose"}, Command::UsageError, "unknown option '--verbose'"},
        {{"-v"}, Command::UsageError, "unknown option '-v'"},
        {{"--version="}, Command::UsageError, "unknown option '--version='"},
        {{"-"}, Command::UsageError, "unknown option '-'"},
        {{"results"}, Command::UsageError, "unexpected argument 'results'"},
        {{""}, Command::UsageError, "unexpected argument ''"},
        {{"--results", "x", "--y"}, Command::UsageError, "unknown option '--y'"},
        {{"--results", "a", "b"}, Command::UsageError, "unexpected argument 'b'"},
        {{"--results", "--format", "xml"},
         Command::UsageError,
         "--format takes " + FormatNames(", ", " or ") + ", not 'xml'"},
        {{"--results", "--format"},
         Command::UsageError,
         "--format needs " + FormatNames(", ", " or ")},
        {{"--format", "csv"}, Command::UsageError, "unknown option '--format'"},
        {{"--results", "--format=csv", "--all", "runs.jsonl"}, Command::Results, ""},
        {{"--compare"}, Command::Compare, ""},
        {{"--compare", "1", "other.jsonl:3"}, Command::Compare, ""},
        {{"--compare", "1", "2", "3"}, Command::UsageError, "unexpected argument '3'"},
        {{"--compare", "--results"},
         Command::UsageError,
         "--results and --compare cannot be combined"},
        {{"--report"}, Command::Report, ""},
        {{"--report", "a.html", "b.html"}, Command::UsageError, "unexpected argument 'b.html'"},
        {{"--report", "--from"}, Command::UsageError, "--from needs the path of a record of runs"},
        {{"--report", "--from="}, Command::UsageError, "--from needs the path of a record of runs"},
        {{"--from", "x", "--report"}, Command::UsageError, "unknown option '--from'"},
        {{"--results", "--from", "x"}, Command::UsageError, "unknown option '--from'"},
        {{"--report", "--results"},
         Command::UsageError,
         "--results and --report cannot be combined"},
    };
    // A failure shows its arguments each in brackets, such as " [--bench] [now]". An empty
    // argument still shows as "[]".
    for (const auto& c : cases) {
        std::string shown;
        for (const char* argument : c.Arguments) shown += std::string(" [") + argument + "]";
        const CommandLine line = Read(c.Arguments);
        EXPECT_EQ(line.Kind, c.Kind) << shown;
        EXPECT_EQ(line.Error, c.Error) << shown;
    }
}

TEST(CommandLine, ReportTakesItsPageAndTheRecordReadInEitherOrder) {
    // The same page and record in both orders must give the same operands and the same From. This
    // checks that --from and its value, split or joined with '=', do not count as operands.
    for (const auto& arguments : {std::vector<const char*>{"--report", "p.html", "--from", "r"},
                                  std::vector<const char*>{"--report", "--from=r", "p.html"}}) {
        const CommandLine line = Read(arguments);
        EXPECT_EQ(line.Kind, Command::Report);
        EXPECT_EQ(line.Operands, std::vector<std::string>{"p.html"});
        EXPECT_EQ(line.From, std::vector<std::string>{"r"});
    }
    // Records from several machines, side by side in the order given.
    const CommandLine several = Read({"--report", "--from", "a.jsonl", "--from=b.jsonl"});
    // The parentheses keep the comma of the braced list from splitting the macro's arguments.
    EXPECT_EQ(several.From, (std::vector<std::string>{"a.jsonl", "b.jsonl"}));
    // auto: until steady, at most the most runs there may be.
    const CommandLine steady = Read({"--bench", "--repeat", "auto"});
    // With --repeat auto, Repeat is the upper bound MaxRepeat and UntilSteady marks that the runs
    // may stop early.
    EXPECT_TRUE(steady.Bench.UntilSteady);
    EXPECT_EQ(steady.Bench.Repeat, MaxRepeat);
}

// (exit status, standard output, standard error) of the command.
std::tuple<int, std::string, std::string> Carry(const CommandLine& line) {
    // Runs the command against string streams instead of the process's own output, so what it
    // prints to each stream can be compared whole.
    std::ostringstream out, err;
    const int status = RunCommand(line, out, err);
    return {status, out.str(), err.str()};
}

TEST(CommandLine, HelpVersionAndAUsageError) {
    {
        // Brace-built CommandLine: Kind and Error are set, and every other member keeps its
        // default.
        const auto [status, out, err] = Carry({Command::Version, ""});
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, "mirdova 0.0.1\n");
        EXPECT_EQ(err, "");
    }
    {
        const auto [status, out, err] = Carry({Command::Help, ""});
        EXPECT_EQ(status, 0);
        // rfind with position 0 finds the text only at the very start, so this checks that the
        // help begins with the usage line.
        EXPECT_EQ(out.rfind("Usage: mirdova [--results", 0), 0u) << out;
        for (const char* option : {"--results", "--format", "--all", "--compare", "--bench",
                                   "--size", "--repeat", "--kernels", "--self-test", "--report",
                                   "--from", "--help", "--version", "runs.jsonl"}) {
            EXPECT_NE(out.find(option), std::string::npos) << option;
        }
        // --kernels lists every set of the table.
        EXPECT_NE(out.find(raster::IsaNameList() + "\n"), std::string::npos) << out;
        EXPECT_EQ(err, "");
    }
    {
        const auto [status, out, err] = Carry(Read({"--frobnicate"}));
        // A usage error returns 2 and prints nothing to standard output. Its standard error gives
        // the program's name and message, the full usage with the formats from the table of
        // writers, and a hint to ask for help.
        EXPECT_EQ(status, 2);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err,
                  "mirdova: unknown option '--frobnicate'\n"
                  "Usage: mirdova [--results [PATH] [--format " +
                      FormatNames("|", "|") +
                      "] [--all] | --compare [A [B]] |\n"
                      "                --bench [--size WxH]... [--repeat N|auto] [--kernels SET] | "
                      "--self-test |\n"
                      "                --report [FILE] [--from PATH]... | --help | --version]\n"
                      "Try 'mirdova --help'.\n");
    }
}

TEST(CommandLine, ResultsReadTheRecordUnderXdgStateHome) {
    const TempFolder folder("command_line_test");
    const std::string& root = folder.Path();
    // The old value is copied into a string before setenv, because setenv may make the pointer
    // returned by getenv invalid.
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string old = saved ? saved : "";
    // Points the state folder at the temporary folder, so the record looked for is
    // <root>/mirdova/runs.jsonl, the path that AppendRecord writes below.
    setenv("XDG_STATE_HOME", root.c_str(), 1);

    RunRecord record;
    record.Time = "2025-05-20T14:03:07+02:00";
    record.Version = "0.0.1";
    record.Total = 4242;
    record.Width = 800;
    record.Height = 600;
    record.Counts = {4242};
    // A single record of one test and a total of 4242, at 800x600, for the results table to list.
    ASSERT_TRUE(AppendRecord(root + "/mirdova/runs.jsonl", RecordLine(record)));
    const auto [status, out, err] = Carry({Command::Results, ""});

    // Puts the variable back as it was found: the old value when one was set, and removed
    // otherwise, so later tests see the environment they started with.
    if (saved) {
        setenv("XDG_STATE_HOME", old.c_str(), 1);
    } else {
        unsetenv("XDG_STATE_HOME");
    }
    EXPECT_EQ(status, 0);
    // The results name the record they read, so the output must hold the path under the temporary
    // folder.
    EXPECT_NE(out.find(root + "/mirdova/runs.jsonl"), std::string::npos) << out;
    // The row of the one record, matched with its exact spacing: its number, its time, its size
    // and its total.
    EXPECT_NE(out.find("1  2025-05-20T14:03:07+02:00  800x600   4242  *"), std::string::npos)
        << out;
    EXPECT_EQ(err, "");
}

}  // namespace
