#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "ScreenPicture.h"
#include "core/Event.h"
#include "core/EventQueue.h"
#include "editwin/EditWindow.h"
#include "platform/KeyWords.h"
#include "text/Line.h"
#include "windows/StatusLine.h"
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

// Edit windows on the in-memory console. Windows still open at the end are
// closed from the top down and deleted; windows made but never opened are
// deleted too.
class EditWindowFixture : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    positionDisplay = 1;
    TextView::scrollMode = 0;
    statusDepth = 0;
    setStatusText("base");
  }

  void TearDown() override {
    while (currentWindow) {
      Window* w = currentWindow;
      w->close();
      delete w;
    }
    for (EditWindow* w : made) {
      if (isLinkedWindow(w)) delete w;
    }
    EXPECT_EQ(editWindowList, nullptr);
    editWindowList = nullptr;
    ConsoleFixture::TearDown();
  }

  // A new edit window holding the lines, opened with the name.
  EditWindow* openWindow(const char* name, std::initializer_list<const char*> lines = {}) {
    EditWindow* w = makeWindow(lines);
    EXPECT_EQ(w->openWithName(name), 1);
    return w;
  }

  EditWindow* makeWindow(std::initializer_list<const char*> lines = {}) {
    EditWindow* w = new EditWindow;
    for (const char* line : lines) w->appendString(line);
    made.push_back(w);
    return w;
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
  std::vector<Posted> send(int16_t code, uint16_t value, const void* param) {
    return send(code, value, paramOf(param));
  }
  std::vector<Posted> key(uint16_t keyWord) { return send(evKey, keyWord, uintptr_t{0}); }
  std::vector<Posted> keys(std::initializer_list<uint16_t> keyWords) {
    std::vector<Posted> events;
    for (uint16_t k : keyWords) {
      std::vector<Posted> more = key(k);
      events.insert(events.end(), more.begin(), more.end());
    }
    return events;
  }
  std::vector<Posted> typeText(const std::string& text) {
    std::vector<Posted> events;
    for (unsigned char c : text) {
      std::vector<Posted> more = key(printableKey(c));
      events.insert(events.end(), more.begin(), more.end());
    }
    return events;
  }

  // Characters of one row from column first to last.
  std::string text(int row, int first, int last) {
    return console.rowText(row).substr(first, last - first + 1);
  }

  static std::vector<std::string> lines(const LineBuffer& buffer) {
    std::vector<std::string> result;
    for (const Line* line = buffer.first; line; line = line->next) result.emplace_back(line->text);
    return result;
  }

  static std::vector<int> numbers() {
    std::vector<int> result;
    for (EditWindow* w = editWindowList; w; w = w->nextEditWindow) result.push_back(w->number);
    return result;
  }

 private:
  static bool isLinkedWindow(EditWindow* w) {
    for (EditWindow* l = editWindowList; l; l = l->nextEditWindow) {
      if (l == w) return true;
    }
    return false;
  }

  std::vector<EditWindow*> made;
};
