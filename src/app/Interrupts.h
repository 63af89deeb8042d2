#pragma once

#include <signal.h>

// The two emergency ways out. Both run asynchronously to the dispatch loop
// and never return once they have begun to end the program; they use only
// async-signal-safe calls.

// Every signal that asks the program to end (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, the user and timer signals, the processor time limit, the
// real-time signals ...): saves every changed text, gives the terminal back,
// says where a text went when it is not beside its file under the plain
// emergency name, ends with status 1.
void onInterrupt(int signalNumber, siginfo_t* info, void* context);
// SIGILL, SIGFPE, SIGSEGV, SIGBUS, SIGABRT, SIGSYS, SIGTRAP: the same, then
// the fault text; ends with status 3.
void onFault(int signalNumber, siginfo_t* info, void* context);

// Installs the handlers: SIGILL, SIGFPE, SIGINT, SIGTERM, SIGSEGV in this
// order, then the other signals that end a program by default; SIGPIPE and
// SIGXFSZ are ignored, so that a write beyond a limit fails as a write error
// instead of ending the program. The home directory is taken as the last
// place for emergency copies.
void installSignalHandlers();
