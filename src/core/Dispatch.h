#pragma once

#include <cstdint>

#include "core/Event.h"

class EventHandler;

// The one event queue: a ring of 20 slots with read and write indices, empty
// when they are equal and full when the write index's successor is the read
// index, so at most 19 events are ever pending.
constexpr int kQueueSlots = 20;

// The state of event dispatch: the queue, the handler chain, the event of
// the pass in progress and whether the pollers have a mouse to read. It has
// static storage and constant initialisation, not a place among the objects
// GlobalObjects builds, because every handler links itself into the chain
// when it is built, GlobalObjects' own first of all, and unlinks itself when
// destroyed, after them too.
struct Dispatch {
  // The event of the pass in progress. Handlers read it and may change it to
  // keep later handlers of the same pass from acting on it.
  Event currentEvent;
  // The newest handler; each links to the one built before it.
  EventHandler* chainHead = nullptr;
  // The handler the pass in progress offers the event to next; a handler
  // destroyed during the pass moves it on past itself.
  EventHandler* nextToVisit = nullptr;
  // 1 when the mouse driver answered the last mouseReset, else 0.
  uint16_t mousePresent = 0;
  // Handler calls in progress (a handler may run a pass of its own), and the
  // handlers given up during them (retire), freed when the count is back at
  // 0, linked through retiredNext.
  int handlersRunning = 0;
  EventHandler* retired = nullptr;

  Event slots[kQueueSlots];
  int readIndex = 0;
  int writeIndex = 0;

  // The queue empty, no event, no pass in progress, no mouse. The chain and
  // the retired handlers are left as they are: they belong to the handlers
  // alive, each of which unlinks itself when it is destroyed.
  void reset() {
    EventHandler* handlers = chainHead;
    EventHandler* given = retired;
    *this = Dispatch{};
    chainHead = handlers;
    retired = given;
  }
};

extern Dispatch dispatch;
