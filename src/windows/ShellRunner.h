#pragma once

#include "core/EventHandler.h"

// Runs one shell command on the user screen. It lives for three passes of
// the loop: it asks the desktop for the user screen, runs the command when
// the desktop answers, asks for the application's screen back and retires
// itself.
class ShellRunner : public EventHandler {
 public:
  ~ShellRunner() override { delete[] command; }

  void handleEvent() override;
  // Keeps a copy of the text, activates the runner and asks for the user
  // screen; false without memory for the copy or when the event queue was
  // full.
  virtual bool start(const char* text);

  // The command to run, the runner's own; null before start.
  char* command = nullptr;
};

// The Shell command dialog's result, copied: the text may go as soon as this
// returns. True when the command is on its way, false for an empty text or a
// failure (reported with evError).
bool runShellCommand(const char* text);
