/*
 * Lays out, draws and runs one pull-down column. Boxes form a chain through parent, and
 * windowRing.currentMenuBox is its innermost end: open extends the chain and close steps back.
 * layout sets the bounds and the save area that open relies on, so it comes first. The highlight
 * is painted over saved cells, so each move removes it, changes the current item and paints it
 * again. A picked command is not run here: the boxes close and evMenuPick is posted for the bar.
 */
#include "menus/MenuBox.h"

#include "core/Event.h"
#include "core/EventQueue.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"

// Each close makes the parent current, so the loop runs from the innermost box outward, putting
// covered pictures back in reverse order, and ends at the top box's null parent.
void closeAllMenus() {
  while (windowRing.currentMenuBox) windowRing.currentMenuBox->close();
}

MenuBox::MenuBox() {
  frameAttr = attr(palette.cyan, palette.red);
  interiorAttr = attr(palette.cyan, palette.black);
}

MenuBox::~MenuBox() { releaseSaveArea(); }

bool MenuBox::layout(MenuItem* first, int x, int y, const CommandSet* set) {
  commandSet = set;
  firstItem = first;
  maxWidth = 0;
  itemCount = 0;
  lastItem = nullptr;
  for (MenuItem* item = first; item; item = item->next) {
    ++itemCount;
    int length = menuTextLength(item->text);
    // Longer texts are cut at the box's edge, so the highlight always fits
    // its save buffer.
    if (length > kMenuTextMax) length = kMenuTextMax;
    if (length > maxWidth) maxWidth = static_cast<uint8_t>(length);
    if (!item->next) lastItem = item;
    MenuTitle* submenu = item->submenu;
    if (submenu && submenu->box) {
      // itemCount already includes this item, so the submenu starts one row below it: with y 1,
      // the second item is on row 3 and its submenu's top edge on row 4.
      submenu->box->layout(submenu->firstItem, x + 2, y + itemCount + 1, set);
      submenu->box->parent = this;
    }
  }
  x1 = static_cast<int16_t>(x);
  y1 = static_cast<int16_t>(y);
  // The frame takes one cell on each side: at x 2 a widest text of 20 fills columns 3 to 22 and x2
  // is 23. In the same way, 4 items at y 1 fill rows 2 to 5 and y2 is 6.
  x2 = static_cast<int16_t>(x + maxWidth + 1);
  y2 = static_cast<int16_t>(y + itemCount + 1);
  currentItem = first;
  currentIndex = 1;
  // An area from an earlier layout may have another size, so it is given back before a new one is
  // taken.
  releaseSaveArea();
  saveArea = allocSaveArea(x1, y1, x2, y2);
  if (!saveArea) return false;
  flags |= kViewOwnsSaveArea;
  return true;
}

void MenuBox::open() {
  // Opening a shown box again would save its own picture as what it covers.
  if (flags & kViewShown) return;
  if (parent) parent->deactivate();
  windowRing.currentMenuBox = this;
  FramedView::open();
  int row = y1 + 1;
  for (MenuItem* item = firstItem; item; item = item->next) drawItem(item, row++);
  highlight();
}

bool MenuBox::close() {
  bool wasShown = FramedView::close();
  if (parent) parent->activate();
  windowRing.currentMenuBox = parent;
  return wasShown;
}

void MenuBox::drawItem(MenuItem* item, int row) {
  uint8_t normal = attr(palette.cyan, palette.darkGray);
  // A disabled item shows its hot letter in the plain colour, but the letter is still recorded
  // below, so typing it moves the highlight there and pick then refuses.
  uint8_t hot = normal;
  if (isCommandEnabled(commandSet, item->command)) {
    normal = attr(palette.cyan, palette.black);
    hot = attr(palette.cyan, palette.yellow);
  }
  item->hotLetter = drawMenuText(x1 + 1, row, x2, normal, hot, item->text);
}

void MenuBox::highlight() {
  if (!currentItem) return;
  // The row follows from the index alone: y1 1 and index 3 give row 4. currentIndex and
  // currentItem must therefore change together.
  highlightRow = static_cast<uint8_t>(y1 + currentIndex);
  saveRect(x1 + 1, highlightRow, x2 - 1, highlightRow, highlightSave);
  uint8_t bar = isCommandEnabled(commandSet, currentItem->command) ? attr(palette.blue, palette.yellow)
                                                                   : attr(palette.blue, palette.lightGray);
  fillAttr(highlightRow, x1 + 1, x2 - 1, bar);
}

void MenuBox::removeHighlight() {
  if (!currentItem) return;
  restoreRect(x1 + 1, highlightRow, highlightSave);
}

