#include "editwin/ClipboardWindow.h"

#include "core/EventQueue.h"
#include "platform/CharSetConversion.h"
#include "text/Line.h"
#include "text/LineBuffer.h"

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

bool ClipboardWindow::openWithName(const char* name) {
  if (flags & kViewShown) {
    if (!select()) return false;
    redraw();
    return true;
  }
  linkWindow();
  // Opening puts the cursor at the start of the text; the clipboard shows
  // its text at the cursor it had.
  Line* cursorLine = current;
  int cursorColumn = column;
  if (!EditWindow::openWithName(name)) {
    unlinkWindow();
    return false;
  }
  if (cursorLine) {
    goToLine(cursorLine, cursorColumn);
    update();
  }
  return true;
}

bool ClipboardWindow::closeRequest() {
  close();
  releaseSaveArea();
  unlinkWindow();
  postOrDrop(evWindow, wvClosed, self);
  return true;
}

namespace {

// Whether each line of a PC text stays within limit bytes as UTF-8.
bool fitsAsUtf8(const LineBuffer& text, int32_t limit) {
  for (Line* line = text.first; line != nullptr; line = line->next) {
    if (pcUtf8Length(line->text, lineLength(line)) > static_cast<size_t>(limit)) return false;
  }
  return true;
}

}  // namespace

// A block edited in the clipboard since may no longer fit its origin's set:
// it then goes out in the clipboard's. Only memory can stop the conversion.
Editor::BlockResult ClipboardWindow::markOutgoing(LineBuffer& copy) {
  Editor::markOutgoing(copy);
  if (blockOrigin == CharSet::kUnset || blockOrigin == charSet || charSet == CharSet::kUnset)
    return kBlockDone;
  bool fits = blockOrigin == CharSet::kPc ? fitsPcSet(copy) : fitsAsUtf8(copy, lineLimit);
  if (!fits) return kBlockDone;
  BlockResult result = convertLines(copy, copy.first, nullptr, charSet, PcConversion::kExact);
  if (result == kBlockDone) copy.charSet = blockOrigin;
  return result;
}

ClipboardWindow* clipboardWindow() { return theClipboardWindow; }

bool showClipboard() {
  ClipboardWindow* window = clipboardWindow();
  return window ? window->openWithName(kClipboardTitle) : false;
}
