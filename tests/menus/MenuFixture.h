#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "ConsoleFixture.h"
#include "OpenWindows.h"
#include "PostedEvents.h"
#include "ScreenPicture.h"
#include "core/Event.h"
#include "core/EventQueue.h"
#include "menus/CommandSet.h"
#include "menus/EditorMenus.h"
#include "menus/MenuBar.h"
#include "menus/MenuBox.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"
#include "windows/StatusLine.h"
#include "windows/Window.h"

using Events = std::vector<Posted>;

// Stands for the application, which enters the menu on F10 and stands
// ahead of the bar in the chain.
class F10Handler : public EventHandler {
 public:
  F10Handler() { active = 1; }
  void handleEvent() override {
    if (dispatch.currentEvent.code == evKey && dispatch.currentEvent.value == kF10 && windowRing.menuBar)
      windowRing.menuBar->enter();
  }
};

// The bar is built first, as in the program, so it is the oldest handler and
// sees every event after the boxes and windows. menus() builds the editor's
// menus and sets the bar up; tests that build their own call setup
// themselves and hand their titles to `titles`.
class MenuFixture : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    bar = new MenuBar;
    application = new F10Handler;
    enableAllCommands(&commands);
    setStatusText("|Alt-X| Exit |F10| Menu");
  }

  void TearDown() override {
    bar->leave();
    closeAllMenus();
    closeOpenWindows();
    destroyMenus(titles);
    delete application;
    delete bar;
    statusLine.reset();
    windowRing.reset();
    ConsoleFixture::TearDown();
  }

  void menus() {
    titles = buildEditorMenus();
    bar->setup(&commands, titles);
  }

  // Dispatches the event, then every event it leads to, one per pass, and
  // returns those in the order they were taken from the queue.
  Events send(int16_t code, uint16_t value, uintptr_t param = 0) {
    postOrDrop(code, value, param);
    pass();
    lastValue = dispatch.currentEvent.value;
    Events followed;
    while (pass())
      followed.push_back(
          {dispatch.currentEvent.code, dispatch.currentEvent.value, dispatch.currentEvent.param});
    return followed;
  }
  Events key(uint16_t k) { return send(evKey, k); }
  Events press(int column, int row) { return send(evMouseDown, 1, packPosition(column, row)); }
  Events release(int column, int row) { return send(evMouseUp, 1, packPosition(column, row)); }

  // Attribute of a cell as (background, foreground) from the palette.
  uint8_t cell(int column, int row) { return console.attributeAt(column, row); }
  std::string rows(int x1, int y1, int x2, int y2) { return picture(console, x1, y1, x2, y2); }

  MenuBar* bar = nullptr;
  F10Handler* application = nullptr;
  CommandSet commands;
  MenuTitle* titles = nullptr;
  // The key's value after its own pass: 0 if some handler used it.
  uint16_t lastValue = 0;
};