void MenuBox::selectNext() {
  if (!currentItem) return;
  removeHighlight();
  if (currentItem->next) {
    ++currentIndex;
    currentItem = currentItem->next;
  } else {
    currentIndex = 1;
    currentItem = firstItem;
  }
  highlight();
}

void MenuBox::selectPrevious() {
  if (!currentItem) return;
  removeHighlight();
  if (currentItem->previous) {
    --currentIndex;
    currentItem = currentItem->previous;
  } else {
    // Wrapping upward needs the count as the index, since the last item's position is itemCount.
    currentIndex = itemCount;
    currentItem = lastItem;
  }
  highlight();
}

// index must be the item's 1-based position in the list, or the bar is painted on another item's
// row.
void MenuBox::selectAt(MenuItem* item, int index) {
  removeHighlight();
  currentItem = item;
  currentIndex = static_cast<uint8_t>(index);
  highlight();
}

void MenuBox::pick() {
  // Negative commands count as disabled, so what is posted below is never negative. An item with a
  // submenu needs its own command enabled too.
  if (!currentItem || !isCommandEnabled(commandSet, currentItem->command)) return;
  MenuTitle* submenu = currentItem->submenu;
  if (submenu && submenu->box) {
    submenu->box->open();
    // The submenu may stand later in the chain than this box; it must not
    // take the key or release that opened it as its own (a release on this
    // box's row lies outside the submenu and would close it again).
    dispatch.currentEvent.code = evNothing;
    return;
  }
  int command = currentItem->command;
  closeAllMenus();
  postOrDrop(evMenuPick, static_cast<uint16_t>(command), uintptr_t{0});
}

bool MenuBox::findShortcut(uint16_t key, int& command) {
  for (MenuItem* item = firstItem; item; item = item->next) {
    // A disabled item with this key does not end the search; a later enabled one can still match.
    // The walk uses the records, not the screen, so closed boxes are searched as well.
    if (item->key == key && isCommandEnabled(commandSet, item->command)) {
      command = item->command;
      return true;
    }
    MenuTitle* submenu = item->submenu;
    if (submenu && submenu->box && submenu->box->findShortcut(key, command)) return true;
  }
  return false;
}

void MenuBox::handleEvent() {
  switch (dispatch.currentEvent.code) {
    case evKey: {
      uint16_t key = dispatch.currentEvent.value;
      if (key == 0) return;  // used by a handler ahead of this box
      if (key == kEsc) {
        // Not consumed: in a submenu only this box goes; at the top the
        // whole menu is left.
        close();
        if (!windowRing.currentMenuBox) postOrDrop(evMenuCancel, 0, uintptr_t{0});
      } else if (key == kEnter) {
        // Marked as used before pick, so the bar further down the chain does not act on the same
        // Enter, even when the item is disabled.
        dispatch.currentEvent.value = 0;
        pick();
      } else if (key == kUp) {
        selectPrevious();
      } else if (key == kDown) {
        selectNext();
      } else {
        int index = 1;
        for (MenuItem* item = firstItem; item; item = item->next, ++index) {
          if (hotLetterMatches(key, item->hotLetter)) {
            selectAt(item, index);
            pick();
            break;
          }
        }
      }
      break;
    }
    case evMouseDown: {
      int column = positionColumn(dispatch.currentEvent.param);
      int row = positionRow(dispatch.currentEvent.param);
      if (column <= x1 || column >= x2) return;
      int index = row - y1;
      // Frame rows and rows outside give an index below 1 or above itemCount; with y1 1, row 3 is
      // item 2. A press on the current item needs no repainting.
      if (index < 1 || index > itemCount || index == currentIndex) return;
      MenuItem* item = firstItem;
      for (int i = 1; i < index && item; ++i) item = item->next;
      if (item) selectAt(item, index);
      break;
    }
    case evMouseUp: {
      int column = positionColumn(dispatch.currentEvent.param);
      int row = positionRow(dispatch.currentEvent.param);
      if (x1 < column && column < x2 && y1 < row && row < y2) {
        // A press only moves the highlight; the release picks, and it takes the current item.
        pick();
      } else if (row != 0) {
        // A release on row 0 leaves the box open, since it may end the press on the bar that
        // opened it. Elsewhere, frame included, it closes this box, and the menu is cancelled once
        // no parent remains.
        close();
        if (!windowRing.currentMenuBox) postOrDrop(evMenuCancel, 0, uintptr_t{0});
      }
      break;
    }
    default:
      break;
  }
}
