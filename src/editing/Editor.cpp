#include "editing/Editor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/EventQueue.h"
#include "core/Progress.h"
#include "platform/CharSetConversion.h"
#include "platform/KeyWords.h"
#include "platform/Unicode.h"
#include "screen/Screen.h"
#include "search/SearchEngine.h"
#include "text/Line.h"
#include "text/LineBuffer.h"
#include "text/WorkBuffer.h"

namespace {

constexpr uint8_t kTabChar = 9;

Editor* theClipboard = nullptr;

// The block command under way, if any. Its lines are passed over twice
// (typed into a scratch copy, then copied into the text), and one of many
// lines shows how far it has come. It runs to its end: an Esc is taken and
// does not stop it.
ProgressRun* blockProgress = nullptr;
uint64_t blockLinesDone = 0;

void blockLineDone() {
  if (blockProgress != nullptr && (++blockLinesDone & 255) == 0) blockProgress->step(blockLinesDone);
}

// Shows the progress of a block command of the given lines while it lives.
class BlockProgress {
 public:
  explicit BlockProgress(int32_t lines)
      : run(2 * static_cast<uint64_t>(lines > 0 ? lines : 0)),
        outer(blockProgress),
        outerDone(blockLinesDone) {
    blockProgress = &run;
    blockLinesDone = 0;
  }
  ~BlockProgress() {
    blockProgress = outer;
    blockLinesDone = outerDone;
  }
  BlockProgress(const BlockProgress&) = delete;
  BlockProgress& operator=(const BlockProgress&) = delete;

 private:
  ProgressRun run;
  ProgressRun* outer;
  uint64_t outerDone;
};

// Every edit goes by lengths, not terminators: a line may hold zero bytes,
// which are characters like any other.
int32_t textLength(const Line* line) { return static_cast<int32_t>(lineLength(line)); }

// Whether a line of length bytes that grows by `more` bytes passes limit.
bool passes(int64_t length, int64_t more, int64_t limit) { return length + more > limit; }

}  // namespace

Editor* clipboard() { return theClipboard; }
void setClipboard(Editor* editor) { theClipboard = editor; }

namespace {
char noDeletedLine[1] = "";
}  // namespace

Editor::Editor() : deletedLine(noDeletedLine) { undoHistory.setOwner(this); }
// The buffer's destructor clears the text after the history is gone.
Editor::~Editor() {
  history = nullptr;
  forgetDeletedLine();
}

void Editor::forgetDeletedLine() {
  if (deletedLine != noDeletedLine) std::free(deletedLine);
  deletedLine = noDeletedLine;
  deletedLength = 0;
}

Line* Editor::replaceText(Line* line, const char* text, int32_t length) {
  return replaceLine(line, text, static_cast<uint32_t>(length) + 1u);
}

void Editor::lineTooLong() { postOrDrop(evError, 0, kLineTooLongShort); }

void Editor::keepHistory() { history = &undoHistory; }

void Editor::handleKey(uint16_t key) {
  UndoHistory::Kind kind = UndoHistory::kOther;
  if (prefixState == kNoPrefix) {
    if (key == kBackspace) {
      // At the start of a line it joins, a change of its own.
      if (column > 0) kind = UndoHistory::kBackspace;
    } else if (key == kDel) {
      if (current != nullptr && cursorIndex() >= 0) kind = UndoHistory::kDelete;
    } else if (key == kTab || ((key & 0xFF) >= 32 && key != kEnter)) {
      kind = UndoHistory::kTyping;
    }
  }
  beginChange(kind);
  BlockView::handleKey(key);
  endChange();
}

void Editor::beginChange(UndoHistory::Kind kind) {
  UndoHistory::beginCommand();
  if (history != nullptr) undoHistory.beginChange(kind, viewState());
}

void Editor::endChange() {
  if (history == nullptr) return;
  undoHistory.endChange(viewState());
  Editor* board = clipboard();
  bool lost = undoHistory.failedToRecord();
  if (board != nullptr && board != this && board->undoHistory.failedToRecord()) lost = true;
  if (lost) postOrDrop(evError, 0, kUndoLostMessage);
}

UndoView Editor::viewState() {
  UndoView view;
  view.cursorLine = current != nullptr ? lineNumber : 0;
  view.column = column;
  // The cursor row's distance from the top row is the cursor line's from top.
  view.topLine = top != nullptr ? lineNumber - (cursorY - y1) : 0;
  if (view.topLine < 0) view.topLine = 0;
  view.leftColumn = leftColumn;
  view.beginLine = blockBegin != nullptr ? lineNumberOf(blockBegin) : -1;
  view.beginColumn = beginColumn;
  view.endLine = blockEnd != nullptr ? lineNumberOf(blockEnd) : -1;
  view.endColumn = endColumn;
  view.charSet = charSet;
  return view;
}

void Editor::restoreView(const UndoView& view) {
  auto lineAt = [this](int32_t number) -> Line* {
    if (number < 0 || first == nullptr) return nullptr;
    return lineWithNumber(number < lineCount() ? number : lineCount() - 1);
  };
  current = lineAt(view.cursorLine);
  column = view.column;
  leftColumn = view.leftColumn;
  top = lineAt(view.topLine);
  setBegin(lineAt(view.beginLine), view.beginColumn);
  setEnd(lineAt(view.endLine), view.endColumn);
  charSet = view.charSet;
  matchLine = nullptr;
  revealCursor();
}

bool Editor::undoChange() { return stepHistory(false); }

bool Editor::redoChange() { return stepHistory(true); }

// One step back or forward through the history: 0 when there is none to take.
bool Editor::stepHistory(bool forward) {
  UndoView view;
  int result = forward ? undoHistory.redo(*this, view) : undoHistory.undo(*this, view);
  if (result == 0) return false;
  restoreView(view);
  if (result < 0) postOrDrop(evError, 0, kNotEnoughMemoryMessage);
  historyMoved();
  return true;
}

void Editor::movementKey(uint16_t key) {
  switch (key) {
    case kBackspace:
      backspace();
      break;
    case kTab:
      if (indentStyle == IndentStyle::kSpaces) {
        typeIndentBlanks();
      } else {
        typeChar(kTabChar, insertMode);
      }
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
    case kCtrlZ:
      undoChange();
      break;
    case kCtrlY:
      redoChange();
      break;
    default:
      if (keyCodePoint >= 0x80 && charSet != CharSet::kPc) {
        // The text is UTF-8 before the character goes in: the cursor then
        // steps past it by characters, not by its bytes.
        CharSet before = charSet;
        charSet = CharSet::kUtf8;
        char bytes[4];
        if (!typeUtf8(bytes, encodeUtf8(keyCodePoint, bytes), insertMode)) charSet = before;
      } else if ((key & 0xFF) >= 32) {
        typeChar(static_cast<uint8_t>(key & 0xFF), insertMode);
      }
      break;
  }
  BlockView::movementKey(key);
}

