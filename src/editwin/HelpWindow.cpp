#include "editwin/HelpWindow.h"

#include <cstdio>
#include <cstring>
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

// The lines of text, each up to a line end, and an empty one after them.
bool appendLines(HelpWindow& window, const char* text) {
  char line[kHelpWidth + 1];
  while (*text != 0) {
    const char* end = std::strchr(text, '\n');
    std::size_t length = end != nullptr ? static_cast<std::size_t>(end - text) : std::strlen(text);
    std::snprintf(line, sizeof line, "%.*s", static_cast<int>(length), text);
    if (window.appendString(line) == nullptr) return false;
    text += length;
    if (*text == '\n') ++text;
  }
  return window.appendString("") != nullptr;
}

bool HelpWindow::openHelp(HelpContext context, const char* hint, const char* settings) {
  if (!createWindow(kHelpTitle)) {
    postOrDrop(evError, 0, kOutOfMemory);
    return false;
  }
  // The new text's one empty line goes; the help's lines take its place.
  clear();
  if ((settings != nullptr && !appendLines(*this, settings)) ||
      !layOutHelp(context, hint, kHelpWidth, appendHelpLine, this)) {
    clear();
    postOrDrop(evError, 0, kOutOfMemory);
    return false;
  }
  reset();
  open();
  return true;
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

bool showHelp(HelpContext context, const char* hint, const char* settings) {
  HelpWindow* window = new (std::nothrow) HelpWindow;
  if (window == nullptr) {
    postOrDrop(evError, 0, kOutOfMemory);
    return false;
  }
  if (!window->openHelp(context, hint, settings)) {
    delete window;
    return false;
  }
  return true;
}
