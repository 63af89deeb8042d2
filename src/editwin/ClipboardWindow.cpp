#include "editwin/ClipboardWindow.h"

#include "core/EventQueue.h"

namespace {

ClipboardWindow* theClipboardWindow = nullptr;

}  // namespace

ClipboardWindow::ClipboardWindow() {
  // Hidden until shown: no number in use, unknown to the list's walks.
  unlinkWindow();
  reset();
  setClipboard(this);
  theClipboardWindow = this;
}

ClipboardWindow::~ClipboardWindow() {
  if (clipboard() == this) setClipboard(nullptr);
  if (theClipboardWindow == this) theClipboardWindow = nullptr;
}

int ClipboardWindow::openWithName(const char* name) {
  if (flags & kViewShown) {
    if (!select()) return 0;
    redraw();
    return 1;
  }
  linkWindow();
  // Opening puts the cursor at the start of the text; the clipboard shows
  // its text at the cursor it had.
  Line* cursorLine = current;
  int cursorColumn = column;
  if (!EditWindow::openWithName(name)) {
    unlinkWindow();
    return 0;
  }
  if (cursorLine) {
    goToLine(cursorLine, cursorColumn);
    update();
  }
  return 1;
}

int ClipboardWindow::closeRequest() {
  close();
  releaseSaveArea();
  unlinkWindow();
  postOrDrop(evWindow, wvClosed, self);
  return 1;
}

ClipboardWindow* clipboardWindow() { return theClipboardWindow; }

int showClipboard() {
  ClipboardWindow* window = clipboardWindow();
  return window ? window->openWithName(kClipboardTitle) : 0;
}
