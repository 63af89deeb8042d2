#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ConsoleFixture.h"
#include "OpenWindows.h"
#include "PostedEvents.h"
#include "core/Event.h"
#include "core/EventHandler.h"
#include "core/EventQueue.h"
#include "windows/Window.h"

// Dialog tests on the in-memory console. Whatever is still open at the end is
// closed from the top down and deleted, as the program would close it.
class DialogFixture : public ConsoleFixture {
 protected:
  void TearDown() override {
    closeOpenWindows();
    ConsoleFixture::TearDown();
  }

  static std::vector<Posted> drain() { return drainQueue(); }
  static std::vector<Posted> send(int16_t code, uint16_t value, uintptr_t param) {
    return sendAndSettle(code, value, param);
  }
  static std::vector<Posted> key(uint16_t keyWord) { return sendAndSettle(evKey, keyWord, 0); }
  static std::vector<Posted> keys(std::initializer_list<uint16_t> keyWords) { return sendKeys(keyWords); }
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
    EXPECT_TRUE(w->setBounds(x1, y1, x2, y2));
    w->open();
    return w;
  }

  // Characters of one row from column first to last.
  std::string text(int row, int first, int last) {
    return console.rowText(row).substr(first, last - first + 1);
  }
};
