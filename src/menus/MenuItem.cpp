/*
 * Makes and frees the linked lists of titles and items. Each maker takes its successor and sets
 * that one's previous link, so a list is built from its last element back.
 */
#include "menus/MenuItem.h"

#include <new>

#include "menus/MenuBox.h"

MenuItem* makeMenuItem(const char* text, uint16_t key, int command, MenuTitle* submenu, MenuItem* next) {
  MenuItem* item =
      new (std::nothrow) MenuItem{text, key, static_cast<int8_t>(command), submenu, next, nullptr, 0};
  if (!item) return nullptr;
  if (next) next->previous = item;
  return item;
}

MenuTitle* makeMenuTitle(const char* text, uint16_t altKey, MenuItem* firstItem, MenuTitle* next) {
  MenuTitle* title = new (std::nothrow) MenuTitle{text, nullptr, altKey, 0, firstItem, next, nullptr};
  if (!title) return nullptr;
  // Without memory box stays null, and the title remains without a pull-down.
  title->box = new (std::nothrow) MenuBox;
  if (next) next->previous = title;
  return title;
}

void destroyMenuItems(MenuItem* first) {
  while (first) {
    MenuItem* item = first;
    first = first->next;
    // Frees a submenu's titles, boxes and items in turn; null ends at once.
    destroyMenus(item->submenu);
    delete item;
  }
}

void destroyMenus(MenuTitle* first) {
  while (first) {
    MenuTitle* title = first;
    first = first->next;
    destroyMenuItems(title->firstItem);
    delete title->box;
    delete title;
  }
}
