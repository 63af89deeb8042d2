#include "editing/Editor.h"

#include <cstdlib>
#include <cstring>

#include "core/EventQueue.h"
#include "editing/SearchEngine.h"
#include "platform/KeyWords.h"
#include "screen/Screen.h"
#include "text/Line.h"
#include "text/LineBuffer.h"

namespace {

constexpr uint8_t kTabChar = 9;

Editor* theClipboard = nullptr;

int textLength(const Line* line) { return static_cast<int>(std::strlen(line->text)); }

// Copies a line's text into a work buffer.
int copyText(char* buffer, const Line* line) {
  int length = textLength(line);
  std::memcpy(buffer, line->text, static_cast<size_t>(length) + 1);
  return length;
}

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

}  // namespace

Editor* clipboard() { return theClipboard; }
void setClipboard(Editor* editor) { theClipboard = editor; }

namespace {
char noDeletedLine[1] = "";
}  // namespace

Editor::Editor() : deletedLine(noDeletedLine) {}
Editor::~Editor() { forgetDeletedLine(); }

void Editor::forgetDeletedLine() {
  if (deletedLine != noDeletedLine) std::free(deletedLine);
  deletedLine = noDeletedLine;
}

void Editor::movementKey(uint16_t key) {
  switch (key) {
    case kBackspace:
      backspace();
      break;
    case kTab:
      typeChar(kTabChar, insertMode);
      break;
    case kCtrlU:
      undeleteLine();
      break;
    case kEnter:
      breakLine();
      break;
    case kCtrlK:
      deleteCurrentLine();
      break;
    case kIns:
      toggleInsert();
      break;
    case kDel:
      deleteChar();
      break;
    default:
      if ((key & 0xFF) >= 32) typeChar(static_cast<uint8_t>(key & 0xFF), insertMode);
      break;
  }
  BlockView::movementKey(key);
}

void Editor::cursorOn() { setCursorShape(insertMode ? kCursorNormal : kCursorBlock); }

void Editor::blockPrefixKey(uint16_t key) {
  switch (upper(static_cast<uint8_t>(key & 0xFF))) {
    case 'V':
      moveBlockHere();
      break;
    case 'C':
      copyBlockHere();
      break;
    case 'D':
      deleteBlock();
      break;
    case 'I':
      indentBlock();
      break;
    case 'U':
      unindentBlock();
      break;
    case 'K':
      cutBlock();
      break;
    case 'T':
      extractBlock();
      break;
    case 'G':
      pasteBlock();
      break;
    default:
      switch (key) {
        case kCtrlV:
          moveBlockHere();
          break;
        case kCtrlC:
          copyBlockHere();
          break;
        case kCtrlD:
          deleteBlock();
          break;
        case kCtrlI:
          indentBlock();
          break;
        case kCtrlU:
          unindentBlock();
          break;
        case kCtrlK:
          cutBlock();
          break;
        case kCtrlT:
          extractBlock();
          break;
        case kCtrlG:
          pasteBlock();
          break;
        default:
          break;
      }
      break;
  }
  BlockView::blockPrefixKey(key);
}

int Editor::insertLines(LineBuffer& source) {
  markBegin();
  int complete = 1;
  for (Line* line = source.first; line != nullptr && complete; line = line->next) {
    for (const char* p = line->text; *p != '\0'; ++p) {
      if (!typeChar(static_cast<uint8_t>(*p), 1)) {
        complete = 0;
        break;
      }
    }
    if (complete && line->next != nullptr) {
      breakLine();
      // A piece of a long line stays joined to the next.
      if (continuesInNext(line) && current->prev != nullptr) setLineEnd(current->prev, LineEnd::kNothing);
    }
  }
  markEnd();
  return complete;
}

void Editor::toggleInsert() {
  insertMode = insertMode ? 0 : 1;
  cursorOn();
}

void Editor::setReplaceText(const char* text) {
  std::strncpy(replacement, text, sizeof replacement - 1);
  replacement[sizeof replacement - 1] = '\0';
}

