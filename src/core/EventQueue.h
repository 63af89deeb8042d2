#pragma once

#include "core/Dispatch.h"
#include "core/Event.h"

// The queue lives in dispatch (core/Dispatch.h).

// Queues an event; false (and nothing changes) when 19 are pending.
// An evError that finds the queue full is lost to the user: a debug build
// says so on stderr.
[[nodiscard]] bool postEvent(int16_t code, uint16_t value, uintptr_t param);
[[nodiscard]] inline bool postEvent(int16_t code, uint16_t value, const void* param) {
  return postEvent(code, value, paramOf(param));
}

// The same for a poster that has nothing better to do when the queue is
// full than to let the event go: a notice, a pick, an error message.
inline void postOrDrop(int16_t code, uint16_t value, uintptr_t param) {
  static_cast<void>(postEvent(code, value, param));
}
inline void postOrDrop(int16_t code, uint16_t value, const void* param) {
  static_cast<void>(postEvent(code, value, paramOf(param)));
}

// Takes the oldest event into destination; with an empty queue sets only
// destination's code to 0 and returns false.
bool fetchEvent(Event& destination);

// Number of events waiting; for tests and the flush decision.
int pendingEvents();

// Empties the queue (tests, and the end of a run).
void clearEventQueue();
