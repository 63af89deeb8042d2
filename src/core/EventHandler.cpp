#include "core/EventHandler.h"

#include "core/EventQueue.h"
#include "platform/Console.h"

constinit Dispatch dispatch;

namespace {

void freeRetired() {
  while (EventHandler* h = dispatch.retired) delete h;  // the destructor unlinks it
}

}  // namespace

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
  if (retiredFlag) {
    // Deleted before its safe point came, by whoever else held it.
    EventHandler** link = &dispatch.retired;
    while (*link != this) link = &(*link)->retiredNext;
    *link = retiredNext;
  }
}

void retire(EventHandler* handler) {
  if (!handler || handler->retiredFlag) return;
  if (dispatch.handlersRunning == 0) {
    delete handler;
    return;
  }
  // Freed in the order given up; the list is never more than a few long.
  handler->retiredFlag = true;
  EventHandler** link = &dispatch.retired;
  while (*link) link = &(*link)->retiredNext;
  *link = handler;
}

void dispatchCurrentEvent() {
  for (EventHandler* h = dispatch.chainHead; h; h = dispatch.nextToVisit) {
    dispatch.nextToVisit = h->next;
    if (!h->active) continue;
    ++dispatch.handlersRunning;
    h->handleEvent();
    if (--dispatch.handlersRunning == 0 && dispatch.retired) freeRetired();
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
    if (idle) beforeIdlePass();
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
