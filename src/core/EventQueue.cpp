/*
 * A ring buffer in dispatch: posting fills the slot at writeIndex, fetching empties the one at
 * readIndex, and each index wraps to 0 at kQueueSlots.
 */
#include "core/EventQueue.h"

#include <cstdio>

namespace {

int successor(int i) { return i + 1 == kQueueSlots ? 0 : i + 1; }

}  // namespace

bool postEvent(int16_t code, uint16_t value, uintptr_t param) {
  int next = successor(dispatch.writeIndex);
  // Equal indexes mean empty, so one slot stays unused to tell a full queue from an empty one.
  if (next == dispatch.readIndex) {
#ifndef NDEBUG
    // The param is not read: only the poster knows what it points to.
    if (code == evError)
      std::fprintf(stderr, "tiva: event queue full, an error (value %u) is not shown\n", value);
#endif
    return false;
  }
  dispatch.slots[dispatch.writeIndex] = Event{code, value, param};
  dispatch.writeIndex = next;
  return true;
}

bool fetchEvent(Event& destination) {
  if (dispatch.readIndex == dispatch.writeIndex) {
    destination.code = evNothing;
    return false;
  }
  destination = dispatch.slots[dispatch.readIndex];
  dispatch.readIndex = successor(dispatch.readIndex);
  return true;
}

int pendingEvents() {
  // Negative once the writer has wrapped: with 20 slots, write 2 and read 17 give -15 + 20 = 5.
  int n = dispatch.writeIndex - dispatch.readIndex;
  return n < 0 ? n + kQueueSlots : n;
}

void clearEventQueue() { dispatch.readIndex = dispatch.writeIndex = 0; }