// When the two lines hold more than a line can, the current line takes what
// fits and the rest stays behind as the next line, so no character is lost.
int Editor::joinNextLine() {
  if (current == nullptr || current->next == nullptr) return 0;
  Line* next = current->next;
  // Lines holding a zero byte are joined by no string operation.
  if (isCounted(current) || isCounted(next)) return 0;
  LineWorkBuffer buffer;
  int length = copyText(buffer, current);
  int nextLength = textLength(next);
  int taken = nextLength < lineLimit - length ? nextLength : lineLimit - length;
  // A full line takes nothing, but an empty next line still joins.
  if (taken <= 0 && nextLength > 0) return 0;
  std::memcpy(buffer + length, next->text, static_cast<size_t>(taken));
  buffer[length + taken] = '\0';
  if (taken == nextLength) {
    LineEnd end = lineEndOf(next);
    Line* joined = replaceString(current, buffer);
    if (joined == nullptr) return 0;
    setLineEnd(joined, end);
    return deleteLine(joined->next);
  }
  LineWorkBuffer old;
  copyText(old, current);
  Line* joined = replaceString(current, buffer);
  if (joined == nullptr) return 0;
  if (replaceString(joined->next, joined->next->text + taken) == nullptr) {
    // The taken characters would stand twice; put the line back as it was.
    replaceString(joined, old);
    return 0;
  }
  return 1;
}

// The tail goes into a new line before the head is cut off, so that a failed
// allocation leaves the text as it was.
int Editor::splitLine(int position) {
  if (current == nullptr || position < 0 || position >= textLength(current)) return 0;
  Line* line = current;
  const char* tail = line->text + position;
  Line* rest = insertLine(line, line->next, tail, static_cast<uint16_t>(std::strlen(tail) + 1));
  if (rest == nullptr) return 0;
  setLineEnd(rest, lineEndOf(line));
  LineWorkBuffer buffer;
  copyText(buffer, line);
  buffer[position] = '\0';
  Line* head = replaceString(line, buffer);
  if (head == nullptr) {
    deleteLine(rest);
    return 0;
  }
  setLineEnd(head, textLineEnd);
  return 1;
}

// Fills the gap between the end of the cursor line's text and the cursor
// with blanks and puts c at the cursor column.
int Editor::padAndAppend(uint8_t c) {
  LineWorkBuffer buffer;
  int length = copyText(buffer, current);
  int blanks = column - endColumnOfLine() - 1;
  if (blanks < 0) blanks = 0;
  if (length + blanks + 1 > lineLimit) return 0;
  std::memset(buffer + length, ' ', static_cast<size_t>(blanks));
  length += blanks;
  buffer[length++] = static_cast<char>(c);
  buffer[length] = '\0';
  if (replaceString(current, buffer) == nullptr) return 0;
  charRight();
  invalidate();
  return 1;
}

int Editor::insertChar(uint8_t c) {
  if (current == nullptr || textLength(current) >= lineLimit) return 0;
  int position = cursorIndex();
  if (position < 0) return padAndAppend(c);
  LineWorkBuffer buffer;
  copyText(buffer, current);
  insertCharAt(buffer, position, static_cast<char>(c));
  if (replaceString(current, buffer) == nullptr) return 0;
  invalidate();
  goToIndex(position + 1);
  return 1;
}

int Editor::overwriteChar(uint8_t c) {
  if (current == nullptr) return 0;
  int position = cursorIndex();
  if (position < 0) return padAndAppend(c);
  LineWorkBuffer buffer;
  copyText(buffer, current);
  buffer[position] = static_cast<char>(c);
  if (replaceString(current, buffer) == nullptr) return 0;
  invalidate();
  goToIndex(position + 1);
  return 1;
}

int Editor::typeChar(uint8_t c, int insert) {
  if (current == nullptr) {
    Line* line = appendString("");
    if (line == nullptr) return 0;
    current = line;
  }
  return insert ? insertChar(c) : overwriteChar(c);
}

