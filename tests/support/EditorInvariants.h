#pragma once

#include <cstring>
#include <string>

#include "editing/Editor.h"
#include "editwin/EditWindow.h"
#include "text/Line.h"

// The invariants every edit must keep, checked from outside: the line list,
// the line numbering beside it, the cursor, top, and the block marks. Each
// check returns an empty text when everything holds, else what is broken;
// it only reads, and walks no more lines than the buffer counts, so a broken
// list can neither hang nor crash it.
inline std::string editorInvariantFault(Editor& e) {
  const int32_t count = e.lineCount();
  if ((e.first == nullptr) != (e.last == nullptr)) return "first and last disagree about an empty list";
  if (e.first == nullptr) {
    if (count != 0) return "empty list with a line count";
    if (e.current != nullptr || e.top != nullptr) return "cursor or top in an empty list";
    if (e.blockBegin != nullptr || e.blockEnd != nullptr) return "block mark in an empty list";
    return {};
  }
  if (e.first->prev != nullptr || e.last->next != nullptr) return "the ends of the list are linked further";
  int32_t n = 0;
  int32_t currentAt = -1, topAt = -1;
  bool beginFound = e.blockBegin == nullptr, endFound = e.blockEnd == nullptr;
  const Line* prev = nullptr;
  for (Line* line = e.first; line != nullptr; prev = line, line = line->next, ++n) {
    if (n >= count) return "more lines in the list than counted";
    if (line->prev != prev) return "back link broken at line " + std::to_string(n);
    if (e.lineNumberOf(line) != n) return "line number wrong at line " + std::to_string(n);
    if (lineLength(line) > static_cast<uint32_t>(e.lineLimit)) return "line too long: " + std::to_string(n);
    if (line == e.current) currentAt = n;
    if (line == e.top) topAt = n;
    if (line == e.blockBegin) beginFound = true;
    if (line == e.blockEnd) endFound = true;
  }
  if (prev != e.last) return "last is not the end of the list";
  if (n != count) return "fewer lines in the list than counted";
  if (currentAt < 0) return "the cursor line is not in the list";
  if (topAt < 0) return "top is not in the list";
  if (!beginFound || !endFound) return "a block mark is not a line of the text";
  if (e.lineNumber != currentAt) return "lineNumber is not the cursor line's number";
  const int32_t below = currentAt - topAt;
  if (below < 0 || below > e.y2 - e.y1)
    return "the cursor line is not shown (top " + std::to_string(topAt) + ", cursor " +
           std::to_string(currentAt) + ")";
  if (e.cursorY != e.y1 + below) return "cursorY is not the cursor line's row";
  if (e.column < 0 || e.leftColumn < 0) return "negative column";
  if (e.cursorX != e.x1 + e.column - e.leftColumn) return "cursorX is not the cursor column";
  if (e.column < e.leftColumn || e.column > e.leftColumn + (e.x2 - e.x1))
    return "the cursor column is not shown";
  return {};
}

// The same for every open edit window (and the clipboard), and the
// edit-window list itself; the first fault found, with the window's name.
inline std::string allEditorsFault() {
  int windows = 0;
  for (EditWindow* w = windowRing.editWindowList; w != nullptr; w = w->nextEditWindow) {
    if (++windows > kMaxWindowNumber + 1) return "the edit-window list does not end";
    if (w->nextEditWindow != nullptr && w->nextEditWindow->previousEditWindow != w) {
      return "the edit-window list's back link is broken";
    }
    std::string fault = editorInvariantFault(*w);
    if (!fault.empty()) return std::string(w->fileName) + ": " + fault;
  }
  return {};
}
