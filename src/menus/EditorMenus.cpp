#include "menus/EditorMenus.h"

#include <utility>

#include "platform/KeyWords.h"

namespace {

// The system title: a vertical line, "><", a vertical line; no hot letter.
constexpr const char* kSystemTitle = "\xB3><\xB3";

// When an allocation fails the list ends there; the elements already made
// for the rest of it go back to the heap with the owner that held them.
MenuItems item(const char* text, uint16_t key, int command, MenuItems next) {
  MenuItems made{makeMenuItem(text, key, command, nullptr, next.get())};
  if (made) static_cast<void>(next.release());  // now linked from made
  return made;
}

MenuTitles title(const char* text, uint16_t altKey, MenuItems first, MenuTitles next) {
  MenuTitles made{makeMenuTitle(text, altKey, first.get(), next.get())};
  if (made) {
    static_cast<void>(first.release());
    static_cast<void>(next.release());
  }
  return made;
}

}  // namespace

MenuTitle* buildEditorMenus() {
  MenuItems items = item(" |User screen  Alt-F5 ", kAltF5, cmUserScreen, {});
  items = item(" |Previous     Alt-F6 ", kAltF6, cmPreviousWindow, std::move(items));
  items = item(" |Next             F6 ", kF6, cmNextWindow, std::move(items));
  items = item(" |Zoom             F5 ", kF5, cmZoom, std::move(items));
  items = item(" |Close        Alt-F3 ", kAltF3, cmCloseWindow, std::move(items));
  MenuTitles titles = title(" |Window ", kAltW, std::move(items), {});

  // Undo and Redo carry no shortcut: the edit window takes Ctrl-Z and
  // Ctrl-Y itself and passes them on, as it does Ctrl-B K, T and G.
  items = item(" |Redo         ^Y", 0, cmRedo, {});
  items = item(" |Undo         ^Z", 0, cmUndo, std::move(items));
  items = item(" Cl|ipboard      ", 0, cmClipboard, std::move(items));
  items = item(" |Paste       ^BG", 0, cmPaste, std::move(items));
  items = item(" |Extract     ^BT", 0, cmExtract, std::move(items));
  items = item(" |Cut         ^BK", 0, cmCut, std::move(items));
  titles = title(" |Edit ", kAltE, std::move(items), std::move(titles));

  items = item(" S|ave as...   ", 0, cmSaveAs, {});
  items = item(" |Save      F2 ", kF2, cmSave, std::move(items));
  items = item(" |Open      F3 ", kF3, cmOpen, std::move(items));
  items = item(" |New          ", 0, cmNew, std::move(items));
  titles = title(" |File ", kAltF, std::move(items), std::move(titles));

  items = item(" E|xit          Alt-X ", kAltX, cmExit, {});
  items = item(" |Shell command       ", 0, cmShellCommand, std::move(items));
  items = item(" |Date & time         ", 0, cmDateTime, std::move(items));
  items = item(" |About...            ", 0, cmAbout, std::move(items));
  return title(kSystemTitle, 0, std::move(items), std::move(titles)).release();
}
