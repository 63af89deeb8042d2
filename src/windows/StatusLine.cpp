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
  for (const char* p = text; p && *p; ++p) {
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

void setStatusText(const char* text) {
  statusLine.text = text;
  statusMessage = nullptr;
  clearRect(0, statusRow(), rightColumn(), statusRow(), 0, kStatusAttr);
  printMarked(0, statusRow(), text, kStatusAttr);
}

int pushStatus(const char* text) {
  if (statusLine.depth == kStatusStackSize) return 0;
  statusLine.stack[statusLine.depth++] = statusLine.text;
  setStatusText(text);
  return 1;
}

int popStatus() {
  if (statusLine.depth == 0) return 0;
  setStatusText(statusLine.stack[--statusLine.depth]);
  return 1;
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
  const char* hint = statusLine.text;
  setStatusText(hint);
  int column = printMarked(0, statusRow(), hint, kStatusAttr);
  int length = static_cast<int>(std::strlen(progress));
  printMarked(column + length <= screenWidth() ? column : screenWidth() - length, statusRow(), progress,
              kStatusAttr);
}

}  // namespace

void showStatusProgress(int percent) {
  char share[8];
  std::snprintf(share, sizeof share, " %d%%", percent < 0 ? 0 : percent > 99 ? 99 : percent);
  showAfterHint(share);
}

void showStatusCount(int64_t lines) {
  char count[40];
  std::snprintf(count, sizeof count, " %lld lines read", static_cast<long long>(lines));
  showAfterHint(count);
}
