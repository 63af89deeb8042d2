#include "windows/StatusLine.h"

#include <cstdio>
#include <cstring>

#include "platform/Geometry.h"
#include "screen/Screen.h"

constinit StatusLine statusLine;

namespace {

const char* statusMessage = nullptr;  // the message shown, or null

}  // namespace

int printMarked(int column, int row, const char* text, uint8_t baseAttr) {
  constexpr char kMarkers[3] = {'|', '~', '&'};
  const uint8_t highlights[3] = {attr(palette.lightGray, palette.red), attr(palette.blue, palette.white),
                                 attr(palette.lightGray, palette.blue)};
  bool on[3] = {false, false, false};
  setTextAttr(baseAttr);
  gotoXY(column, row);
  int shown = 0;
  for (const char* p = text; p && *p && *p != kWideKeys; ++p) {
    int marker = -1;
    for (int i = 0; i < 3; ++i) {
      if (*p == kMarkers[i]) marker = i;
    }
    if (marker < 0) {
      putChar(static_cast<uint8_t>(*p));
      ++shown;
      continue;
    }
    on[marker] = !on[marker];
    setTextAttr(on[marker] ? highlights[marker] : baseAttr);
  }
  return shown;
}

namespace {

// The characters of a marked text that show, up to its end or a tab.
int shownLength(const char* text) {
  int length = 0;
  for (const char* p = text; *p && *p != kWideKeys; ++p) {
    if (*p != '|' && *p != '~' && *p != '&') ++length;
  }
  return length;
}

// Clears the status row and shows a hint, with its wide-screen keys where the
// screen has room for them; returns the column after the last one shown.
int drawHint(const char* text) {
  clearRect(0, statusRow(), rightColumn(), statusRow(), 0, kStatusAttr);
  int column = printMarked(0, statusRow(), text, kStatusAttr);
  if (text == nullptr || screenWidth() <= kLayoutColumns) return column;
  for (const char* key = std::strchr(text, kWideKeys); key != nullptr;
       key = std::strchr(key + 1, kWideKeys)) {
    int length = shownLength(key + 1);
    if (column + 1 + length > screenWidth()) break;
    column += 1 + printMarked(column + 1, statusRow(), key + 1, kStatusAttr);
  }
  return column;
}

}  // namespace

void setStatusText(const char* text) {
  statusLine.text = text;
  statusMessage = nullptr;
  drawHint(text);
}

bool pushStatus(const char* text) {
  if (statusLine.depth == kStatusStackSize) return false;
  statusLine.stack[statusLine.depth++] = statusLine.text;
  setStatusText(text);
  return true;
}

bool popStatus() {
  if (statusLine.depth == 0) return false;
  setStatusText(statusLine.stack[--statusLine.depth]);
  return true;
}

void showStatusMessage(const char* text) {
  const char* hint = statusLine.text;
  setStatusText(text);
  statusLine.text = hint;
  statusMessage = text;
}

void redrawStatusLine() {
  if (statusMessage != nullptr) {
    showStatusMessage(statusMessage);
  } else if (statusLine.text != nullptr) {
    setStatusText(statusLine.text);
  }
}

void clearStatusMessage() {
  if (statusMessage != nullptr) setStatusText(statusLine.text);
}

namespace {

// After a hint that fills the line the progress takes its last columns: the
// progress of long work always shows.
void showAfterHint(const char* progress) {
  statusMessage = nullptr;
  int column = drawHint(statusLine.text);
  int length = static_cast<int>(std::strlen(progress));
  printMarked(column + length <= screenWidth() ? column : screenWidth() - length, statusRow(), progress,
              kStatusAttr);
}

}  // namespace

void showStatusProgress(int percent) {
  if (percent < 0) {
    redrawStatusLine();
    return;
  }
  char share[8];
  std::snprintf(share, sizeof share, " %d%%", percent < 0 ? 0 : percent > 99 ? 99 : percent);
  showAfterHint(share);
}

void showStatusCount(int64_t lines) {
  char count[40];
  std::snprintf(count, sizeof count, " %lld lines read", static_cast<long long>(lines));
  showAfterHint(count);
}
