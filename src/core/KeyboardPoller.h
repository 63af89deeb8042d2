#pragma once

#include <string>

#include "core/EventHandler.h"

// Turns keystrokes into evKey events, one per idle pass: nothing is read
// while queued events are still being dispatched, so keys typed meanwhile
// wait in the keyboard buffer. A paste becomes one evPastedText carrying its
// text (kept here until the next paste is read, which is after the event has
// been dispatched), or the error that it was too big. Built active, and
// stays so for the whole run.
class KeyboardPoller : public EventHandler {
 public:
  KeyboardPoller();
  ~KeyboardPoller() override;

  void handleEvent() override;

 private:
  std::string pasted;
};

inline constexpr char kPasteTooBigMessage[] = "Paste too big: nothing inserted";
