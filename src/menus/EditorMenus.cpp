#include "menus/EditorMenus.h"

#include "platform/KeyWords.h"

namespace {

// The system title: a vertical line, "><", a vertical line; no hot letter.
constexpr const char* kSystemTitle = "\xB3><\xB3";

// When an allocation fails the list ends there; the elements already made
// for the rest of it are unreachable and go back to the heap.
MenuItem* item(const char* text, uint16_t key, int command, MenuItem* next) {
  MenuItem* made = makeMenuItem(text, key, command, nullptr, next);
  while (!made && next) {
    MenuItem* following = next->next;
    delete next;
    next = following;
  }
  return made;
}

MenuTitle* title(const char* text, uint16_t altKey, MenuItem* first, MenuTitle* next) {
  MenuTitle* made = makeMenuTitle(text, altKey, first, next);
  if (!made) {
    while (first) {
      MenuItem* following = first->next;
      delete first;
      first = following;
    }
    destroyMenus(next);
  }
  return made;
}

}  // namespace

MenuTitle* buildEditorMenus() {
  MenuItem* items = item(" |User screen  Alt-F5 ", kAltF5, cmUserScreen, nullptr);
  items = item(" |Previous     Alt-F6 ", kAltF6, cmPreviousWindow, items);
  items = item(" |Next             F6 ", kF6, cmNextWindow, items);
  items = item(" |Zoom             F5 ", kF5, cmZoom, items);
  items = item(" |Close        Alt-F3 ", kAltF3, cmCloseWindow, items);
  MenuTitle* titles = title(" |Window ", kAltW, items, nullptr);

  // Undo and Redo carry no shortcut: the edit window takes Ctrl-Z and
  // Ctrl-Y itself and passes them on, as it does Ctrl-B K, T and G.
  items = item(" |Redo         ^Y", 0, cmRedo, nullptr);
  items = item(" |Undo         ^Z", 0, cmUndo, items);
  items = item(" Cl|ipboard      ", 0, cmClipboard, items);
  items = item(" |Paste       ^BG", 0, cmPaste, items);
  items = item(" |Extract     ^BT", 0, cmExtract, items);
  items = item(" |Cut         ^BK", 0, cmCut, items);
  titles = title(" |Edit ", kAltE, items, titles);

  items = item(" S|ave as...   ", 0, cmSaveAs, nullptr);
  items = item(" |Save      F2 ", kF2, cmSave, items);
  items = item(" |Open      F3 ", kF3, cmOpen, items);
  items = item(" |New          ", 0, cmNew, items);
  titles = title(" |File ", kAltF, items, titles);

  items = item(" E|xit          Alt-X ", kAltX, cmExit, nullptr);
  items = item(" |Shell command       ", 0, cmShellCommand, items);
  items = item(" |Date & time         ", 0, cmDateTime, items);
  items = item(" |About...            ", 0, cmAbout, items);
  return title(kSystemTitle, 0, items, titles);
}
