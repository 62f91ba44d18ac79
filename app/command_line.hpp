// The command line: the options that print something and end, and the usage error.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/bench.hpp"

// What the command line asks for. Run: no option, the program opens its window.
enum class Command { Run, Help, Version, Results, Compare, Bench, SelfTest, Report, UsageError };

struct CommandLine {
    CommandLine() = default;
    CommandLine(Command wanted, std::string why) : Kind(wanted), Error(std::move(why)) {}

    Command Kind = Command::Run;
    std::string Error;  // with UsageError: what is wrong, naming the argument
    // With Results: the record file (empty: the user's own), the form, and every run or only
    // the newest that fit the terminal. With Compare: the runs named (none, A, or A and B). With
    // Report: the page's file (none: the default) and the records read (none: the user's own).
    std::vector<std::string> Operands;
    std::vector<std::string> From;
    std::string Format = "table";
    bool All = false;
    // With Bench: the sizes, runs per size and kernel set.
    BenchOptions Bench;
};

// The command of the arguments (argv[0] is the program's name). --help (-h) wins over the other
// options; an unknown option or any other argument is a usage error, also beside --help.
CommandLine ReadCommandLine(int argc, const char* const argv[]);

// Carries out every command but Run, without a display; the exit status: 0, or 2 for a usage
// error (the reason and the usage on err), or 1 when a record of runs cannot be read (or the
// report cannot be written), the self-test finds a difference or a bench cannot run.
// screen_lines: the lines of the terminal that standard output is (0 when it is none).
int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err,
               std::size_t screen_lines = 0);