void Editor::cursorOn() { setCursorShape(insertMode ? kCursorNormal : kCursorBlock); }

void Editor::blockPrefixKey(uint16_t key) {
  switch (asciiUpper(static_cast<uint8_t>(key & 0xFF))) {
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

// An editor that is never shown, holding copies of the lines a block command
// changes: the command is tried out there first, and the text takes the
// result only when it came out whole, so a command that fails part way
// (a line too long, memory exhausted) has changed nothing. It remembers
// whether any line could not be made.
class Editor::Scratch : public Editor {
 public:
  Scratch() {
    // Wide and high enough that no move scrolls.
    x2 = INT16_MAX / 2;
    y2 = INT16_MAX / 2;
  }
  Line* insertLine(Line* prev, Line* next, const char* text, uint32_t size) override {
    Line* line = Editor::insertLine(prev, next, text, size);
    if (line == nullptr) outOfMemory = true;
    return line;
  }
  Line* replaceSpan(Line* line, uint32_t offset, uint32_t removed, const char* bytes,
                    uint32_t inserted) override {
    Line* fresh = Editor::replaceSpan(line, offset, removed, bytes, inserted);
    if (fresh == nullptr) outOfMemory = true;
    return fresh;
  }
  // The command that tries itself out here says why it failed.
  void lineTooLong() override {}
  void showCursor() override {}
  void cursorOn() override {}
  void cursorOff() override {}
  bool draw() override { return true; }

  BlockResult failure() const { return outOfMemory ? kBlockNoMemory : kBlockTooLong; }

  bool outOfMemory = false;
};

bool Editor::insertLines(LineBuffer& source) { return placeLines(source) == kBlockDone; }

bool Editor::insertText(const char* text, size_t size) {
  LineBuffer incoming;
  incoming.textLineEnd = textLineEnd;
  const char* end = text + size;
  for (const char* start = text;;) {
    const char* stop = static_cast<const char*>(std::memchr(start, '\n', static_cast<size_t>(end - start)));
    if (stop == nullptr) stop = end;
    auto length = static_cast<size_t>(stop - start);
    if (length > static_cast<size_t>(lineLimit)) return report(kBlockTooLong);
    if (incoming.appendLine(start, static_cast<uint32_t>(length + 1)) == nullptr)
      return report(kBlockNoMemory);
    if (stop == end) break;
    start = stop + 1;
  }
  // The terminal's text is UTF-8 (all of it valid).
  incoming.charSet = CharSet::kUtf8;
  return report(placeLines(incoming, PcConversion::kTyped));
}

bool Editor::takeReadLines(Line* after, Line* stop, CharSet set) {
  Line* from = after != nullptr ? static_cast<Line*>(after->next) : first;
  if (set == charSet || set == CharSet::kUnset || from == stop) return true;
  if (charSet == CharSet::kUnset) {
    charSet = set;
    return true;
  }
  return report(convertLines(*this, from, stop, set, PcConversion::kExact));
}

Editor::BlockResult Editor::takeIncoming(LineBuffer& source, PcConversion rule, CharSet& becomes) {
  becomes = charSet;
  if (source.charSet == charSet || source.charSet == CharSet::kUnset) return kBlockDone;
  if (charSet == CharSet::kUnset) {
    // All ASCII, the text stays without a set.
    for (Line* line = source.first; line != nullptr; line = line->next) {
      if (!isAsciiText(line->text, lineLength(line))) {
        becomes = source.charSet;
        break;
      }
    }
    return kBlockDone;
  }
  if (charSet == CharSet::kPc && takesAnySet() && !fitsPcSet(source)) {
    BlockResult widened = becomeUtf8();
    if (widened != kBlockDone) return widened;
    becomes = CharSet::kUtf8;
    return kBlockDone;
  }
  BlockResult result = convertLines(source, source.first, nullptr, source.charSet, rule);
  if (result == kBlockDone) source.charSet = charSet;
  return result;
}

// Every PC character has its UTF-8 form, so only a line grown too long or
// memory can stop it. The converted lines are made as copies first and take
// the old ones' places only when all of them are there, so the text is
// never part in one set and part in the other.
Editor::BlockResult Editor::becomeUtf8() {
  if (first != nullptr) {
    Scratch scratch;
    Line* oldFirst = first;
    Line* oldLast = last;
    int32_t topNumber = lineNumberOf(top);
    if (!loadScratch(scratch, oldFirst, oldLast)) return kBlockNoMemory;
    BlockResult result = convertLines(scratch, scratch.first, nullptr, CharSet::kPc, PcConversion::kExact);
    if (result != kBlockDone) return result;
    Copies made;
    if (!insertCopies(oldLast, scratch, made, lineEndOf(oldLast))) return kBlockNoMemory;
    removeLines(oldFirst, oldLast);
    adopt(scratch, made, true);
    top = topNumber >= 0 ? lineWithNumber(topNumber) : nullptr;
  }
  charSet = CharSet::kUtf8;
  return kBlockDone;
}

bool Editor::fitsPcSet(const LineBuffer& text) {
  for (Line* line = text.first; line != nullptr; line = line->next) {
    size_t length = lineLength(line);
    if (!isAsciiText(line->text, length) && !utf8FitsPc(line->text, length, PcConversion::kExact))
      return false;
  }
  return true;
}

Editor::BlockResult Editor::convertLines(LineBuffer& text, Line* from, Line* stop, CharSet set,
                                         PcConversion rule) {
  WorkBuffer buffer;
  for (Line* line = from; line != stop;) {
    Line* next = line->next;
    size_t length = lineLength(line);
    if (!isAsciiText(line->text, length)) {
      // A PC byte takes at most three bytes of UTF-8, a UTF-8 character at
      // least the one byte of its PC form.
      if (!buffer.reserve(set == CharSet::kPc ? 3 * length + 1 : length + 1)) return kBlockNoMemory;
      long converted = set == CharSet::kPc
                           ? pcToUtf8(line->text, length, buffer.data(), static_cast<size_t>(lineLimit))
                           : utf8ToPc(line->text, length, buffer.data(), rule);
      if (converted < 0) return set == CharSet::kPc ? kBlockTooLong : kBlockNotInPcSet;
      if (text.replaceLine(line, buffer.data(), static_cast<uint32_t>(converted) + 1u) == nullptr)
        return kBlockNoMemory;
    }
    line = next;
  }
  return kBlockDone;
}

bool Editor::typeLines(LineBuffer& source) {
  markBegin();
  bool complete = true;
  for (Line* line = source.first; line != nullptr && complete; line = line->next) {
    if (!typeRun(line->text, static_cast<int>(lineLength(line)))) complete = false;
    blockLineDone();
    if (complete && line->next != nullptr) {
      int32_t lines = lineCount();
      breakLine();
      if (lineCount() == lines) complete = false;
    }
  }
  markEnd();
  return complete;
}

// The first byte goes in through typeChar, which makes the line when there
// is none and pads it up to the cursor; the others follow in one replacement
// of the line, where typing them one by one would put them.
bool Editor::typeRun(const char* text, int32_t length) {
  if (length == 0) return true;
  if (!typeChar(static_cast<uint8_t>(text[0]), 1)) return false;
  int32_t rest = length - 1;
  if (rest == 0) return true;
  int32_t lineLength = textLength(current);
  // Just after the typed byte: no index means the end of the line.
  int32_t position = cursorIndex();
  if (position < 0) position = lineLength;
  if (passes(lineLength, rest, lineLimit)) return false;
  if (replaceSpan(current, static_cast<uint32_t>(position), 0, text + 1, static_cast<uint32_t>(rest)) ==
      nullptr)
    return false;
  invalidate();
  goToIndex(position + rest);
  return true;
}

// Copies of the lines from..to go into the scratch, with the cursor and the
// block ends that stand on them.
bool Editor::loadScratch(Scratch& scratch, Line* from, Line* to) {
  scratch.textLineEnd = textLineEnd;
  scratch.lineLimit = lineLimit;
  scratch.charSet = charSet;
  for (Line* line = from;; line = line->next) {
    if (scratch.appendLine(line->text, lineLength(line) + 1u) == nullptr) return false;
    if (line == to) break;
  }
  // Each copy ends as its line does, but the last: it is the scratch's last
  // line, and its own end comes back when the result is copied in.
  Line* copy = scratch.first;
  for (Line* line = from; line != to; line = line->next, copy = copy->next) {
    setLineEnd(copy, lineEndOf(line));
  }
  int32_t base = lineNumberOf(from);
  auto counterpart = [&](Line* line) -> Line* {
    int32_t n = line != nullptr ? lineNumberOf(line) - base : -1;
    return n >= 0 && n < scratch.lineCount() ? scratch.lineWithNumber(n) : nullptr;
  };
  Line* cursorLine = counterpart(current);
  scratch.current = cursorLine != nullptr ? cursorLine : scratch.first;
  scratch.top = scratch.first;
  scratch.lineNumber = scratch.lineNumberOf(scratch.current);
  scratch.column = column;
  scratch.setBegin(counterpart(blockBegin), beginColumn);
  scratch.setEnd(counterpart(blockEnd), endColumn);
  return true;
}

// Copies of the source's lines after `after` (at the start of the text when
// it is null), each with its length and line end but the last, which ends in
// lastEnd: the end of the line the source's lines stand for. Either every
// copy is made, or none stays.
bool Editor::insertCopies(Line* after, LineBuffer& source, Copies& made, LineEnd lastEnd) {
  made = {};
  made.modifiedBefore = modifiedMark();
  Line* prev = after;
  for (Line* line = source.first; line != nullptr; line = line->next) {
    Line* next = prev != nullptr ? static_cast<Line*>(prev->next) : first;
    Line* copy = insertLine(prev, next, line->text, lineLength(line) + 1u);
    if (copy == nullptr) {
      removeCopies(made);
      return false;
    }
    if (made.first == nullptr) made.first = copy;
    ++made.count;
    prev = copy;
    blockLineDone();
  }
  // Set once every copy is in: adding a line after the last one changes the
  // end of the line before it.
  Line* copy = made.first;
  for (Line* line = source.first; line != nullptr; line = line->next, copy = copy->next) {
    setLineEnd(copy, line->next != nullptr ? lineEndOf(line) : lastEnd);
  }
  return true;
}

void Editor::removeCopies(Copies& made) {
  Line* line = made.first;
  for (int32_t i = 0; i < made.count; ++i) {
    Line* next = line->next;
    deleteLine(line);
    line = next;
  }
  restoreModifiedMark(made.modifiedBefore);
  made = {};
}

void Editor::removeLines(Line* from, Line* to) {
  for (Line* line = from; line != nullptr;) {
    Line* next = line->next;
    bool final = line == to;
    deleteLine(line);
    if (final) break;
    line = next;
  }
}

// The cursor, and with marks the block, where the scratch has them, on the
// copies made of its lines.
void Editor::adopt(Editor& scratch, const Copies& made, bool marks) {
  if (made.count == 0) return;
  int32_t base = lineNumberOf(made.first);
  auto ours = [&](Line* line) -> Line* {
    return line != nullptr ? lineWithNumber(base + scratch.lineNumberOf(line)) : nullptr;
  };
  current = ours(scratch.current);
  column = scratch.column;
  if (marks) {
    setBegin(ours(scratch.blockBegin), scratch.beginColumn);
    setEnd(ours(scratch.blockEnd), scratch.endColumn);
  }
}

// Scrolls as little as brings the cursor into the window.
void Editor::revealCursor() {
  if (current == nullptr) current = first;
  if (current == nullptr) return;
  int32_t offset = top != nullptr ? distance(top, current) : -1;
  if (offset < 0) {
    top = current;
  } else if (offset > y2 - y1) {
    top = current;
    stepLines(top, -(y2 - y1));
  }
  revealColumn();
  lineNumber = lineNumberOf(current);
  clampColumn();
  placeCursor();
  invalidate();
}

bool Editor::report(BlockResult result) {
  if (result == kBlockTooLong) postOrDrop(evError, 0, kBlockTooLongMessage);
  if (result == kBlockNoMemory) postOrDrop(evError, 0, kNotEnoughMemoryMessage);
  if (result == kBlockNotInPcSet) postOrDrop(evError, 0, kNotInPcSetMessage);
  return result == kBlockDone;
}

// The cursor line is typed into in a scratch copy and then replaced by what
// came of it.
Editor::BlockResult Editor::placeLines(LineBuffer& source, PcConversion rule) {
  BlockResult trimmed = trimIncoming(source);
  if (trimmed != kBlockDone) return trimmed;
  CharSet from = source.charSet;
  CharSet becomes;
  BlockResult taken = takeIncoming(source, rule, becomes);
  if (taken != kBlockDone) return taken;
  BlockProgress progress(source.lineCount());
  Scratch scratch;
  if (current != nullptr && !loadScratch(scratch, current, current)) return kBlockNoMemory;
  scratch.charSet = becomes;
  if (!scratch.typeLines(source)) return scratch.failure();
  Line* old = current;
  Copies made;
  if (!insertCopies(old, scratch, made, old != nullptr ? lineEndOf(old) : LineEnd::kNothing))
    return kBlockNoMemory;
  if (old != nullptr) removeLines(old, old);
  // Set after the lines went in, so the history's step begins before it.
  charSet = becomes;
  tookBlock(from);
  adopt(scratch, made, true);
  revealCursor();
  return kBlockDone;
}

void Editor::toggleInsert() {
  insertMode = insertMode ? 0 : 1;
  cursorOn();
}

void Editor::setReplaceText(const char* text) { copySearchText(replacement, text); }

long Editor::replacementInSet(char* out) {
  std::size_t length = std::strlen(replacement);
  if (charSet == CharSet::kPc) return utf8ToPc(replacement, length, out, PcConversion::kTyped);
  std::memcpy(out, replacement, length);
  return static_cast<long>(length);
}

// Two lines that together hold more than a line can are not joined: the
// join is refused whole, and says why.
bool Editor::joinNextLine() {
  if (current == nullptr || current->next == nullptr) return false;
  Line* next = current->next;
  int32_t length = textLength(current);
  int32_t nextLength = textLength(next);
  if (passes(length, nextLength, lineLimit)) {
    lineTooLong();
    return false;
  }
  LineEnd end = lineEndOf(next);
  Line* joined =
      replaceSpan(current, static_cast<uint32_t>(length), 0, next->text, static_cast<uint32_t>(nextLength));
  if (joined == nullptr) return false;
  setLineEnd(joined, end);
  return deleteLine(joined->next);
}

// The tail goes into a new line before the head is cut off, so that a failed
// allocation leaves the text as it was.
bool Editor::splitLine(int32_t position) {
  if (current == nullptr || position < 0 || position >= textLength(current)) return false;
  Line* line = current;
  int32_t length = textLength(line);
  // Taken first: a line added after the last one changes the end before it.
  LineEnd end = lineEndOf(line);
  int mark = modifiedMark();
  Line* rest =
      insertLine(line, line->next, line->text + position, static_cast<uint32_t>(length - position) + 1u);
  if (rest == nullptr) return false;
  setLineEnd(rest, end);
  Line* head =
      replaceSpan(line, static_cast<uint32_t>(position), static_cast<uint32_t>(length - position), "", 0);
  if (head == nullptr) {
    deleteLine(rest);
    restoreModifiedMark(mark);
    return false;
  }
  setLineEnd(head, textLineEnd);
  return true;
}

// Puts count bytes at the cursor, in place of `replaced` bytes there, or
// beyond the line's end after blanks up to the cursor column, and puts the
// cursor after them. A line that would pass the limit is refused and says
// so.
bool Editor::putAtCursor(const char* bytes, int32_t count, int32_t replaced) {
  int32_t length = textLength(current);
  int32_t position = cursorIndex();
  int64_t blanks = 0;
  if (position < 0) {
    blanks = column - endColumnOfLine() - 1;
    if (blanks < 0) blanks = 0;
    position = length;
    replaced = 0;
  }
  if (passes(length, blanks + count - replaced, lineLimit)) {
    lineTooLong();
    return false;
  }
  const char* inserted = bytes;
  WorkBuffer padded;
  if (blanks > 0) {
    if (!padded.reserve(static_cast<size_t>(blanks + count))) return false;
    std::memset(padded.data(), ' ', static_cast<size_t>(blanks));
    std::memcpy(padded.data() + blanks, bytes, static_cast<size_t>(count));
    inserted = padded.data();
  }
  auto size = static_cast<uint32_t>(blanks + count);
  if (replaceSpan(current, static_cast<uint32_t>(position), static_cast<uint32_t>(replaced), inserted,
                  size) == nullptr)
    return false;
  invalidate();
  goToIndex(position + static_cast<int32_t>(size));
  return true;
}

// Fills the gap between the end of the cursor line's text and the cursor
// with blanks and puts c at the cursor column.
bool Editor::padAndAppend(uint8_t c) {
  char byte = static_cast<char>(c);
  return putAtCursor(&byte, 1, 0);
}

bool Editor::insertChar(uint8_t c) {
  if (current == nullptr) return false;
  if (textLength(current) >= lineLimit) {
    lineTooLong();
    return false;
  }
  char byte = static_cast<char>(c);
  return putAtCursor(&byte, 1, 0);
}

bool Editor::overwriteChar(uint8_t c) {
  if (current == nullptr) return false;
  // A multi-byte character is replaced whole.
  if (charSet == CharSet::kUtf8) {
    char byte = static_cast<char>(c);
    return typeUtf8(&byte, 1, 0);
  }
  char byte = static_cast<char>(c);
  return putAtCursor(&byte, 1, cursorIndex() >= 0 ? 1 : 0);
}

bool Editor::typeUtf8(const char* bytes, int count, int insert) {
  if (current == nullptr) {
    Line* line = appendString("");
    if (line == nullptr) return false;
    current = line;
  }
  // In typeover the whole character under the cursor goes: a letter with
  // its marks, a stray byte being one of its own.
  int32_t position = cursorIndex();
  int32_t replaced = 0;
  if (!insert && position >= 0) {
    replaced =
        textUnitAt(current->text + position, static_cast<size_t>(textLength(current) - position)).length;
  }
  return putAtCursor(bytes, count, replaced);
}

bool Editor::typeChar(uint8_t c, int insert) {
  if (current == nullptr) {
    Line* line = appendString("");
    if (line == nullptr) return false;
    current = line;
  }
  return insert ? insertChar(c) : overwriteChar(c);
}

void Editor::breakLine() {
  if (current == nullptr) return;
  int position = cursorIndex();
  int indent = 0;
  if (autoIndent) {
    int stop = position >= 0 ? position : textLength(current);
    while (indent < stop && (current->text[indent] == ' ' || current->text[indent] == '\t')) ++indent;
  }
  if (position >= 0) {
    if (!splitLine(position)) return;  // out of memory: stay on the unchanged line
  } else {
    LineEnd end = lineEndOf(current);
    Line* rest = insertLine(current, current->next, "", 1);
    if (rest == nullptr) return;
    setLineEnd(rest, end);
    setLineEnd(current, textLineEnd);
  }
  invalidate();
  lineDown();
  lineStart();
  if (indent > 0) indentLine(indent);
}

int32_t Editor::indentColumns() const {
  if (indentSize > 0) return indentSize;
  return indentStyle == IndentStyle::kAsEver ? 1 : tabWidth;
}

// In typeover the blanks go over what stands there, as typed ones would.
bool Editor::typeIndentBlanks() {
  int32_t stop = indentColumns();
  int32_t blanks = stop - column % stop;
  for (int32_t i = 0; i < blanks; ++i) {
    if (!typeChar(' ', insertMode)) return false;
  }
  return true;
}

bool Editor::trimTrailingBlanks() {
  bool changed = false;
  for (Line* line = first; line != nullptr;) {
    Line* next = line->next;
    int32_t length = textLength(line);
    int32_t kept = length;
    while (kept > 0 && (line->text[kept - 1] == ' ' || line->text[kept - 1] == '\t')) --kept;
    if (kept < length && replaceSpan(line, static_cast<uint32_t>(kept), static_cast<uint32_t>(length - kept),
                                     "", 0) != nullptr)
      changed = true;
    line = next;
  }
  if (changed) invalidate();
  return changed;
}

bool Editor::endWithLineEnd() {
  if (last == nullptr || textLength(last) == 0) return false;
  if (insertLine(last, nullptr, "", 1) == nullptr) return false;
  invalidate();
  return true;
}

// The blanks the line above begins with, indent bytes of them, put before
// the cursor line's text, the cursor after them. A line that would grow too
// long, or memory running out, leaves the line as the split made it.
void Editor::indentLine(int indent) {
  Line* above = current != nullptr ? static_cast<Line*>(current->prev) : nullptr;
  if (above == nullptr || textLength(current) + indent > lineLimit) return;
  if (replaceSpan(current, 0, 0, above->text, static_cast<uint32_t>(indent)) == nullptr) return;
  goToIndex(indent);
}

bool Editor::deleteChar() {
  if (current == nullptr) return false;
  int32_t length = textLength(current);
  int32_t position = cursorIndex();
  if (position >= 0) {
    // In a UTF-8 text the whole character goes: a cluster with its marks, or
    // a stray byte.
    int32_t bytes = 1;
    if (charSet == CharSet::kUtf8)
      bytes = textUnitAt(current->text + position, static_cast<size_t>(length - position)).length;
    if (replaceSpan(current, static_cast<uint32_t>(position), static_cast<uint32_t>(bytes), "", 0) == nullptr)
      return false;
    goToIndex(position);
  } else {
    int64_t blanks = column - endColumnOfLine() - 1;
    if (blanks > 0) {
      if (passes(length, blanks, lineLimit)) {
        lineTooLong();
        return false;
      }
      WorkBuffer spaces;
      if (!spaces.reserve(static_cast<size_t>(blanks))) return false;
      std::memset(spaces.data(), ' ', static_cast<size_t>(blanks));
      if (replaceSpan(current, static_cast<uint32_t>(length), 0, spaces.data(),
                      static_cast<uint32_t>(blanks)) == nullptr)
        return false;
      invalidate();
    }
    if (!joinNextLine()) return false;
  }
  invalidate();
  return true;
}

bool Editor::backspace() {
  if (charLeft()) {
    if (cursorIndex() < 0) return true;
    return deleteChar();
  }
  if (column != 0) return false;
  if (lineUp() && lineEnd()) return deleteChar();
  return false;
}

bool Editor::deleteCurrentLine() {
  if (current == nullptr) return false;
  invalidate();
  if (textLength(current) > 0) {
    // The line is kept for Ctrl-U, zero bytes and all, in an allocation of
    // its own size; without the memory for it the line stays.
    std::size_t size = lineLength(current) + 1u;
    char* kept = static_cast<char*>(std::malloc(size));
    if (kept == nullptr) return false;
    std::memcpy(kept, current->text, size);
    forgetDeletedLine();
    deletedLine = kept;
    deletedLength = static_cast<int32_t>(size - 1);
  }
  if (current->next != nullptr) {
    int deleted = deleteLine(current);
    clampColumn();
    return deleted;
  }
  return replaceText(current, "", 0) != nullptr;
}

bool Editor::undeleteLine() {
  if (current == nullptr || deletedLength == 0) return false;
  invalidate();
  bool wasTop = current == top;
  Line* line = insertLine(current->prev, current, deletedLine, static_cast<uint32_t>(deletedLength) + 1u);
  if (line == nullptr) return false;
  if (wasTop) top = line;
  current = line;
  placeCursor();
  // The restored line may hold fewer tabs than the one the cursor was on.
  clampColumn();
  return true;
}

bool Editor::copyBlockHere() {
  if (!hasBlock()) return false;
  LineBuffer copy;
  copy.charSet = charSet;
  BlockResult result = copyBlock(copy) ? placeLines(copy) : kBlockNoMemory;
  invalidate();
  return report(result);
}

bool Editor::moveBlockHere() {
  if (!hasBlock()) return false;
  int32_t at = lineNumberOf(current);
  bool within = at >= lineNumberOf(blockBegin) && at <= lineNumberOf(blockEnd);
  BlockResult result = within ? moveWithin() : moveApart();
  invalidate();
  return report(result);
}

// The cursor stands on a line of the block: the block's lines are all the
// move changes, so the whole move is tried on copies of them.
Editor::BlockResult Editor::moveWithin() {
  Scratch scratch;
  Line* begin = blockBegin;
  Line* end = blockEnd;
  LineBuffer copy;
  if (!copyBlock(copy) || !loadScratch(scratch, begin, end)) return kBlockNoMemory;
  BlockProgress progress(copy.lineCount());
  if (!scratch.moveBlockInPlace(copy)) return scratch.failure();
  Copies made;
  if (!insertCopies(end, scratch, made, lineEndOf(end))) return kBlockNoMemory;
  removeLines(begin, end);
  adopt(scratch, made, true);
  revealCursor();
  return kBlockDone;
}

// The cursor line lies outside the block: the block's lines lose the block
// and the cursor line takes it, each tried on copies, and the text takes
// both results or neither.
Editor::BlockResult Editor::moveApart() {
  LineBuffer copy;
  if (!copyBlock(copy)) return kBlockNoMemory;
  BlockProgress progress(copy.lineCount());
  Scratch removal;
  Scratch insertion;
  Line* begin = blockBegin;
  Line* end = blockEnd;
  Line* target = current;
  if (!loadScratch(removal, begin, end)) return kBlockNoMemory;
  removal.deleteBlock();
  if (removal.outOfMemory) return kBlockNoMemory;
  if (!loadScratch(insertion, target, target)) return kBlockNoMemory;
  if (!insertion.typeLines(copy)) return insertion.failure();
  Copies removed;
  Copies inserted;
  if (!insertCopies(end, removal, removed, lineEndOf(end))) return kBlockNoMemory;
  if (!insertCopies(target, insertion, inserted, lineEndOf(target))) {
    removeCopies(removed);
    return kBlockNoMemory;
  }
  removeLines(begin, end);
  removeLines(target, target);
  adopt(insertion, inserted, true);
  revealCursor();
  return kBlockDone;
}

// The cursor keeps its place in the text when the block stood before it on
// its own line: the removed characters are taken off its column.
bool Editor::moveBlockInPlace(LineBuffer& copy) {
  computeBlockIndexes();
  Line* line = current;
  int64_t shift = 0;
  if (line == blockEnd && column >= endColumn) {
    int32_t end = endIndex < 0 ? textLength(line) : endIndex;
    int32_t start = 0;
    if (blockBegin == blockEnd) start = beginIndex;
    shift = columnOfIndex(line, end) - columnOfIndex(line, start);
  }
  int64_t target = column - shift;
  deleteBlock();
  if (shift > 0) {
    column = target;
    revealColumn();
    placeCursor();
  }
  return typeLines(copy);
}

bool Editor::deleteBlock() {
  if (!hasBlock()) return false;
  invalidate();
  computeBlockIndexes();
  Line* begin = blockBegin;
  Line* end = blockEnd;
  int32_t b = beginIndex;
  int32_t e = endIndex;
  Line* line = begin;
  if (b == -1) {
    if (end == begin) {
      hideBlock();
      return false;
    }
    line = begin->next;
    if (beginColumn == 0) deleteLine(begin);
  }
  if (end == line) {
    int32_t length = textLength(end);
    if (e == -1) e = length;
    int32_t from = end == begin ? b : 0;
    hideBlock();
    syncCursor();
    auto removed = static_cast<uint32_t>(e > from ? e - from : 0);
    return replaceSpan(end, static_cast<uint32_t>(from), removed, "", 0) != nullptr;
  }
  if (line == begin && b > 0) {
    line = begin->next;
    static_cast<void>(
        replaceSpan(begin, static_cast<uint32_t>(b), static_cast<uint32_t>(textLength(begin) - b), "", 0));
  }
  while (line != nullptr && line != end) {
    Line* next = line->next;
    deleteLine(line);
    line = next;
  }
  if (line == end) {
    if (e > 0) {
      static_cast<void>(replaceSpan(end, 0, static_cast<uint32_t>(e), "", 0));
    } else if (e == -1 && endColumn != 0) {
      deleteLine(end);
    }
  }
  hideBlock();
  syncCursor();
  return true;
}

bool Editor::shiftBlock(int direction) {
  if (!hasBlock()) return false;
  invalidate();
  computeBlockIndexes();
  Line* begin = blockBegin;
  Line* end = blockEnd;
  // An indent is a tab or blanks; an unindent takes a tab, or up to one
  // indent's blanks.
  char units[kMaxTabWidth];
  int unit = indentStyle == IndentStyle::kTabs ? 1 : indentColumns();
  std::memset(units, indentStyle == IndentStyle::kTabs ? '\t' : ' ', static_cast<size_t>(unit));
  int spaces = indentColumns();
  for (Line* line = begin; line != nullptr;) {
    Line* next = line->next;
    bool isEnd = line == end;
    // The first line changes only when the block starts at its first
    // character, the last only when the block reaches into its text.
    bool skip = (line == begin && beginIndex != 0) || (isEnd && (endIndex == 0 || endColumn == 0));
    if (!skip) {
      int32_t length = textLength(line);
      if (direction == 0) {
        if (length + unit <= lineLimit)
          static_cast<void>(replaceSpan(line, 0, 0, units, static_cast<uint32_t>(unit)));
      } else if (length > 0 && line->text[0] == '\t') {
        static_cast<void>(replaceSpan(line, 0, 1, "", 0));
      } else {
        int blanks = 0;
        while (blanks < spaces && blanks < length && line->text[blanks] == ' ') ++blanks;
        if (blanks > 0) static_cast<void>(replaceSpan(line, 0, static_cast<uint32_t>(blanks), "", 0));
      }
    }
    if (isEnd) break;
    line = next;
  }
  return true;
}

// Both texts are tried on copies first, so a cut either completes or
// changes neither.
bool Editor::cutBlock() {
  Editor* target = clipboard();
  if (target == nullptr || !hasBlock()) return false;
  // Within the clipboard itself a cut is a move to its cursor.
  if (target == this) return moveBlockHere();
  BlockResult result = cutInto(*target);
  invalidate();
  return report(result);
}

Editor::BlockResult Editor::cutInto(Editor& target) {
  LineBuffer copy;
  if (!copyBlock(copy)) return kBlockNoMemory;
  BlockResult marked = markOutgoing(copy);
  if (marked != kBlockDone) return marked;
  CharSet from = copy.charSet;
  CharSet becomes;
  BlockResult taken = target.takeIncoming(copy, PcConversion::kExact, becomes);
  if (taken != kBlockDone) return taken;
  BlockProgress progress(copy.lineCount());
  Scratch removal;
  Scratch insertion;
  Line* begin = blockBegin;
  Line* end = blockEnd;
  int32_t at = lineNumberOf(current);
  bool cursorInside = at >= lineNumberOf(begin) && at <= lineNumberOf(end);
  if (!loadScratch(removal, begin, end)) return kBlockNoMemory;
  removal.deleteBlock();
  if (removal.outOfMemory) return kBlockNoMemory;
  Line* place = target.current;
  if (place != nullptr && !target.loadScratch(insertion, place, place)) return kBlockNoMemory;
  insertion.charSet = becomes;
  if (!insertion.typeLines(copy)) return insertion.failure();
  Copies removed;
  Copies inserted;
  LineEnd placeEnd = place != nullptr ? lineEndOf(place) : LineEnd::kNothing;
  if (!target.insertCopies(place, insertion, inserted, placeEnd)) return kBlockNoMemory;
  if (!insertCopies(end, removal, removed, lineEndOf(end))) {
    target.removeCopies(inserted);
    return kBlockNoMemory;
  }
  if (place != nullptr) target.removeLines(place, place);
  target.charSet = becomes;
  target.tookBlock(from);
  target.adopt(insertion, inserted, true);
  target.revealCursor();
  removeLines(begin, end);
  hideBlock();
  if (cursorInside) adopt(removal, removed, false);
  revealCursor();
  return kBlockDone;
}

bool Editor::extractBlock() {
  Editor* target = clipboard();
  if (target == nullptr || !hasBlock()) return false;
  LineBuffer copy;
  BlockResult result = copyBlock(copy) ? markOutgoing(copy) : kBlockNoMemory;
  if (result == kBlockDone) result = target->placeLines(copy);
  invalidate();
  return report(result);
}

bool Editor::pasteBlock() {
  Editor* source = clipboard();
  if (source == nullptr || !source->hasBlock()) return false;
  LineBuffer copy;
  BlockResult result = source->copyBlock(copy) ? source->markOutgoing(copy) : kBlockNoMemory;
  if (result == kBlockDone) result = placeLines(copy);
  invalidate();
  return report(result);
}

int64_t Editor::replacementBytes(const char* inSet, int64_t size, const char* subject, int32_t matchLength,
                                 WorkBuffer& expanded, const char*& bytes) {
  bytes = inSet;
  if (!(searchFlags & kSearchRegex)) return size;
  // The groups lie in the line: room for the match a few times over is
  // asked for first, and more while the expansion does not fit.
  int64_t room =
      2 * static_cast<int64_t>(matchLength > 0 ? matchLength : 0) + static_cast<int64_t>(kSearchTextSize);
  for (size = -1; size < 0; room *= 2) {
    if (room > static_cast<int64_t>(lineLimit) + 1) room = static_cast<int64_t>(lineLimit) + 1;
    if (!expanded.reserve(static_cast<size_t>(room))) {
      postOrDrop(evError, 0, kNotEnoughMemoryMessage);
      return -2;
    }
    size = regex.expand(inSet, subject, expanded.data(), static_cast<int>(room));
    if (size < 0 && room > static_cast<int64_t>(lineLimit)) break;
  }
  bytes = expanded.data();
  return size;
}

bool Editor::replaceMatch() {
  if (current == nullptr) return false;
  int32_t length = textLength(current);
  int32_t start = matchStart;
  int32_t end = matchEnd;
  // A regular expression's replacement takes the groups of its match; one
  // longer than a line is as refused as a line grown too long.
  char inSet[sizeof replacement];
  long converted = replacementInSet(inSet);
  if (converted < 0) {
    postOrDrop(evError, 0, kReplacementNotInPcSet);
    return false;
  }
  inSet[converted] = '\0';
  WorkBuffer expanded;
  const char* inserted = inSet;
  int64_t size = replacementBytes(inSet, converted, current->text, end - start, expanded, inserted);
  if (size == -2) return false;
  if (size < 0 || start < 0 || end < start || length < start || length < end ||
      passes(length, size - (end - start), lineLimit)) {
    postOrDrop(evError, 0, kLineTooLongMessage);
    return false;
  }
  replacedLength = static_cast<int32_t>(size);
  Line* replaced = replaceSpan(current, static_cast<uint32_t>(start), static_cast<uint32_t>(end - start),
                               inserted, static_cast<uint32_t>(size));
  if (replaced == nullptr) {
    postOrDrop(evError, 0, kNotEnoughMemoryMessage);
    return false;
  }
  // The line still holds the match, replaced: an upward search goes on
  // before it.
  matchLine = replaced;
  return draw();
}

// The replacement may contain the search text, or be shorter than the match:
// searching on from where the match ended would find text of the replacement
// itself or pass over what followed it. So the search goes on just after the
// replacement, or upwards just before it; where nothing more is found the
// cursor stands after the replacement.
bool Editor::findAfterReplacement() {
  int after = matchStart + replacedLength;
  if (searchFlags & kSearchUpwards) {
    if (findNext()) return true;
    if (current) goToIndex(after);
    clampColumn();
    return false;
  }
  if (current) goToIndex(after);
  if (findNext()) return true;
  clampColumn();
  return false;
}

namespace {

constexpr int kMatchesBetweenSteps = 64;

// The replacements a replace-all has made in one line and not yet written:
// the line keeps its text until they go in together, with one replaceSpan.
// Its bytes [spanStart, consumed) give way to the bytes held, so an offset
// at or after consumed in the line lies shift() further on in the line as it
// will be.
class LineEdits {
 public:
  long count() const { return made; }
  int64_t shift() const { return made == 0 ? 0 : spanStart + static_cast<int64_t>(length) - consumed; }
  // The match [start, end) of line, which begins at or after consumed, gives
  // way to size bytes; false, nothing changed, when memory is exhausted.
  bool add(const Line* line, int32_t start, int32_t end, const char* bytes, int64_t size) {
    last = {length, spanStart, consumed};
    if (made == 0) spanStart = consumed = start;
    if (!append(line->text + consumed, static_cast<size_t>(start - consumed)) ||
        !append(bytes, static_cast<size_t>(size))) {
      restore(last);
      return false;
    }
    consumed = end;
    ++made;
    return true;
  }
  // Takes the last add back; once after each add.
  void dropLast() {
    restore(last);
    --made;
  }
  // The line as it will be, terminated, into out with its length; false
  // when memory is exhausted.
  bool whole(const Line* line, WorkBuffer& out, int32_t& size) {
    auto tail = static_cast<size_t>(lineLength(line) - static_cast<uint32_t>(consumed));
    size_t total = static_cast<size_t>(spanStart) + length + tail;
    if (!out.reserve(total + 1)) return false;
    std::memcpy(out.data(), line->text, static_cast<size_t>(spanStart));
    if (length > 0) std::memcpy(out.data() + spanStart, held.data(), length);
    std::memcpy(out.data() + spanStart + length, line->text + consumed, tail);
    out.data()[total] = 0;
    size = static_cast<int32_t>(total);
    return true;
  }
  // Writes them into the line: the new line, or null (the line as it was)
  // when memory is exhausted. Nothing is held afterwards either way.
  Line* write(LineBuffer& text, Line* line) {
    Line* fresh =
        text.replaceSpan(line, static_cast<uint32_t>(spanStart), static_cast<uint32_t>(consumed - spanStart),
                         length > 0 ? held.data() : "", static_cast<uint32_t>(length));
    restore({0, 0, 0});
    made = 0;
    return fresh;
  }

 private:
  struct Mark {
    size_t length;
    int32_t spanStart;
    int32_t consumed;
  };
  bool append(const char* from, size_t count) {
    if (count == 0) return true;
    if (length + count > held.size()) {
      size_t room = held.size() < 64 ? 64 : held.size();
      while (room < length + count) room *= 2;
      if (!held.reserve(room) && !held.reserve(length + count)) return false;
    }
    std::memcpy(held.data() + length, from, count);
    length += count;
    return true;
  }
  void restore(const Mark& mark) {
    length = mark.length;
    spanStart = mark.spanStart;
    consumed = mark.consumed;
  }

  WorkBuffer held;
  size_t length = 0;
  int32_t spanStart = 0;
  int32_t consumed = 0;
  long made = 0;
  Mark last = {0, 0, 0};
};

}  // namespace

// One match after another as replaceMatch and findAfterReplacement take
// them, except that the view does not follow: the line in hand and its
// number are kept, each search goes on from the last match in the line,
// and a line's replacements go in with one copy of it, once the search has
// left it. What a search sees is the line as replacing one match at a time
// would have left it; a plain search after a replacement that ends before
// an ASCII byte (or anything in a PC text) sees only the unchanged rest, so
// it looks at the line itself and the line need not be put together. The
// last match is replaced through replaceMatch, from the view a search
// leaves, so the run ends where one match at a time would end it.
long Editor::replaceAll() {
  if (current == nullptr) return 0;
  if (searchFlags & kSearchUpwards) return replaceEachMatch();
  char inSet[sizeof replacement];
  long converted = replacementInSet(inSet);
  if (converted < 0) {
    postOrDrop(evError, 0, kReplacementNotInPcSet);
    return 0;
  }
  inSet[converted] = '\0';
  // The search text as the search that found the first match took it.
  char pattern[kSearchTextSize];
  if (charSet == CharSet::kPc) {
    long made = utf8ToPc(searchText, strnlen(searchText, sizeof pattern - 1), pattern, PcConversion::kTyped);
    if (made < 0) return 0;
    pattern[made] = 0;
  } else {
    std::memcpy(pattern, searchText, sizeof pattern);
  }
  const bool expression = (searchFlags & kSearchRegex) != 0;
  const bool utf8 = charSet == CharSet::kUtf8;
  const int caseSensitive = (searchFlags & kSearchCaseSensitive) != 0;
  const int wildcards = (searchFlags & kSearchWildcards) != 0;

  Line* line = current;
  int32_t number = lineNumberOf(line);
  const int32_t from = number;
  ProgressRun progress(static_cast<uint64_t>(lineCount() - from));
  LineEdits edits;
  WorkBuffer whole;  // the line as it will be, for a search that must see it so
  WorkBuffer expanded;
  long replaced = 0;
  int32_t steppedAt = -1;
  int sinceStep = 0;
  // The line's edits written; false (said) when memory ran out, the line
  // then as it was.
  auto write = [&]() {
    if (edits.count() == 0) return true;
    long made = edits.count();
    Line* fresh = edits.write(*this, line);
    if (fresh == nullptr) {
      postOrDrop(evError, 0, kNotEnoughMemoryMessage);
      return false;
    }
    replaced += made;
    line = fresh;
    return true;
  };
  // The match found, by offsets into the line's own text; the text its
  // groups refer to.
  int32_t start = matchStart;
  int32_t end = matchEnd;
  const char* subject = line->text;
  bool done = false;
  for (;;) {
    int64_t shift = edits.shift();
    int64_t length = static_cast<int64_t>(lineLength(line)) + shift;
    const char* bytes = inSet;
    int64_t size = replacementBytes(inSet, converted, subject, end - start, expanded, bytes);
    done = size >= 0 && !passes(length, size - (end - start), lineLimit);
    if (size == -1 || (size >= 0 && !done)) postOrDrop(evError, 0, kLineTooLongMessage);
    if (done && !edits.add(line, start, end, bytes, size)) {
      postOrDrop(evError, 0, kNotEnoughMemoryMessage);
      done = false;
    }
    // Where the search goes on, an offset into the line as it stands; -1
    // for the next line.
    int64_t at = -1;
    if (done) {
      replacedLength = static_cast<int32_t>(size);
      at = start + shift + size;
    } else {
      // A match left as it was: the search goes on from the cursor as the
      // search that found it left it.
      int64_t written = write() ? shift : 0;
      standAtMatch(line, static_cast<int32_t>(start + written), static_cast<int32_t>(end + written), false);
      at = cursorIndex();
      if (isLineFull() && at == lineLimit - 1 && matchEnd == lineLimit) at = -1;
    }

    if (expression) regex.prepare(pattern, caseSensitive != 0, utf8);
    bool found = false;
    int64_t shiftNow = edits.shift();
    int64_t lengthNow = static_cast<int64_t>(lineLength(line)) + shiftNow;
    if (at >= 0 && at < lengthNow) {
      const char* text = line->text;
      auto textLength = static_cast<int32_t>(lineLength(line));
      int64_t offset = -shiftNow;  // from the line as it stands to text
      bool direct = edits.count() == 0 ||
                    (!expression && (!utf8 || static_cast<uint8_t>(line->text[at - shiftNow]) < 0x80));
      if (!direct) {
        if (edits.whole(line, whole, textLength)) {
          text = whole.data();
          offset = 0;
          // After a replacement the cursor goes to the column where it ends
          // and the search on from the character there, which in a UTF-8
          // text lies past any character of no width that follows it.
          if (utf8 && static_cast<uint8_t>(text[at]) >= 0x80) {
            int32_t under =
                indexAtColumn(text, columnOfIndex(text, static_cast<int32_t>(at), textLength), textLength);
            at = under < 0 ? textLength : under > at ? under : at;
          }
        } else {
          postOrDrop(evError, 0, kNotEnoughMemoryMessage);
          text = nullptr;
        }
      }
      // A replacement that leaves a full line ending on the match's old end
      // leaves the cursor on its last character: the search goes on in the
      // next line, as it does from there.
      if (done && lengthNow >= lineLimit && at == lineLimit - 1 && end + shift == lineLimit) text = nullptr;
      int foundStart = 0;
      int foundEnd = 0;
      if (text != nullptr && at + offset < textLength) {
        auto fromIndex = static_cast<int32_t>(at + offset);
        found = expression ? regex.find(text, textLength, fromIndex, foundStart, foundEnd)
                           : findInLine(text, pattern, fromIndex, wildcards, caseSensitive, foundStart,
                                        foundEnd, textLength, utf8);
      }
      if (found) {
        start = static_cast<int32_t>(foundStart - offset - shiftNow);
        end = static_cast<int32_t>(foundEnd - offset - shiftNow);
        subject = text;
      }
    }
    if (!found && line->next != nullptr) {
      Line* foundLine = nullptr;
      int foundStart = 0;
      int foundEnd = 0;
      found = findInLines(line->next, 0, pattern, 0, caseSensitive, wildcards, foundLine, foundStart,
                          foundEnd) != 0;
      if (found) {
        for (Line* passed = line; passed != foundLine; passed = passed->next) ++number;
        write();
        line = foundLine;
        start = foundStart;
        end = foundEnd;
        subject = line->text;
      }
    }
    if (!found) break;
    // The progress reads the clock, which costs as much as a plain match:
    // it is asked on each new line, and now and then within a line.
    bool ask = number != steppedAt || ++sinceStep == kMatchesBetweenSteps;
    if (ask) {
      steppedAt = number;
      sinceStep = 0;
    }
    if (ask && !progress.step(static_cast<uint64_t>(number - from))) {
      // Esc: the match found stays as it is, the cursor on it.
      int64_t pending = edits.shift();
      int64_t written = write() ? pending : 0;
      standAtMatch(line, static_cast<int32_t>(start + written), static_cast<int32_t>(end + written), true);
      return replaced;
    }
  }
  if (done) {
    // The last match goes in through replaceMatch, from where the search
    // that found it left the view.
    edits.dropLast();
    int64_t pending = edits.shift();
    int64_t written = write() ? pending : 0;
    standAtMatch(line, static_cast<int32_t>(start + written), static_cast<int32_t>(end + written), true);
    // Its groups, which the searches since have overwritten.
    int foundStart = 0;
    int foundEnd = 0;
    if (expression)
      static_cast<void>(
          regex.find(line->text, static_cast<int>(lineLength(line)), matchStart, foundStart, foundEnd));
    if (replaceMatch()) {
      ++replaced;
      goToIndex(matchStart + replacedLength);
      clampColumn();
    }
  } else {
    standAtMatch(line, matchStart, matchEnd, true);
  }
  searchError = expression && regex.failed() ? regex.error() : nullptr;
  return replaced;
}

long Editor::replaceEachMatch() {
  long replaced = 0;
  bool upwards = (searchFlags & kSearchUpwards) != 0;
  int32_t from = lineNumberOf(current);
  ProgressRun progress(static_cast<uint64_t>(upwards ? from + 1 : lineCount() - from));
  for (;;) {
    bool done = replaceMatch();
    if (done) ++replaced;
    if (!(done ? findAfterReplacement() : findNext())) break;
    int32_t at = lineNumberOf(current);
    if (!progress.step(static_cast<uint64_t>(upwards ? from - at : at - from))) break;
  }
  return replaced;
}
