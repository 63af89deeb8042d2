/*
 * Draws the title bar, keeps the menu mode and turns keys, presses and menu events into calls on
 * the titles' boxes or into posted events. setup supplies the title list that the rest walks.
 * enter and leave bracket the menu mode, while pulledDown separately records that a box is to be
 * down. A pick arrives from a box as evMenuPick and goes out as evMenuClose followed by evCommand.
 * currentTitle and titleX belong together, since the highlight is saved and put back at titleX.
 */
#include "menus/MenuBar.h"

#include "core/Event.h"
#include "core/EventQueue.h"
#include "menus/MenuBox.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"
#include "windows/StatusLine.h"
#include "windows/Window.h"

const char* const kMenuHint =
    "|Alt-X| Exit |Return/Down| Pick option |<-| Previous menu |->| Next menu\t|F1| Help";

namespace {

constexpr int kFirstTitleColumn = 2;

// The cells a title's highlight covers: at least one, at most a save buffer.
int highlightWidth(const MenuTitle* title) {
  int length = menuTextLength(title->text);
  if (length < 1) return 1;
  return length > kMenuTextMax ? kMenuTextMax : length;
}

}  // namespace

MenuBar::MenuBar() {
  active = 1;
  windowRing.menuBar = this;
}

MenuBar::~MenuBar() {
  // Another bar may have taken the pointer since, so it is cleared only while it still names this
  // one.
  if (windowRing.menuBar == this) windowRing.menuBar = nullptr;
}

void MenuBar::setup(const CommandSet* set, MenuTitle* first) {
  commandSet = set;
  clearRect(0, menuRow(), rightColumn(), menuRow(), 0, attr(palette.lightGray, palette.blue));
  firstTitle = first;
  lastTitle = nullptr;
  nextX = kFirstTitleColumn;
  for (MenuTitle* title = first; title; title = title->next) {
    // end limits the drawing of this title and is also where the next one starts: a length of 6 at
    // column 2 gives 9. afterResize, computeTitleX and titleAt use the same sum and must change
    // with it.
    int end = nextX + menuTextLength(title->text) + 1;
    title->hotLetter = drawMenuText(nextX, 0, end, attr(palette.lightGray, palette.blue),
                                    attr(palette.lightGray, palette.red), title->text);
    // A title whose layout fails stays in the bar; its null box makes the later code pass over it.
    if (title->box && !title->box->layout(title->firstItem, nextX, 1, set)) {
      delete title->box;
      title->box = nullptr;
    }
    nextX = static_cast<uint8_t>(end);
    lastTitle = title;
  }
  currentTitle = first;
  titleX = kFirstTitleColumn;
}

// menuMode and pulledDown stay set here, and afterResize reads them to tell what to bring back.
void MenuBar::beforeResize() { closeAllMenus(); }

void MenuBar::afterResize() {
  clearRect(0, menuRow(), rightColumn(), menuRow(), 0, attr(palette.lightGray, palette.blue));
  int x = kFirstTitleColumn;
  for (MenuTitle* title = firstTitle; title; title = title->next) {
    int end = x + menuTextLength(title->text) + 1;
    drawMenuText(x, 0, end, attr(palette.lightGray, palette.blue), attr(palette.lightGray, palette.red),
                 title->text);
    x = end;
  }
  if (!menuMode) return;
  // The bar was just redrawn, so this fills titleSave with fresh cells in place of those from
  // before the resize.
  highlightTitle();
  if (pulledDown && currentTitle && currentTitle->box) currentTitle->box->open();
}

void MenuBar::highlightTitle() {
  if (!currentTitle) return;
  int last = titleX + highlightWidth(currentTitle) - 1;
  // The cells are saved before they are recoloured; removeTitleHighlight puts them back at titleX,
  // which must not change in between.
  saveRect(titleX, 0, last, 0, titleSave);
  fillAttr(0, titleX, last, attr(palette.red, palette.yellow));
}

void MenuBar::removeTitleHighlight() {
  if (!currentTitle) return;
  restoreRect(titleX, 0, titleSave);
}

void MenuBar::computeTitleX() {
  int x = kFirstTitleColumn;
  for (MenuTitle* title = firstTitle; title && title != currentTitle; title = title->next) {
    x += menuTextLength(title->text) + 1;
  }
  titleX = static_cast<uint8_t>(x);
}

bool MenuBar::enter() {
  if (menuMode) return false;
  if (windowRing.currentWindow) windowRing.currentWindow->deactivate();
  pushStatus(kMenuHint);
  highlightTitle();
  activate();
  menuMode = 1;
  // A box still marked as down since the last pick reopens here; a pullDown call after enter then
  // returns at once.
  if (pulledDown && currentTitle && currentTitle->box) currentTitle->box->open();
  return true;
}

