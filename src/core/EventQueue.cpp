#include "core/EventQueue.h"

Event currentEvent;

namespace {

Event slots[kQueueSlots];
int readIndex = 0;
int writeIndex = 0;

int successor(int i) { return i + 1 == kQueueSlots ? 0 : i + 1; }

}  // namespace

int postEvent(int16_t code, uint16_t value, uintptr_t param) {
  int next = successor(writeIndex);
  if (next == readIndex) return 0;
  slots[writeIndex] = Event{code, value, param};
  writeIndex = next;
  return 1;
}

int fetchEvent(Event& destination) {
  if (readIndex == writeIndex) {
    destination.code = evNothing;
    return 0;
  }
  destination = slots[readIndex];
  readIndex = successor(readIndex);
  return 1;
}

int pendingEvents() {
  int n = writeIndex - readIndex;
  return n < 0 ? n + kQueueSlots : n;
}

void clearEventQueue() { readIndex = writeIndex = 0; }
