#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "ConsoleFixture.h"
#include "core/Event.h"
#include "core/EventHandler.h"
#include "core/EventQueue.h"
#include "windows/Window.h"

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

// Dialog tests on the in-memory console. Whatever is still open at the end is
// closed from the top down and deleted, as the program would close it.
class DialogFixture : public ConsoleFixture {
 protected:
  void TearDown() override {
    while (currentWindow) {
      Window* w = currentWindow;
      w->close();
      delete w;
    }
    ConsoleFixture::TearDown();
  }

  // Takes every queued event out without dispatching it.
  static std::vector<Posted> drain() {
    std::vector<Posted> events;
    Event e;
    while (fetchEvent(e)) events.push_back({e.code, e.value, e.param});
    return events;
  }

  // Dispatches an event, then every event that follows from it until the
  // queue is empty; returns those that followed, in the order they came.
  std::vector<Posted> send(int16_t code, uint16_t value, uintptr_t param) {
    postEvent(code, value, param);
    pass();
    std::vector<Posted> events;
    while (fetchEvent(currentEvent)) {
      events.push_back({currentEvent.code, currentEvent.value, currentEvent.param});
      dispatchCurrentEvent();
    }
    return events;
  }
  std::vector<Posted> key(uint16_t keyWord) { return send(evKey, keyWord, 0); }
  std::vector<Posted> keys(std::initializer_list<uint16_t> keyWords) {
    std::vector<Posted> events;
    for (uint16_t k : keyWords) {
      std::vector<Posted> more = key(k);
      events.insert(events.end(), more.begin(), more.end());
    }
    return events;
  }
  // A left click: press and release at one cell.
  std::vector<Posted> click(int column, int row) {
    std::vector<Posted> events = send(evMouseDown, 1, packPosition(column, row));
    std::vector<Posted> more = send(evMouseUp, 1, packPosition(column, row));
    events.insert(events.end(), more.begin(), more.end());
    return events;
  }

  // A plain window on top of whatever is open.
  Window* openWindow(int x1, int y1, int x2, int y2) {
    Window* w = new Window;
    EXPECT_EQ(w->setBounds(x1, y1, x2, y2), 1);
    w->open();
    return w;
  }

  // Characters of one row from column first to last.
  std::string text(int row, int first, int last) {
    return console.rowText(row).substr(first, last - first + 1);
  }
};