void MenuBar::leave() {
  // The guard keeps popStatus paired with enter's pushStatus when evMenuClose arrives a second
  // time.
  if (!menuMode) return;
  closeAllMenus();
  popStatus();
  menuMode = 0;
  removeTitleHighlight();
  if (windowRing.currentWindow) windowRing.currentWindow->activate();
}

void MenuBar::pullDown() {
  if (pulledDown || !currentTitle || !currentTitle->box) return;
  currentTitle->box->open();
  pulledDown = 1;
}

void MenuBar::selectTitle(MenuTitle* title) {
  if (!title) return;
  if (pulledDown) closeAllMenus();
  // The old highlight must go while titleX still points at it. closeAllMenus leaves pulledDown
  // set, which is why the new title's box opens below.
  removeTitleHighlight();
  currentTitle = title;
  computeTitleX();
  if (pulledDown && title->box) title->box->open();
  highlightTitle();
}

void MenuBar::nextTitle() {
  if (currentTitle) selectTitle(currentTitle->next ? currentTitle->next : firstTitle);
}

void MenuBar::previousTitle() {
  if (currentTitle) selectTitle(currentTitle->previous ? currentTitle->previous : lastTitle);
}

MenuTitle* MenuBar::titleAt(int column) {
  int start = kFirstTitleColumn;
  for (MenuTitle* title = firstTitle; title; title = title->next) {
    int length = menuTextLength(title->text);
    // The gap column counts to the title on its left: start 2 and length 6 take columns 2 to 8,
    // and the next title starts at 9.
    if (column >= start && column <= start + length) return title;
    start += length + 1;
  }
  return nullptr;
}

void MenuBar::keyEvent() {
  uint16_t key = dispatch.currentEvent.value;
  if (key == 0) return;  // used by a handler ahead of the bar
  if (menuMode) {
    if (key == kEsc) {
      // An open box has handled Esc itself.
      if (!pulledDown) postOrDrop(evMenuClose, 0, uintptr_t{0});
    } else if (key == kEnter || key == kDown) {
      pullDown();
    } else if (key == kLeft) {
      previousTitle();
    } else if (key == kRight) {
      nextTitle();
    } else if ((key & 0xFF) >= 0x20 && (key & 0xFF) <= 0x7F) {
      for (MenuTitle* title = firstTitle; title; title = title->next) {
        if (hotLetterMatches(key, title->hotLetter)) {
          // Zeroing the key marks it as used, so the shortcut walk at the end is skipped.
          dispatch.currentEvent.value = 0;
          selectTitle(title);
          pullDown();
          break;
        }
      }
    }
  } else {
    for (MenuTitle* title = firstTitle; title; title = title->next) {
      // An altKey of 0 cannot match, because key 0 has already returned above.
      if (title->altKey == key) {
        dispatch.currentEvent.value = 0;
        currentTitle = title;
        // enter highlights at titleX, so the title and its column are set before it is called.
        computeTitleX();
        if (enter()) pullDown();
        break;
      }
    }
  }
  if (dispatch.currentEvent.value == 0) return;
  // Shortcuts work in and out of the menu; the key stays unused for later
  // handlers, of which there are none.
  for (MenuTitle* title = firstTitle; title; title = title->next) {
    int command = 0;
    if (!title->box || !title->box->findShortcut(key, command)) continue;
    if (menuMode) {
      closeAllMenus();
      // Queued ahead of the command, so leave has activated the current window again before the
      // command is handled.
      postOrDrop(evMenuClose, 0, uintptr_t{0});
    }
    postOrDrop(evCommand, static_cast<uint16_t>(command), uintptr_t{0});
    break;
  }
}

void MenuBar::mouseDown() {
  int column = positionColumn(dispatch.currentEvent.param);
  int row = positionRow(dispatch.currentEvent.param);
  if (row != 0) {
    // An open box handles presses below the bar itself.
    if (menuMode && !pulledDown) leave();
    return;
  }
  MenuTitle* title = titleAt(column);
  if (!title) return;
  if (menuMode) {
    // Selecting the current title again would only close and reopen its box.
    if (title != currentTitle) selectTitle(title);
    pullDown();
  } else {
    currentTitle = title;
    computeTitleX();
    if (enter()) pullDown();
  }
}

void MenuBar::handleEvent() {
  switch (dispatch.currentEvent.code) {
    case evKey:
      keyEvent();
      break;
    case evMenuPick:
      // First in, first out: the menu is left before the command runs.
      postOrDrop(evMenuClose, 0, uintptr_t{0});
      postOrDrop(evCommand, dispatch.currentEvent.value, uintptr_t{0});
      break;
    case evMenuCancel:
      // leave does not touch this flag, so a dismissal clears it here; otherwise enter would
      // reopen the box by itself.
      pulledDown = 0;
      postOrDrop(evMenuClose, 0, uintptr_t{0});
      break;
    case evMenuClose:
      leave();
      break;
    case evMouseDown:
      mouseDown();
      break;
    default:
      break;
  }
}
