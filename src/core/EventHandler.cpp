#include "core/EventHandler.h"

#include "core/EventQueue.h"
#include "platform/Console.h"

constinit Dispatch dispatch;

EventHandler::EventHandler() {
  next = dispatch.chainHead;
  if (dispatch.chainHead) dispatch.chainHead->prev = this;
  dispatch.chainHead = this;
}

EventHandler::~EventHandler() {
  if (prev) prev->next = next;
  if (next) next->prev = prev;
  if (dispatch.nextToVisit == this) dispatch.nextToVisit = next;
  if (dispatch.chainHead == this) dispatch.chainHead = next;
}

void dispatchCurrentEvent() {
  for (EventHandler* h = dispatch.chainHead; h; h = dispatch.nextToVisit) {
    dispatch.nextToVisit = h->next;
    if (h->active) h->handleEvent();
  }
  dispatch.nextToVisit = nullptr;
}

void EventLoop::run() {
  active = 1;
  running = 1;
  // Idle passes in a row that posted events although the console had no
  // input waiting: the mouse poller repeats evMouseDown on every idle pass
  // while a button is held, and the loop must neither spin nor stop showing
  // the screen then.
  int repeatingIdlePasses = 0;
  while (running) {
    if (Console* console = activeConsole(); console && console->screenNeedsResize()) followTerminalSize();
    bool idle = !fetchEvent(dispatch.currentEvent);
    dispatchCurrentEvent();
    Console* console = activeConsole();
    if (!idle || !running || !console) continue;
    // An idle pass that found no input is the moment to show the screen and
    // sleep until input comes. While input is still waiting, the keys are
    // taken first, so a burst of keys costs one flush.
    bool rest = false;
    if (pendingEvents() == 0) {
      rest = true;
      repeatingIdlePasses = 0;
    } else if (console->inputPending()) {
      repeatingIdlePasses = 0;
    } else {
      rest = ++repeatingIdlePasses > 1;
    }
    if (rest) {
      console->flush();
      console->idleWait(kIdleWaitMilliseconds);
    }
  }
  // Nothing is dispatched once the loop has ended.
  clearEventQueue();
}
