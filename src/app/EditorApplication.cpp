#include "app/EditorApplication.h"

#include <cstdio>
#include <new>

#include "core/EventQueue.h"
#include "core/Messages.h"
#include "dialogs/InputDialog.h"
#include "dialogs/MessageBox.h"
#include "editwin/ClipboardWindow.h"
#include "editwin/FileWindow.h"
#include "editwin/HelpWindow.h"
#include "editwin/Recovery.h"
#include "filedialog/FileDialog.h"
#include "files/Paths.h"
#include "menus/EditorMenus.h"
#include "menus/MenuBar.h"
#include "menus/MenuBox.h"
#include "platform/KeyWords.h"
#include "windows/ClockView.h"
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

// The application's own dialogs, which no window asks for: the Open
// dialog's name is opened, the shell dialog's command run.
// A pattern given with the view-only option opens the file chosen as a view.
bool askForFileToOpen(const char* pattern, bool viewOnly = false) {
  if (viewOnly) {
    return openFileDialog(kOpenTitle, pattern,
                          {nullptr, [](const char* name) { openFileByName(name, true); }});
  }
  return openFileDialog(kOpenTitle, pattern, {nullptr, [](const char* name) { openFileByName(name); }});
}

void showAbout() {
  MessageBox* box = new (std::nothrow) MessageBox;
  if (!box) {
    postOrDrop(evError, 0, kOutOfMemory);
    return;
  }
  box->setTitle(kAboutTitle);
  if (!box->present(aboutText())) {
    delete box;
    postOrDrop(evError, 0, kOutOfMemory);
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
  if (windowRing.menuBar) {
    windowRing.menuBar->leave();
    windowRing.menuBar->firstTitle = windowRing.menuBar->lastTitle = windowRing.menuBar->currentTitle =
        nullptr;
  }
}

void EditorApplication::beforeIdlePass() { journalIdlePass(); }

void EditorApplication::handleEvent() {
  Application::handleEvent();
  switch (dispatch.currentEvent.code) {
    case evNothing:
      // With no window the menu is always entered: at start-up and after the
      // last window has gone.
      if (!windowRing.currentWindow && windowRing.menuBar) windowRing.menuBar->enter();
      break;
    case evKey:
      handleKey(dispatch.currentEvent.value);
      break;
    case evWindow:
      if (dispatch.currentEvent.value == wvClosed) {
        if (quitting && dispatch.currentEvent.param == paramOf(closing)) {
          // A step of the quit that finds the queue full ends the quit, so
          // that Exit can be given again.
          if (windowRing.currentWindow) {
            closing = windowRing.currentWindow->self;
            if (!postEvent(evWindow, wvCloseRequest, windowRing.currentWindow->self)) quitting = 0;
          } else if (!postEvent(evQuit, 0, uintptr_t{0})) {
            quitting = 0;
          }
        }
      } else if (dispatch.currentEvent.value == wvCloseRefused) {
        quitting = 0;
      }
      break;
    case evCommand:
      doCommand(static_cast<int16_t>(dispatch.currentEvent.value));
      break;
    case evHelp:
      showHelp(static_cast<HelpContext>(dispatch.currentEvent.value),
               paramAs<const char>(dispatch.currentEvent.param));
      break;
    case evOpenFile:
      openFileByName(paramAs<const char>(dispatch.currentEvent.param),
                     (dispatch.currentEvent.value & kOpenViewOnly) != 0);
      break;
    case evOpenPattern:
      askForFileToOpen(paramAs<const char>(dispatch.currentEvent.param),
                       (dispatch.currentEvent.value & kOpenViewOnly) != 0);
      break;
    case evOpenFileAt: {
      const auto* request = paramAs<const OpenRequest>(dispatch.currentEvent.param);
      if (request)
        openFileByName(request->name, (dispatch.currentEvent.value & kOpenViewOnly) != 0, &request->place);
      break;
    }
    case evOpenInput:
      openInputWindow((dispatch.currentEvent.value & kOpenViewOnly) != 0,
                      paramAs<const TextPlace>(dispatch.currentEvent.param));
      break;
    default:
      break;
  }
}

void EditorApplication::run() {
  enableAllCommands(&commandSet);
  menus.reset(buildEditorMenus());
  if (windowRing.menuBar) windowRing.menuBar->setup(&commandSet, menus.get());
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
  const Window* current = windowRing.currentWindow ? windowRing.currentWindow->self : nullptr;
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
      if (!inputDialog(kShellPrompt, "", kShellWidth,
                       {nullptr, [](const char* text) { runShellCommand(text); }}))
        postOrDrop(evError, 0, kOutOfMemory);
      break;
    case cmOpen:
      askForFileToOpen(kAllNames);
      break;
    case cmSave:
      postOrDrop(evSave, 0, current);
      break;
    case cmSaveAs:
      // Only a file window can take the name: with the clipboard or a dialog
      // on top the name would go nowhere.
      if (auto* window = dynamic_cast<FileWindow*>(windowRing.currentWindow)) window->openSaveAsDialog();
      break;
    case cmUserScreen:
      postOrDrop(evUserScreen, 0, uintptr_t{0});
      break;
    case cmCut:
      postOrDrop(evCut, 0, current);
      break;
    case cmExtract:
      postOrDrop(evCopy, 0, current);
      break;
    case cmPaste:
      postOrDrop(evPaste, 0, current);
      break;
    case cmUndo:
      postOrDrop(evUndo, 0, current);
      break;
    case cmRedo:
      postOrDrop(evRedo, 0, current);
      break;
    case cmClipboard:
      showClipboard();
      break;
    case cmZoom:
      postOrDrop(evZoom, 0, current);
      break;
    default:
      break;
  }
}

