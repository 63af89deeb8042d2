/*
 * Lets tests make edit windows, feed them keys and events, and read back both their lines and
 * their picture on the in-memory console. SetUp resets the window ring, view state and status line
 * that all windows share, so that nothing carries over from the test before. The sending helpers
 * run the queue until it settles and return the events posted meanwhile, which tests compare with
 * the ones they expect.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "LineTexts.h"
#include "OpenWindows.h"
#include "PostedEvents.h"
#include "ScreenPicture.h"
#include "core/Event.h"
#include "core/EventQueue.h"
#include "editwin/EditWindow.h"
#include "platform/KeyWords.h"
#include "text/Line.h"
#include "view/TextView.h"
#include "windows/StatusLine.h"
#include "windows/Window.h"

// Edit windows on the in-memory console. Windows still open at the end are
// closed from the top down and deleted; windows made but never opened are
// deleted too.
class EditWindowFixture : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    windowRing.reset();
    viewState.reset();
    statusLine.reset();
    // The text lowest on the status line; tests check that it shows again once each window has
    // taken its hint away.
    setStatusText("base");
  }

  void TearDown() override {
    closeOpenWindows();
    for (EditWindow* w : made) {
      // A pointer in made may belong to a window already deleted, so it must not be followed until
      // it is found in the ring's list. The search compares addresses only.
      if (isLinkedWindow(w)) delete w;
    }
    EXPECT_EQ(windowRing.editWindowList, nullptr);
    windowRing.reset();
    ConsoleFixture::TearDown();
  }

  // A new edit window holding the lines, opened with the name.
  EditWindow* openWindow(const char* name, std::initializer_list<const char*> lines = {}) {
    EditWindow* w = makeWindow(lines);
    EXPECT_TRUE(w->openWithName(name));
    return w;
  }

  EditWindow* makeWindow(std::initializer_list<const char*> lines = {}) {
    EditWindow* w = new EditWindow;
    for (const char* line : lines) w->appendString(line);
    made.push_back(w);
    return w;
  }

  static std::vector<Posted> send(int16_t code, uint16_t value, uintptr_t param) {
    return sendAndSettle(code, value, param);
  }
  static std::vector<Posted> send(int16_t code, uint16_t value, const void* param) {
    return sendAndSettle(code, value, paramOf(param));
  }
  static std::vector<Posted> key(uint16_t keyWord) { return sendAndSettle(evKey, keyWord, 0); }
  static std::vector<Posted> keys(std::initializer_list<uint16_t> keyWords) { return sendKeys(keyWords); }
  std::vector<Posted> typeText(const std::string& text) {
    std::vector<Posted> events;
    // As unsigned char, a byte of 0x80 or more does not become a negative number on its way to the
    // key word.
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

  static std::vector<std::string> lines(const LineBuffer& buffer) { return lineTexts(buffer); }

  static std::vector<int> numbers() {
    std::vector<int> result;
    for (EditWindow* w = windowRing.editWindowList; w; w = w->nextEditWindow) result.push_back(w->number);
    return result;
  }

 private:
  static bool isLinkedWindow(EditWindow* w) {
    for (EditWindow* l = windowRing.editWindowList; l; l = l->nextEditWindow) {
      if (l == w) return true;
    }
    return false;
  }

  std::vector<EditWindow*> made;
};
