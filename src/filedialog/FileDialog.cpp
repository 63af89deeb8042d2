#include "filedialog/FileDialog.h"

#include <cstring>
#include <string>

#include "core/EventQueue.h"
#include "files/Paths.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"
#include "search/SearchEngine.h"
#include "windows/ErrorBox.h"
#include "windows/StatusLine.h"

namespace {

constexpr int kDialogLeft = 27;
constexpr int kDialogTop = 3;
constexpr int kDialogRight = 53;
constexpr int kDialogBottom = 20;
constexpr int kInnerLeft = kDialogLeft + 1;
constexpr int kInnerRight = kDialogRight - 1;
constexpr int kPathLabelRow = 4;
constexpr int kPathRow = 5;
constexpr int kFilesLabelRow = 6;
constexpr int kListRow = 7;
constexpr int kListHeight = 11;  // rows 7 to 18
constexpr int kDirectoryRow = 19;
constexpr int kDirectoryWidth = 24;

constexpr char kPathLabel[] = "Pa&t&h";
constexpr char kFilesLabel[] = "&F&iles";

// No file and no subdirectory: nothing at all, or only the entries of the
// directory itself and its parent, which every directory but the root has.
bool listsNothing(const DirList& list) {
  for (const Line* line = list.first; line; line = line->next) {
    if (std::strcmp(line->text, "/.") != 0 && std::strcmp(line->text, "/..") != 0) return false;
  }
  return true;
}

}  // namespace

bool FileList::setPath(const char* pathOrPattern) { return dialog.listPath(pathOrPattern); }

bool FileList::fileChosen(const char* name) { return dialog.choose(name); }

bool FileList::showHint(const char* hint) { return pushStatus(hint); }

void FileList::hideHint() { popStatus(); }

FileDialog::FileDialog() : list(*this) {
  if (!windowRing.fileDialog) windowRing.fileDialog = this;
}

FileDialog::~FileDialog() {
  if (flags & kViewShown) close();
  if (windowRing.fileDialog == this) windowRing.fileDialog = nullptr;
}

void FileDialog::handleEvent() {
  // The dialog lives for the whole run: a request to close it at once only
  // takes it off the screen.
  if (dispatch.currentEvent.code == evWindow && dispatch.currentEvent.param == paramOf(self) &&
      dispatch.currentEvent.value == wvCloseNow) {
    closeRequest();
    return;
  }
  Window::handleEvent();
  if (dispatch.currentEvent.code == evPastedText && (flags & kViewShown) && focus == kFocusPath) {
    const auto* text = paramAs<const std::string>(dispatch.currentEvent.param);
    pathField.insertText(text->data(), text->size());
    return;
  }
  if (dispatch.currentEvent.code != evKey || !(flags & kViewShown)) return;
  uint16_t key = dispatch.currentEvent.value;
  switch (key) {
    case kEsc:
      postOrDrop(evWindow, wvCloseRequest, self);
      break;
    case kTab:
      toggleFocus();
      break;
    case kCtrlT:
      setFocus(kFocusPath);
      break;
    case kCtrlF:
      setFocus(kFocusList);
      break;
    default:
      if (focus == kFocusPath && key == kEnter) {
        toggleFocus();
      } else if (focus == kFocusPath) {
        pathField.handleKey(key);
        return;
      } else {
        list.handleKey(key);
        if (key != kEnter) return;
      }
      break;
  }
  dispatch.currentEvent.value = 0;
}

void FileDialog::activate() {
  if (isActive()) return;
  Window::activate();
  hintPushed = pushStatus(kFileDialogHint);
  if (focus == kFocusPath) {
    pathField.activate();
  } else {
    list.activate();
  }
}

void FileDialog::deactivate() {
  if (!isActive()) return;
  if (focus == kFocusPath) {
    pathField.deactivate();
  } else {
    list.deactivate();
  }
  pathField.cursorOff();
  if (hintPushed) popStatus();
  hintPushed = false;
  Window::deactivate();
}

bool FileDialog::closeRequest() {
  if (!(flags & kViewShown)) return true;
  close();
  releaseSaveArea();
  postOrDrop(evWindow, wvClosed, self);
  if (chosen) {
    chosen = false;
    reply.deliver(chosenPath);
  }
  return true;
}

