#pragma once

// The main routine: banner, signal handlers, argument events, init, run,
// destruction. Returns the exit status.
int programMain(int argc, char** argv);
