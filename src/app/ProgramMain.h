#pragma once

#include <vector>

class Console;

// The command line after the options: --help and --version (before a "--")
// ask for a text instead of an editing run, the first one given wins; "--"
// ends the options and is dropped. Every other argument, also one that
// begins with a dash, is a file name or a pattern, in order; arguments
// holds them behind the program name, ending with a null pointer as argv
// does.
struct CommandLine {
  enum Action { edit, help, version };
  Action action = edit;
  std::vector<char*> arguments;
};
CommandLine readCommandLine(int argc, char** argv);

// Where start-up runs out of memory (before the program runs): the exit
// status, after a one-line message on standard error.
constexpr int kNoMemoryToStartStatus = 2;

// The main routine: --help and --version answer on standard output and
// end with status 0 (1 when that output fails); otherwise it opens the terminal (without one: a one-line
// message and status 2), then runs the program on it. Returns the exit status.
int programMain(int argc, char** argv);

// The whole program on a given console: the global objects, the application
// (banner), afterBanner when given (the main routine installs the signal
// handlers there), one event per argument (at most 19), init (the console is taken over),
// run, and the destruction of everything (the console given back). Tests
// run it on a MemoryConsole. Returns the exit status: kNoMemoryToStartStatus
// where memory ran out before the run, with everything built undone.
int runProgram(Console& console, int argc, char** argv, void (*afterBanner)());
