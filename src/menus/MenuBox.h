#pragma once

#include <cstdint>

#include "menus/CommandSet.h"
#include "menus/MenuItem.h"
#include "menus/MenuText.h"
#include "screen/Screen.h"
#include "windows/FramedView.h"
#include "windows/WindowRing.h"

// One pull-down: a framed column of items with a highlight bar on the
// current one. A box receives events only while it is open and no submenu
// of it is open (opening a submenu deactivates its parent). Boxes are built
// after the bar, so they stand ahead of it in the handler chain and see
// every event first.
class MenuBox : public FramedView {
 public:
  MenuBox();
  // Unlinks the box and frees its save area; titles, items and texts are
  // not touched. The box must be closed.
  ~MenuBox() override;

  void handleEvent() override;
  // The items cover the whole interior.
  void clearInterior() override {}
  // Deactivates the parent, becomes windowRing.currentMenuBox, saves what it covers,
  // draws its frame and items and highlights the current item.
  void open() override;
  // Puts back what it covered; the parent is active and current again.
  bool close() override;

  // Bounds from the items at (x, y), submenus laid out below their items,
  // and the save area; false when the area cannot be had.
  bool layout(MenuItem* first, int x, int y, const CommandSet* set);
  void drawItem(MenuItem* item, int row);
  void highlight();
  void removeHighlight();
  void selectNext();
  void selectPrevious();
  void selectAt(MenuItem* item, int index);
  // Opens the submenu or posts evMenuPick; a disabled item does nothing.
  void pick();
  // The command of the first enabled item with this shortcut, this box's
  // items in order, each submenu searched before the walk goes on; true when
  // found.
  bool findShortcut(uint16_t key, int& command);

  uint8_t maxWidth = 0;
  uint8_t currentIndex = 1;  // 1-based position of currentItem
  uint8_t highlightRow = 0;
  MenuItem* currentItem = nullptr;
  MenuItem* firstItem = nullptr;
  MenuItem* lastItem = nullptr;
  SaveAreaOf<kMenuTextMax, 1> highlightSave;
  const CommandSet* commandSet = nullptr;
  uint8_t itemCount = 0;
  MenuBox* parent = nullptr;  // the box that opens this one; null at the top
};

// The innermost open box is windowRing.currentMenuBox.

// Closes windowRing.currentMenuBox until none is open.
void closeAllMenus();
