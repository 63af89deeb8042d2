#pragma once

#include "core/Event.h"

// The one event queue: a ring of 20 slots with read and write indices, empty
// when they are equal and full when the write index's successor is the read
// index, so at most 19 events are ever pending.
constexpr int kQueueSlots = 20;

// The event of the pass in progress. Handlers read it and may change it to
// keep later handlers of the same pass from acting on it.
extern Event currentEvent;

// Queues an event; returns 1, or 0 (and changes nothing) when 19 are pending.
int postEvent(int16_t code, uint16_t value, uintptr_t param);
inline int postEvent(int16_t code, uint16_t value, const void* param) {
  return postEvent(code, value, paramOf(param));
}

// Takes the oldest event into destination and returns 1; with an empty queue
// sets only destination's code to 0 and returns 0.
int fetchEvent(Event& destination);

// Number of events waiting; for tests and the flush decision.
int pendingEvents();

// Empties the queue (tests, and the end of a run).
void clearEventQueue();
