#include "core/EventHandler.h"

#include "core/EventQueue.h"
#include "platform/Console.h"

EventHandler* chainHead = nullptr;
EventHandler* nextToVisit = nullptr;

EventHandler::EventHandler() {
  next = chainHead;
  if (chainHead) chainHead->prev = this;
  chainHead = this;
}

EventHandler::~EventHandler() {
  if (prev) prev->next = next;
  if (next) next->prev = prev;
  if (nextToVisit == this) nextToVisit = next;
  if (chainHead == this) chainHead = next;
}

void dispatchCurrentEvent() {
  for (EventHandler* h = chainHead; h; h = nextToVisit) {
    nextToVisit = h->next;
    if (h->active) h->handleEvent();
  }
  nextToVisit = nullptr;
}

void EventLoop::run() {
  active = 1;
  running = 1;
  while (running) {
    bool idle = !fetchEvent(currentEvent);
    dispatchCurrentEvent();
    // An idle pass that found no input is the moment to show the screen and
    // sleep until input comes; while the pollers keep posting, a burst of keys
    // is processed first and costs one flush.
    if (idle && running && pendingEvents() == 0) {
      if (Console* console = activeConsole()) {
        console->flush();
        console->idleWait(kIdleWaitMilliseconds);
      }
    }
  }
}
