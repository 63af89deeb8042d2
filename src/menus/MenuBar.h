#pragma once

#include <cstdint>

#include "core/EventHandler.h"
#include "menus/CommandSet.h"
#include "menus/MenuItem.h"
#include "menus/MenuText.h"
#include "screen/Screen.h"
#include "windows/WindowRing.h"

// The hint shown while the menu is entered.
extern const char* const kMenuHint;

// The bar of titles on row 0. Exactly one exists, built before everything
// else that reacts to keys, so it is the oldest handler and sees a key after
// the windows, the application and the pull-down boxes. It is active from
// its construction on. The menu mode lasts from enter to leave; pulledDown
// survives leaving, so the next entry after a pick reopens the same box, and
// only a dismissed menu (evMenuCancel) clears it.
class MenuBar : public EventHandler {
 public:
  // Becomes windowRing.menuBar.
  MenuBar();
  ~MenuBar() override;

  void handleEvent() override;

  // Draws the bar and lays out every box; the first title becomes current.
  // A title whose box cannot be laid out keeps a null box.
  void setup(const CommandSet* set, MenuTitle* first);
  // Around a change of the screen's size: before, the pulled-down boxes are
  // closed; after, the bar is drawn again and, in the menu mode, the title
  // highlighted and its box pulled down again.
  void beforeResize();
  void afterResize();
  // False if the menu mode was already set.
  bool enter();
  void leave();

  void highlightTitle();
  void removeTitleHighlight();
  void computeTitleX();
  void pullDown();
  void selectTitle(MenuTitle* title);
  void nextTitle();
  void previousTitle();
  // The title drawn under a column of row 0, or null.
  MenuTitle* titleAt(int column);

  uint8_t titleX = 2;
  uint8_t nextX = 2;
  uint8_t menuMode = 0;
  uint8_t pulledDown = 0;
  const CommandSet* commandSet = nullptr;
  SaveAreaOf<kMenuTextMax, 1> titleSave;
  MenuTitle* currentTitle = nullptr;
  MenuTitle* firstTitle = nullptr;
  MenuTitle* lastTitle = nullptr;

 private:
  void keyEvent();
  void mouseDown();
};

// The one menu bar is windowRing.menuBar; null while none exists.
