/*
 * Turns a stored serial number back into an open window by going once round the ring from the
 * current one.
 */
#include "windows/Reply.h"

#include "windows/Window.h"

WindowRef::WindowRef(const Window* window) : serial(window ? window->serial : 0) {}

Window* WindowRef::get() const {
  Window* w = windowRing.currentWindow;
  if (!w || serial == 0) return nullptr;
  do {
    if (w->serial == serial) return w;
    w = w->next;
  } while (w != windowRing.currentWindow);
  return nullptr;
}

void bringToFront(Window* window) { window->select(); }
