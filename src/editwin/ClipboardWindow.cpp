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
  postEvent(evWindow, wvClosed, self);
  return 1;
}

void ClipboardWindow::markOutgoing(LineBuffer& copy) {
  Editor::markOutgoing(copy);
  if (blockOrigin == CharSet::kUnset || blockOrigin == charSet || charSet == CharSet::kUnset) return;
  if (blockOrigin == CharSet::kPc && !fitsPcSet(copy)) return;
  // Should memory or a line's length stop it, the copy stays in this set.
  Line* stopped = nullptr;
  if (convertLines(copy, copy.first, nullptr, charSet, PcConversion::kExact, &stopped) == kBlockDone) {
    copy.charSet = blockOrigin;
  } else {
    convertLines(copy, copy.first, stopped, blockOrigin, PcConversion::kExact);
  }
}

ClipboardWindow* clipboardWindow() { return theClipboardWindow; }

int showClipboard() {
  ClipboardWindow* window = clipboardWindow();
  return window ? window->openWithName(kClipboardTitle) : 0;
}
