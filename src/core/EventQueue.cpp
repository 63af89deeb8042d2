/*
 * A ring buffer over dispatch.slots: posting advances writeIndex, fetching advances readIndex, and
 * one slot is kept free so that equal indices can only mean empty.
 */
#include "core/EventQueue.h"

#include <cstdio>

namespace {

int successor(int i) { return i + 1 == kQueueSlots ? 0 : i + 1; }

}  // namespace

int postEvent(int16_t code, uint16_t value, uintptr_t param) {
  int next = successor(dispatch.writeIndex);
  if (next == dispatch.readIndex) {
#ifndef NDEBUG
    // The param is not read: only the poster knows what it points to.
    if (code == evError)
      std::fprintf(stderr, "tiva: event queue full, an error (value %u) is not shown\n", value);
#endif
    return 0;
  }
  dispatch.slots[dispatch.writeIndex] = Event{code, value, param};
  dispatch.writeIndex = next;
  return 1;
}

int fetchEvent(Event& destination) {
  if (dispatch.readIndex == dispatch.writeIndex) {
    destination.code = evNothing;
    return 0;
  }
  destination = dispatch.slots[dispatch.readIndex];
  dispatch.readIndex = successor(dispatch.readIndex);
  return 1;
}

int pendingEvents() {
  // The write index may have wrapped behind the read index: with read 18 and write 2 the
  // difference is -16, and adding 20 gives 4.
  int n = dispatch.writeIndex - dispatch.readIndex;
  return n < 0 ? n + kQueueSlots : n;
}

void clearEventQueue() { dispatch.readIndex = dispatch.writeIndex = 0; }