void Editor::breakLine() {
  if (current == nullptr) return;
  int position = cursorIndex();
  if (position >= 0) {
    if (!splitLine(position)) return;  // out of memory: stay on the unchanged line
  } else {
    Line* rest = insertLine(current, current->next, "", 1);
    if (rest == nullptr) return;
    setLineEnd(rest, lineEndOf(current));
    setLineEnd(current, textLineEnd);
  }
  invalidate();
  lineDown();
  lineStart();
}

int Editor::deleteChar() {
  if (current == nullptr) return 0;
  LineWorkBuffer buffer;
  int length = copyText(buffer, current);
  int position = cursorIndex();
  if (position >= 0) {
    deleteCharAt(buffer, position);
    if (replaceString(current, buffer) == nullptr) return 0;
    goToIndex(position);
  } else {
    int blanks = column - endColumnOfLine() - 1;
    if (blanks > 0) {
      if (length + blanks > lineLimit) return 0;
      fillRange(buffer, length, length + blanks - 1, ' ');
      buffer[length + blanks] = '\0';
      if (replaceString(current, buffer) == nullptr) return 0;
      invalidate();
    }
    if (!joinNextLine()) return 0;
  }
  invalidate();
  return 1;
}

int Editor::backspace() {
  if (charLeft()) {
    if (cursorIndex() < 0) return 1;
    return deleteChar();
  }
  if (column != 0) return 0;
  if (lineUp() && lineEnd()) return deleteChar();
  return 0;
}

int Editor::deleteCurrentLine() {
  if (current == nullptr) return 0;
  invalidate();
  if (current->text[0] != '\0') {
    // The line is kept for Ctrl-U in an allocation of its own size; without
    // the memory for it the line stays.
    std::size_t size = std::strlen(current->text) + 1;
    char* kept = static_cast<char*>(std::malloc(size));
    if (kept == nullptr) return 0;
    std::memcpy(kept, current->text, size);
    forgetDeletedLine();
    deletedLine = kept;
  }
  if (current->next != nullptr) {
    int deleted = deleteLine(current);
    clampColumn();
    return deleted;
  }
  return replaceString(current, "") != nullptr;
}

int Editor::undeleteLine() {
  if (current == nullptr || deletedLine[0] == '\0') return 0;
  invalidate();
  bool wasTop = current == top;
  Line* line =
      insertLine(current->prev, current, deletedLine, static_cast<uint16_t>(std::strlen(deletedLine) + 1));
  if (line == nullptr) return 0;
  if (wasTop) top = line;
  current = line;
  placeCursor();
  // The restored line may hold fewer tabs than the one the cursor was on.
  clampColumn();
  return 1;
}

int Editor::copyBlockHere() {
  if (!hasBlock()) return 0;
  LineBuffer copy;
  int result = 0;
  if (copyBlock(copy)) result = insertLines(copy);
  invalidate();
  return result;
}

// The cursor keeps its place in the text when the block stood before it on
// its own line: the removed characters are taken off its column.
int Editor::moveBlockHere() {
  if (!hasBlock()) return 0;
  LineBuffer copy;
  int result = 0;
  if (copyBlock(copy)) {
    computeBlockIndexes();
    Line* line = current;
    int shift = 0;
    if (line == blockEnd && column >= endColumn) {
      int end = endIndex < 0 ? textLength(line) : endIndex;
      int start = 0;
      if (blockBegin == blockEnd) start = beginIndex;
      shift = columnOfIndex(line->text, end) - columnOfIndex(line->text, start);
    }
    int target = column - shift;
    deleteBlock();
    if (shift > 0) {
      column = static_cast<int32_t>(target);
      if (column < leftColumn) leftColumn = column;
      placeCursor();
    }
    result = insertLines(copy);
  }
  invalidate();
  return result;
}

