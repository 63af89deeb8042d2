#pragma once

#include <cstdint>

#include "core/Dispatch.h"

// Every object that reacts to events. Handlers form one global chain, newest
// first: a handler is linked in front of dispatch.chainHead when it is built and
// unlinked when it is destroyed, whatever the order. The dispatch loop reads
// dispatch.nextToVisit before it calls a handler, and the destructor advances it, so a
// handler may destroy any other handler inside handleEvent. A handler that
// is done with itself hands itself to retire instead.
class EventHandler {
 public:
  EventHandler();
  virtual ~EventHandler();
  EventHandler(const EventHandler&) = delete;
  EventHandler& operator=(const EventHandler&) = delete;

  virtual bool isActive() { return active; }
  virtual void handleEvent() {}
  virtual void activate() { active = 1; }
  virtual void deactivate() { active = 0; }

  EventHandler* next = nullptr;  // built before this one; null at the tail
  EventHandler* prev = nullptr;  // built after this one; null at the head
  uint8_t active = 0;            // a new handler is inactive
  // The next handler given up after this one; meaningful only while this
  // one is retired and not yet freed.
  EventHandler* retiredNext = nullptr;
  bool retiredFlag = false;
};

// Takes a handler made with new that is done (closed, its work finished) and
// deletes it at the next safe point: at once when no handler is running,
// else as soon as the outermost handler call in progress has returned, so
// that no code of the handler (or of one that called it) runs on freed
// memory. Until then it stays in the chain as it is. Needs no memory.
void retire(EventHandler* handler);

// The dispatch loop; also a handler in the chain.
class EventLoop : public EventHandler {
 public:
  // One pass after another until stop; stop takes effect when the pass in
  // progress is complete, and events still queued then are discarded. On an
  // idle pass with no input waiting at the active console it flushes the
  // console and waits for input for a moment, also while a held mouse
  // button keeps the pollers posting.
  virtual void run();
  virtual void stop() { running = 0; }
  // Called at the start of a pass when the screen no longer has the size
  // laid out for the terminal's.
  virtual void followTerminalSize() {}
  // Called before an idle pass, in which the pollers read the next input:
  // every event that came before it has been handled.
  virtual void beforeIdlePass() {}

  uint8_t running = 0;
};

// Offers dispatch.currentEvent to every active handler in chain order. One pass of the
// loop, also used by tests.
void dispatchCurrentEvent();
