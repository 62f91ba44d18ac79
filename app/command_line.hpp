// The command line: the options that print something and end, and the usage error.
#pragma once

#include <ostream>
#include <string>

// What the command line asks for. Run: no option, the program opens its window.
enum class Command { Run, Help, Version, Results, SelfTest, UsageError };

struct CommandLine {
    Command command = Command::Run;
    std::string error;  // with UsageError: what is wrong, naming the argument
};

// The command of the arguments (argv[0] is the program's name). --help (-h) wins over the other
// options; an unknown option or any other argument is a usage error.
CommandLine ReadCommandLine(int argc, const char* const argv[]);

// Carries out every command but Run, without a display; the exit status: 0, or 2 for a usage
// error (the reason and the usage on err), or 1 when the recorded runs cannot be read or the
// self-test finds a difference.
int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err);
