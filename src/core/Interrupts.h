#pragma once

// The two emergency ways out. Both run asynchronously to the dispatch loop
// and never return; they use only async-signal-safe calls.

// SIGINT, SIGTERM, SIGHUP: gives the terminal back, ends with status 1.
void onInterrupt(int signalNumber);
// SIGILL, SIGFPE, SIGSEGV, SIGBUS: gives the terminal back, ends with
// status 3.
void onFault(int signalNumber);

// Installs the handlers: SIGILL, SIGFPE, SIGINT, SIGTERM, SIGSEGV in this
// order, then SIGHUP and SIGBUS; SIGPIPE and SIGXFSZ are ignored, so that a
// write beyond a limit fails as a write error instead of ending the program.
void installSignalHandlers();
