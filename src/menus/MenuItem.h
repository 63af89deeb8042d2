#pragma once

#include <cstdint>
#include <memory>

class MenuBox;
struct MenuTitle;

// The menu's plain records, built once by the application and kept for the
// whole run. Lists are built back to front: each make call receives the
// element that will follow the new one and links it back.

// One entry of a pull-down.
struct MenuItem {
  const char* text;
  uint16_t key;        // shortcut key word; 0 = none
  int8_t command;      // its bit in the command set; posted sign-extended
  MenuTitle* submenu;  // record whose box a pick opens; null for a plain item
  MenuItem* next;
  MenuItem* previous;
  uint8_t hotLetter;  // written each time the item is drawn
};

// One entry of the bar, and the record that carries a submenu.
struct MenuTitle {
  const char* text;
  MenuBox* box;       // null when the box could not be built or laid out
  uint16_t altKey;    // opens this menu while the menu is not entered; 0 = none
  uint8_t hotLetter;  // written when the bar is drawn; 0 without a marker
  MenuItem* firstItem;
  MenuTitle* next;
  MenuTitle* previous;
};

// Null when memory is exhausted; the caller's list then simply ends there.
[[nodiscard]] MenuItem* makeMenuItem(const char* text, uint16_t key, int command, MenuTitle* submenu,
                                     MenuItem* next);
// Also builds the title's box, unlaid and inactive; without memory for the
// box the title is made with a null box, like one whose layout failed.
[[nodiscard]] MenuTitle* makeMenuTitle(const char* text, uint16_t altKey, MenuItem* firstItem,
                                       MenuTitle* next);

// Destroys the boxes and frees the records of a title list, submenus
// included. The boxes must be closed. The owners below call it.
void destroyMenus(MenuTitle* first);
// Frees an item list and what hangs from it (submenus and their boxes).
void destroyMenuItems(MenuItem* first);

// The owners of a whole list, from its first record on: whoever holds one
// holds every record after it, and the list goes with its owner. They need
// no memory of their own, so a list half built when memory ran out is
// given back by the same owner that holds a whole one.
struct MenuItemsDeleter {
  void operator()(MenuItem* first) const { destroyMenuItems(first); }
};
struct MenuTitlesDeleter {
  void operator()(MenuTitle* first) const { destroyMenus(first); }
};
using MenuItems = std::unique_ptr<MenuItem, MenuItemsDeleter>;
using MenuTitles = std::unique_ptr<MenuTitle, MenuTitlesDeleter>;
