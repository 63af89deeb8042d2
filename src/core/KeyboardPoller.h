#pragma once

#include "core/EventHandler.h"

// Turns keystrokes into evKey events, one per idle pass: nothing is read
// while queued events are still being dispatched, so keys typed meanwhile
// wait in the keyboard buffer. Built active, and stays so for the whole run.
class KeyboardPoller : public EventHandler {
 public:
  KeyboardPoller();
  ~KeyboardPoller() override;

  void handleEvent() override;
};
