#pragma once

class Console;

// The main routine: opens the terminal (without one: a one-line message and
// status 2), then runs the program on it. Returns the exit status.
int programMain(int argc, char** argv);

// The whole program on a given console: the global objects, the application
// (banner), afterBanner when given (the main routine installs the signal
// handlers there), one event per argument (at most 19), init (the console is taken over),
// run, and the destruction of everything (the console given back). Tests
// run it on a MemoryConsole. Returns the exit status.
int runProgram(Console& console, int argc, char** argv, void (*afterBanner)());
