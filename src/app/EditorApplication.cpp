#include "app/EditorApplication.h"

#include <cstdio>
#include <new>

#include "core/EventQueue.h"
#include "dialogs/InputDialog.h"
#include "dialogs/MessageBox.h"
#include "editwin/ClipboardWindow.h"
#include "editwin/FileWindow.h"
#include "editwin/HelpWindow.h"
#include "filedialog/FileDialog.h"
#include "files/Paths.h"
#include "menus/EditorMenus.h"
#include "menus/MenuBar.h"
#include "menus/MenuBox.h"
#include "platform/KeyWords.h"
#include "windows/ClockView.h"
#include "windows/Messages.h"
#include "windows/ShellRunner.h"
#include "windows/StatusLine.h"
#include "windows/Window.h"

#ifndef TIVA_VERSION
#error "TIVA_VERSION is set by the build"
#endif
#ifndef TIVA_CONTACT
#error "TIVA_CONTACT is set by the build"
#endif

const char* bannerText() {
  return "TIVA, the text editor, version " TIVA_VERSION
         "\n"
         "Bugs, questions? Internet: " TIVA_CONTACT "\n";
}

const char* aboutText() {
  return "TIVA, the text editor\n"
         "Version " TIVA_VERSION
         "\n"
         "\n"
         "A multi-window editor for the terminal\n"
         "Bugs, questions? " TIVA_CONTACT;
}

namespace {

constexpr char kAboutTitle[] = " About TIVA ";
constexpr char kShellPrompt[] = "Shell Command:";
constexpr int kShellWidth = 60;
constexpr char kOpenTitle[] = " Open File ";
constexpr char kSaveAsTitle[] = " Save as... ";

void showAbout() {
  MessageBox* box = new (std::nothrow) MessageBox;
  if (!box) {
    postEvent(evError, 0, kOutOfMemory);
    return;
  }
  box->setTitle(kAboutTitle);
  if (!box->present(aboutText())) {
    delete box;
    postEvent(evError, 0, kOutOfMemory);
  }
}

// Null, empty, or only blanks and line ends.
bool isBlank(const char* name) {
  if (!name) return true;
  for (; *name; ++name) {
    if (*name != ' ' && *name != '\t' && *name != '\n' && *name != '\r') return false;
  }
  return true;
}

}  // namespace

EditorApplication::EditorApplication() {
  std::fputs(bannerText(), stdout);
  // Out before the terminal is taken over, which goes to the terminal
  // directly.
  std::fflush(stdout);
}

EditorApplication::~EditorApplication() {
  if (!menus) return;
  // The boxes must be closed before they go, and the bar must not keep
  // pointers to them.
  if (theMenuBar) {
    theMenuBar->leave();
    theMenuBar->firstTitle = theMenuBar->lastTitle = theMenuBar->currentTitle = nullptr;
  }
  destroyMenus(menus);
}

void EditorApplication::handleEvent() {
  Application::handleEvent();
  switch (currentEvent.code) {
    case evNothing:
      // With no window the menu is always entered: at start-up and after the
      // last window has gone.
      if (!currentWindow && theMenuBar) theMenuBar->enter();
      break;
    case evKey:
      handleKey(currentEvent.value);
      break;
    case evWindow:
      if (currentEvent.value == wvClosed) {
        if (quitting && currentEvent.param == paramOf(closing)) {
          if (currentWindow) {
            closing = currentWindow->self;
            postEvent(evWindow, wvCloseRequest, currentWindow->self);
          } else {
            postEvent(evQuit, 0, uintptr_t{0});
          }
        }
      } else if (currentEvent.value == wvCloseRefused) {
        quitting = 0;
      }
      break;
    case evCommand:
      doCommand(static_cast<int16_t>(currentEvent.value));
      break;
    case evHelp:
      showHelp(static_cast<HelpContext>(currentEvent.value), paramAs<const char>(currentEvent.param));
      break;
    case evInputDone:
      inputDone(currentEvent.value, paramAs<const char>(currentEvent.param));
      break;
    case evFileChosen:
      fileChosen(currentEvent.value, paramAs<const char>(currentEvent.param));
      break;
    case evOpenFile:
      openFileByName(paramAs<const char>(currentEvent.param));
      break;
    case evOpenPattern:
      openFileDialog(kOpenTitle, paramAs<const char>(currentEvent.param), kOpenFileReply);
      break;
    default:
      break;
  }
}

void EditorApplication::run() {
  enableAllCommands(&commandSet);
  menus = buildEditorMenus();
  if (theMenuBar) theMenuBar->setup(&commandSet, menus);
  setStatusText(kBaseStatusText);
  Application::run();
}

