#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "core/Event.h"
#include "core/EventHandler.h"
#include "core/EventQueue.h"

// An event as it went through the queue.
struct Posted {
  int code;
  unsigned value;
  uintptr_t param;
  bool operator==(const Posted&) const = default;
};

inline void PrintTo(const Posted& e, std::ostream* out) {
  *out << "(" << e.code << ", " << e.value << ", 0x" << std::hex << e.param << std::dec << ")";
}

inline Posted posted(int code, unsigned value, const void* param) { return {code, value, paramOf(param)}; }
inline Posted posted(int code, unsigned value, uintptr_t param) { return {code, value, param}; }

// Takes every queued event out without dispatching it.
inline std::vector<Posted> drainQueue() {
  std::vector<Posted> events;
  Event e;
  while (fetchEvent(e)) events.push_back({e.code, e.value, e.param});
  return events;
}

// Dispatches an event, then every event that follows from it until the queue
// is empty; returns those that followed, in the order they came (as fetched,
// before any handler saw them).
inline std::vector<Posted> sendAndSettle(int16_t code, uint16_t value, uintptr_t param) {
  postOrDrop(code, value, param);
  fetchEvent(dispatch.currentEvent);
  dispatchCurrentEvent();
  std::vector<Posted> events;
  while (fetchEvent(dispatch.currentEvent)) {
    events.push_back({dispatch.currentEvent.code, dispatch.currentEvent.value, dispatch.currentEvent.param});
    dispatchCurrentEvent();
  }
  return events;
}

// Dispatches the events already queued, then every event that follows from
// them until the queue is empty; returns them all in the order they came.
inline std::vector<Posted> settleQueue() {
  std::vector<Posted> events;
  while (fetchEvent(dispatch.currentEvent)) {
    events.push_back({dispatch.currentEvent.code, dispatch.currentEvent.value, dispatch.currentEvent.param});
    dispatchCurrentEvent();
  }
  return events;
}

// Each key as its own event, with what followed each, in order.
inline std::vector<Posted> sendKeys(std::initializer_list<uint16_t> keyWords) {
  std::vector<Posted> events;
  for (uint16_t k : keyWords) {
    std::vector<Posted> more = sendAndSettle(evKey, k, 0);
    events.insert(events.end(), more.begin(), more.end());
  }
  return events;
}

// Records every event it is offered. Built before the handlers under test,
// it stands at the end of the chain and sees what they let through; built
// after them, it sees each pass first.
class EventSpy : public EventHandler {
 public:
  EventSpy() { activate(); }
  void handleEvent() override {
    if (dispatch.currentEvent.code != evNothing) seen.push_back(dispatch.currentEvent);
  }
  std::vector<Event> seen;
};
