#pragma once

#include "core/EventHandler.h"

// Runs one shell command on the user screen. It lives for three passes of
// the loop: it asks the desktop for the user screen, runs the command when
// the desktop answers, asks for the application's screen back and retires
// itself.
class ShellRunner : public EventHandler {
 public:
  ~ShellRunner() override = default;

  void handleEvent() override;
  // Activates the runner and asks for the user screen; false when the
  // event queue was full.
  virtual bool start(const char* text);
};

// The Shell command dialog's result. The text is not copied: it must stay
// unchanged until the command has run. True when the command is on its
// way, false for an empty text or a failure (reported with evError).
bool runShellCommand(const char* text);