void EditorApplication::init() {
  Application::init();
  quitting = 0;
}

void EditorApplication::doCommand(int command) {
  // Commands for one window go to the current one; with none open they are
  // posted with a null param and nobody takes them.
  const Window* current = currentWindow ? currentWindow->self : nullptr;
  switch (command) {
    case cmExit:
      quitRequest();
      break;
    case cmPreviousWindow:
      previousWindow();
      break;
    case cmNextWindow:
      nextWindow();
      break;
    case cmAbout:
      showAbout();
      break;
    case cmCloseWindow:
      closeCurrentWindow();
      break;
    case cmNew:
      newFileWindow();
      break;
    case cmDateTime:
      toggleClock();
      break;
    case cmShellCommand:
      if (!inputDialog(kShellPrompt, "", kShellWidth, kShellCommandReply))
        postEvent(evError, 0, kOutOfMemory);
      break;
    case cmOpen:
      openFileDialog(kOpenTitle, kAllNames, kOpenFileReply);
      break;
    case cmSave:
      postEvent(evSave, 0, current);
      break;
    case cmSaveAs:
      // Only a file window can take the name: with the clipboard or a dialog
      // on top the name would go nowhere.
      if (dynamic_cast<FileWindow*>(currentWindow))
        openFileDialog(kSaveAsTitle, kAllNames, kSaveAsReply, current);
      break;
    case cmUserScreen:
      postEvent(evUserScreen, 0, uintptr_t{0});
      break;
    case cmCut:
      postEvent(evCut, 0, current);
      break;
    case cmExtract:
      postEvent(evCopy, 0, current);
      break;
    case cmPaste:
      postEvent(evPaste, 0, current);
      break;
    case cmUndo:
      postEvent(evUndo, 0, current);
      break;
    case cmRedo:
      postEvent(evRedo, 0, current);
      break;
    case cmClipboard:
      showClipboard();
      break;
    case cmZoom:
      postEvent(evZoom, 0, current);
      break;
    default:
      break;
  }
}

void EditorApplication::handleKey(uint16_t key) {
  if (key == kF10 && theMenuBar && theMenuBar->enter()) currentEvent.value = 0;
  if (key == kF1) {
    currentEvent.value = 0;
    helpRequest();
  }
}

// The help of the place F1 was pressed in, with the hint shown there. The
// menu is left first, so that its hint goes before the help window's comes.
void EditorApplication::helpRequest() {
  const char* hint = statusText;
  if (theMenuBar && theMenuBar->menuMode) {
    closeAllMenus();
    postEvent(evMenuClose, 0, uintptr_t{0});
    postEvent(evHelp, kHelpMenu, hint);
  } else if (dynamic_cast<HelpWindow*>(currentWindow)) {
    // Already reading it.
  } else if (dynamic_cast<EditWindow*>(currentWindow)) {
    showHelp(kHelpEditor, hint);
  } else {
    showHelp(currentWindow ? kHelpDialog : kHelpDesktop, hint);
  }
}

void EditorApplication::inputDone(uint16_t dialog, const char* text) {
  if (dialog == kShellCommandReply) runShellCommand(text);
}

void EditorApplication::fileChosen(uint16_t dialog, const char* name) {
  if (dialog == kOpenFileReply) {
    openFileByName(name);
  } else if (dialog == kSaveAsReply) {
    // The file window that is current takes the pair: the first arms it, the
    // second delivers the name. The dialog brought the window that asked for
    // the name to the front as it closed.
    postEvent(evSaveAs, 0, currentWindow ? currentWindow->self : nullptr);
    postEvent(evSaveAs, 1, name);
  }
}

void EditorApplication::quitRequest() {
  if (!currentWindow) {
    postEvent(evQuit, 0, uintptr_t{0});
  } else if (!quitting) {
    quitting = 1;
    closing = currentWindow->self;
    postEvent(evWindow, wvCloseRequest, currentWindow->self);
  }
}

void newFileWindow() {
  FileWindow* window = new (std::nothrow) FileWindow;
  if (!window) {
    postEvent(evError, 0, kOutOfMemory);
    return;
  }
  // A window that could not open has reported why.
  if (!window->newFile()) delete window;
}

void openFileByName(const char* name) {
  if (isBlank(name)) return;
  if (selectWindowByName(name)) return;
  FileWindow* window = new (std::nothrow) FileWindow;
  if (!window) {
    postEvent(evError, 0, kOutOfMemory);
    return;
  }
  if (!window->loadFile(name)) delete window;
}