void FileDialog::setFocus(int which) {
  if (which == focus) return;
  if (which == kFocusPath) {
    list.deactivate();
    focus = kFocusPath;
    pathField.activate();
    return;
  }
  // The field's text changes below; list what was typed from a copy.
  char typed[kInputLineSize];
  std::strncpy(typed, pathField.currentText(), kInputLineSize - 1);
  typed[kInputLineSize - 1] = 0;
  if (!listPath(typed)) return;
  // A name of blanks only is never a file to make, whatever the list holds.
  bool noSingleName = hasWildcards(list.pattern) || isBlank(list.pattern);
  if (!listsNothing(list)) {
    focus = kFocusList;
    list.cursorOff();
    list.activate();
    if (list.selectName(list.pattern)) {
      list.openSelected();
    } else if (!noSingleName) {
      choose(list.pattern);
    }
  } else if (noSingleName) {
    list.deactivate();
    postOrDrop(evError, 0, kNoMatchingFiles);
    pathField.activate();
  } else {
    choose(list.pattern);
  }
  pathField.setText(list.pattern);
}

void FileDialog::toggleFocus() { setFocus(focus == kFocusPath ? kFocusList : kFocusPath); }

void FileDialog::setPattern(const char* newPattern) { pattern = newPattern ? newPattern : kAllNames; }

bool FileDialog::choose(const char* name) {
  std::strcpy(chosenPath, list.directory);
  if (!joinPath(chosenPath, name, sizeof chosenPath)) {
    postOrDrop(evError, 0, kPathCouldNotBeRead);
    return false;
  }
  // The dialog is closed by the next pass: the list and the path field are
  // still drawn on after a choice. Without that close the choice is not
  // made, so that a later close without one cannot deliver it.
  chosen = postEvent(evWindow, wvCloseRequest, self) != 0;
  return true;
}

void FileDialog::drawPath() {
  // The dialog's places are the layout's, moved with the dialog.
  const int dx = x1 - kDialogLeft, dy = y1 - kDialogTop;
  clearRect(dx + kInnerLeft, dy + kDirectoryRow, dx + kInnerRight, dy + kDirectoryRow, 0, interiorAttr);
  char shown[shortPathSize(kDirectoryWidth)];
  shortenPath(shown, list.directory, kDirectoryWidth, sizeof shown);
  setTextAttr(interiorAttr);
  writeUtf8(dx + kInnerLeft, dy + kDirectoryRow, dx + kInnerRight, shown);
  list.showCursor();
}

bool FileDialog::listPath(const char* pathOrPattern) {
  bool listed = list.listOnly(pathOrPattern);
  if (!listed) {
    // The failed listing moved the hardware cursor onto the list.
    if (focus == kFocusPath) {
      pathField.activate();
    } else {
      setFocus(kFocusPath);
    }
  } else {
    drawPath();
  }
  return listed;
}

bool FileDialog::open(const char* newTitle, const char* newPattern, Reply<const char*> pathReply) {
  if (flags & kViewShown) {
    select();
    list.redraw();
    if (focus == kFocusPath) pathField.showCursor();
    return true;
  }
  const int dx = boxColumnOffset(), dy = boxRowOffset();
  if (!setBounds(dx + kDialogLeft, dy + kDialogTop, dx + kDialogRight, dy + kDialogBottom)) {
    reportNotEnoughMemory();
    return false;
  }
  setTitle(newTitle);
  focus = kFocusPath;
  reply = pathReply;
  chosen = false;
  frameAttr = attr(palette.cyan, palette.red);
  interiorAttr = attr(palette.cyan, palette.black);
  setPattern(newPattern);
  Window::open();
  printMarked(dx + kInnerLeft, dy + kPathLabelRow, kPathLabel, interiorAttr);
  printMarked(dx + kInnerLeft, dy + kFilesLabelRow, kFilesLabel, interiorAttr);
  // A directory that cannot be read leaves the dialog open on an empty list
  // with the path field focused, so that another path can be typed; only a
  // lack of memory closes it (the list has reported that already).
  list.open(dx + kInnerLeft, dy + kListRow, kListHeight, pattern);
  bool listFailed = list.readResult == DirRead::kNoMemory;
  pathField.place(dx + kInnerLeft, dy + kPathRow, dx + kInnerRight, dy + kPathRow, pattern);
  // The field holds the pattern, or as much of it as it takes whole.
  std::size_t kept = fittedLength(pattern);
  bool fieldFailed = !pathField.first || std::strlen(pathField.currentText()) != kept ||
                     std::strncmp(pathField.currentText(), pattern, kept) != 0;
  if (listFailed || fieldFailed) {
    close();
    releaseSaveArea();
    if (!listFailed) reportNotEnoughMemory();
    return false;
  }
  return true;
}

bool openFileDialog(const char* title, const char* pattern, Reply<const char*> reply) {
  return windowRing.fileDialog ? windowRing.fileDialog->open(title, pattern, reply) : false;
}
