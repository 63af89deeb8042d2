#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/Event.h"

class Console;

// The command line after the options: --help and --version (before a "--")
// ask for a text instead of an editing run, the first one given wins; -R and
// --view make every window the command line opens view-only; "--" ends the
// options and is dropped. Every other argument, also one that begins with a
// dash, is a file name or a pattern, in order, except that a lone "-" before
// "--" stands for standard input; arguments holds them behind the program
// name, ending with a null pointer as argv does. A second "-" refuses the
// command line, with the reason in problem.
//
// Places: before "--", "+N", "+N:C", "+N,C" and "+" (the last line) give
// the place of the next file or "-" only, and are dropped. A FILE:N,
// FILE:N:C (either with a trailing colon) whose whole name does not exist
// while FILE does is FILE at that place; a name that exists is a name.
struct CommandLine {
  enum Action { edit, help, version, refused };
  Action action = edit;
  const char* problem = nullptr;
  bool viewOnly = false;
  // --recover: every text the journals of dead runs hold is offered back.
  bool recover = false;
  // The index in arguments of the "-" that reads standard input; 0 for none.
  int standardInput = 0;
  std::vector<char*> arguments;
  // Beside each argument (the same index), its name and where its window
  // opens; a place of line 0 is none.
  std::vector<OpenRequest> requests;
  // The names cut from FILE:N arguments, which arguments point into.
  std::deque<std::string> cutNames;
};
CommandLine readCommandLine(int argc, char** argv);

// Where start-up runs out of memory (before the program runs): the exit
// status, after a one-line message on standard error.
constexpr int kNoMemoryToStartStatus = 2;

// The main routine: --help and --version answer on standard output and
// end with status 0 (1 when that output fails); a refused command line, or
// "-" while standard input is the terminal itself, is said in one line on
// standard error with status 2; otherwise it opens the terminal (without
// one: a one-line message and status 2), then runs the program on it.
// Returns the exit status.
int programMain(int argc, char** argv);

// The whole program on a given console, for the command line argv (read
// with readCommandLine; its texts and problems are the main routine's
// business): the global objects, the application (banner), afterBanner
// when given (the main routine installs the signal handlers there), one
// event per argument (at most 19), init (the console is taken over),
// run, and the destruction of everything (the console given back). Tests
// run it on a MemoryConsole. Returns the exit status: kNoMemoryToStartStatus
// where memory ran out before the run, with everything built undone.
int runProgram(Console& console, int argc, char** argv, void (*afterBanner)());