void EditorApplication::handleKey(uint16_t key) {
  if (key == kF10 && windowRing.menuBar && windowRing.menuBar->enter()) dispatch.currentEvent.value = 0;
  if (key == kF1) {
    dispatch.currentEvent.value = 0;
    helpRequest();
  }
}

// The help of the place F1 was pressed in, with the hint shown there. The
// menu is left first, so that its hint goes before the help window's comes.
void EditorApplication::helpRequest() {
  const char* hint = statusLine.text;
  if (windowRing.menuBar && windowRing.menuBar->menuMode) {
    closeAllMenus();
    postOrDrop(evMenuClose, 0, uintptr_t{0});
    postOrDrop(evHelp, kHelpMenu, hint);
  } else if (dynamic_cast<HelpWindow*>(windowRing.currentWindow)) {
    // Already reading it.
  } else if (auto* editor = dynamic_cast<EditWindow*>(windowRing.currentWindow)) {
    showHelp(kHelpEditor, hint, editor->settingsHelp());
  } else {
    showHelp(windowRing.currentWindow ? kHelpDialog : kHelpDesktop, hint);
  }
}

void EditorApplication::quitRequest() {
  if (!windowRing.currentWindow) {
    postOrDrop(evQuit, 0, uintptr_t{0});
  } else if (!quitting) {
    closing = windowRing.currentWindow->self;
    quitting = postEvent(evWindow, wvCloseRequest, windowRing.currentWindow->self) ? 1 : 0;
  }
}

void newFileWindow() {
  FileWindow* window = new (std::nothrow) FileWindow;
  if (!window) {
    postOrDrop(evError, 0, kOutOfMemory);
    return;
  }
  // A window that could not open has reported why.
  if (!window->newFile()) delete window;
}

void openFileByName(const char* name, bool viewOnly, const TextPlace* place) {
  if (isBlank(name)) return;
  if (selectWindowByName(name)) {
    auto* open = dynamic_cast<EditWindow*>(windowRing.currentWindow);
    if (place && open) open->goToPlace(*place);
    return;
  }
  FileWindow* window = new (std::nothrow) FileWindow;
  if (!window) {
    postOrDrop(evError, 0, kOutOfMemory);
    return;
  }
  window->viewOnly = viewOnly;
  if (place) window->openingPlace = *place;
  if (!window->loadFile(name)) delete window;
}

void openInputWindow(bool viewOnly, const TextPlace* place) {
  FileWindow* window = new (std::nothrow) FileWindow;
  if (!window) {
    postOrDrop(evError, 0, kOutOfMemory);
    return;
  }
  window->viewOnly = viewOnly;
  if (!window->loadInput()) {
    delete window;
    return;
  }
  if (place) window->goToPlace(*place);
}
