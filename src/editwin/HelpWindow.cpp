#include "editwin/HelpWindow.h"

#include <new>

#include "core/EventQueue.h"
#include "core/Messages.h"
#include "platform/KeyWords.h"
#include "windows/StatusLine.h"

namespace {

// The width help lines are laid out for: a window on the whole desktop of
// the smallest screen, inside its frame.
constexpr int kHelpWidth = 76;

bool appendHelpLine(void* data, const char* text) {
  return static_cast<HelpWindow*>(data)->appendString(text) != nullptr;
}

}  // namespace

int HelpWindow::openHelp(HelpContext context, const char* hint) {
  if (!createWindow(kHelpTitle)) {
    postOrDrop(evError, 0, kOutOfMemory);
    return 0;
  }
  // The new text's one empty line goes; the help's lines take its place.
  clear();
  if (!layOutHelp(context, hint, kHelpWidth, appendHelpLine, this)) {
    clear();
    postOrDrop(evError, 0, kOutOfMemory);
    return 0;
  }
  reset();
  open();
  return 1;
}

void HelpWindow::activate() {
  if (isActive()) return;
  EditWindow::activate();
  popStatus();
  pushStatus(kHelpHint);
}

void HelpWindow::handleEvent() {
  switch (dispatch.currentEvent.code) {
    case evKey:
      if (dispatch.currentEvent.value == kEsc) {
        dispatch.currentEvent.value = 0;
        postOrDrop(evWindow, wvCloseRequest, self);
        return;
      }
      if (!isBlockMovementKey(dispatch.currentEvent.value)) {
        // Neither typing nor a prefix: the key stays for the program.
        ZoomWindow::handleEvent();
        return;
      }
      break;
    case evCut:
    case evPaste:
      return;
    default:
      break;
  }
  EditWindow::handleEvent();
}

int showHelp(HelpContext context, const char* hint) {
  HelpWindow* window = new (std::nothrow) HelpWindow;
  if (window == nullptr) {
    postOrDrop(evError, 0, kOutOfMemory);
    return 0;
  }
  if (!window->openHelp(context, hint)) {
    delete window;
    return 0;
  }
  return 1;
}