int Editor::deleteBlock() {
  if (!hasBlock()) return 0;
  invalidate();
  computeBlockIndexes();
  Line* begin = blockBegin;
  Line* end = blockEnd;
  int b = beginIndex;
  int e = endIndex;
  Line* line = begin;
  LineWorkBuffer buffer;
  if (b == -1) {
    if (end == begin) {
      hideBlock();
      return 0;
    }
    line = begin->next;
    if (beginColumn == 0) deleteLine(begin);
  }
  if (end == line) {
    int length = copyText(buffer, end);
    if (e == -1) e = length;
    removeRange(buffer, end == begin ? b : 0, e);
    hideBlock();
    syncCursor();
    return replaceString(end, buffer) != nullptr;
  }
  if (line == begin && b > 0) {
    copyText(buffer, begin);
    buffer[b] = '\0';
    line = begin->next;
    replaceString(begin, buffer);
  }
  while (line != nullptr && line != end) {
    Line* next = line->next;
    deleteLine(line);
    line = next;
  }
  if (line == end) {
    if (e > 0) {
      copyText(buffer, end);
      removeRange(buffer, 0, e);
      replaceString(end, buffer);
    } else if (e == -1 && endColumn != 0) {
      deleteLine(end);
    }
  }
  hideBlock();
  syncCursor();
  return 1;
}

int Editor::shiftBlock(int direction) {
  if (!hasBlock()) return 0;
  invalidate();
  computeBlockIndexes();
  Line* begin = blockBegin;
  Line* end = blockEnd;
  LineWorkBuffer buffer;
  for (Line* line = begin; line != nullptr;) {
    Line* next = line->next;
    bool isEnd = line == end;
    // The first line changes only when the block starts at its first
    // character, the last only when the block reaches into its text.
    // A piece that continues a long line is part of that line, not a line
    // of its own.
    bool skip = (line == begin && beginIndex != 0) || (isEnd && (endIndex == 0 || endColumn == 0)) ||
                (line->prev != nullptr && continuesInNext(line->prev));
    if (!skip) {
      int length = copyText(buffer, line);
      if (direction == 0) {
        if (length < lineLimit) {
          insertCharAt(buffer, 0, ' ');
          replaceString(line, buffer);
        }
      } else if (buffer[0] == ' ' || buffer[0] == '\t') {
        removeRange(buffer, 0, 1);
        replaceString(line, buffer);
      }
    }
    if (isEnd) break;
    line = next;
  }
  return 1;
}

int Editor::cutBlock() {
  Editor* target = clipboard();
  if (target == nullptr || !hasBlock()) return 0;
  LineBuffer copy;
  int result = 0;
  if (copyBlock(copy)) {
    deleteBlock();
    result = target->insertLines(copy);
  }
  invalidate();
  return result;
}

int Editor::extractBlock() {
  Editor* target = clipboard();
  if (target == nullptr || !hasBlock()) return 0;
  LineBuffer copy;
  int result = 0;
  if (copyBlock(copy)) result = target->insertLines(copy);
  invalidate();
  return result;
}

int Editor::pasteBlock() {
  Editor* source = clipboard();
  if (source == nullptr || !source->hasBlock()) return 0;
  LineBuffer copy;
  int result = 0;
  if (source->copyBlock(copy)) result = insertLines(copy);
  invalidate();
  return result;
}

int Editor::replaceMatch() {
  if (current == nullptr) return 0;
  LineWorkBuffer buffer;
  int length = copyText(buffer, current);
  int start = matchStart;
  int end = matchEnd;
  int size = static_cast<int>(std::strlen(replacement));
  if (start < 0 || end < start || length < start || length < end ||
      length + size - (end - start) > lineLimit) {
    postEvent(evError, 0, kLineTooLongMessage);
    return 0;
  }
  std::memmove(buffer + start + size, buffer + end, static_cast<size_t>(length - end) + 1);
  std::memcpy(buffer + start, replacement, static_cast<size_t>(size));
  if (replaceString(current, buffer) == nullptr) {
    postEvent(evError, 0, kNotEnoughMemoryMessage);
    return 0;
  }
  return draw();
}
