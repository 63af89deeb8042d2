/*
 * Keeps a marked block over a text view as two ends, each a line pointer with a display column,
 * and lets it be marked, extended by keys, copied and highlighted. Edits pass through replaceSpan
 * and deleteLine, which move the ends off a line that goes away. The ends can be set singly and in
 * either order, so hasBlock tells whether they enclose anything. For drawing, applyColour sets the
 * starting state and charAttribute moves it on as characters go by. In movementKey, kCtrlB starts
 * a prefix that makes handleKey take the next key as a block command.
 */
#include "view/BlockView.h"

#include <cstring>

#include "platform/KeyWords.h"
#include "screen/Screen.h"

BlockView::BlockView() = default;

BlockView::~BlockView() = default;

// ---- keeping the ends on lines of this buffer ------------------------------

Line* BlockView::replaceSpan(Line* line, uint32_t offset, uint32_t removed, const char* bytes,
                             uint32_t inserted) {
  // Noted before the base call, because an edit makes a new Line and the old pointer can't be
  // relied on afterwards. On null the ends stay where they were; the columns are kept either way.
  bool wasBegin = line && line == blockBegin;
  bool wasEnd = line && line == blockEnd;
  Line* replacement = TextView::replaceSpan(line, offset, removed, bytes, inserted);
  if (replacement) {
    if (wasBegin) blockBegin = replacement;
    if (wasEnd) blockEnd = replacement;
  }
  return replacement;
}

int BlockView::deleteLine(Line* line) {
  if (line) {
    if (line == blockBegin && line == blockEnd) blockBegin = blockEnd = nullptr;
    if (line == blockBegin) {
      if (line->next) {
        blockBegin = line->next;
        beginColumn = 0;
      } else {
        blockBegin = blockEnd = nullptr;
      }
    }
    if (line == blockEnd) {
      if (line->prev) {
        blockEnd = line->prev;
        endColumn = endColumnOfText(line->prev) + 1;
      } else {
        blockBegin = blockEnd = nullptr;
      }
    }
  }
  return TextView::deleteLine(line);
}

void BlockView::clear() {
  blockBegin = blockEnd = nullptr;
  TextView::clear();
}

// ---- the block --------------------------------------------------------------

bool BlockView::hasBlock() {
  if (!blockBegin || !blockEnd) return false;
  // On one line the end column is exclusive, so equal columns make no block.
  if (blockBegin == blockEnd) return beginColumn < endColumn;
  return distance(blockBegin, blockEnd) >= 0;
}

void BlockView::setBlockColour(uint8_t attribute) { blockColour = attribute; }

void BlockView::setBegin(Line* line, int64_t displayColumn) {
  blockBegin = line;
  beginColumn = displayColumn;
}

void BlockView::setEnd(Line* line, int64_t displayColumn) {
  blockEnd = line;
  endColumn = displayColumn;
}

bool BlockView::markBegin() {
  setBegin(current, column);
  if (blockEnd) invalidate();
  return blockBegin != nullptr;
}

bool BlockView::markEnd() {
  setEnd(current, column);
  if (blockBegin) invalidate();
  return blockEnd != nullptr;
}

void BlockView::hideBlock() {
  // Asked before the ends are cleared, since afterwards hasBlock would be false and the old
  // highlight would stay on screen.
  if (hasBlock()) invalidate();
  blockBegin = blockEnd = nullptr;
}

void BlockView::computeBlockIndexes() {
  beginIndex = blockBegin ? indexAtColumn(blockBegin, beginColumn) : -1;
  endIndex = blockEnd ? indexAtColumn(blockEnd, endColumn) : -1;
}

// Appends the block to the destination line by line. On false, lines appended before the failure
// remain there.
bool BlockView::copyBlock(LineBuffer& destination) {
  if (!blockBegin || !blockEnd) return false;
  computeBlockIndexes();
  // Texts go by their lengths, so a zero byte is copied like any other.
  auto take = [&destination](const char* text, std::size_t length) {
    return destination.appendLine(text, static_cast<uint32_t>(length + 1));
  };
  if (blockBegin == blockEnd) {
    if (beginIndex < 0) return false;
    size_t length = lineLength(blockBegin);
    size_t to = endIndex < 0 ? length : static_cast<size_t>(endIndex);
    // Keeps the unsigned difference from wrapping: a begin index of 5 with an end index of 3 gives
    // an empty line.
    size_t count = to > static_cast<size_t>(beginIndex) ? to - beginIndex : 0;
    return take(blockBegin->text + beginIndex, count) != nullptr;
  }
  // A begin without an index in its line still contributes an empty first line, so the line break
  // after it is copied.
  Line* head =
      beginIndex < 0 ? take("", 0) : take(blockBegin->text + beginIndex, lineLength(blockBegin) - beginIndex);
  if (head == nullptr) return false;
  for (Line* line = blockBegin->next; line && line != blockEnd; line = line->next) {
    if (take(line->text, lineLength(line)) == nullptr) return false;
  }
  size_t length = endIndex >= 0 ? static_cast<size_t>(endIndex) : lineLength(blockEnd);
  if (take(blockEnd->text, length) == nullptr) return false;
  return true;
}

// ---- highlighting -------------------------------------------------------

void BlockView::blockAttrOn() {
  drawState = kInBlock;
  setTextAttr(blockColour);
}

void BlockView::blockAttrOff() {
  drawState = kAfterBlock;
  setTextAttr(colour);
}

bool BlockView::applyColour() {
  TextView::applyColour();
  drawState = kBeforeBlock;
  blockVisible = static_cast<uint16_t>(hasBlock());
  if (!blockVisible || !top) return true;
  // An end on the second cell of a wide character stands for its start, as
  // computeBlockIndexes takes it.
  shownBegin = characterStart(blockBegin, beginColumn);
  shownEnd = characterStart(blockEnd, endColumn);
  int32_t topNumber = lineNumberOf(top);
  // The begin line is left out because there the column decides: with leftColumn 10, a begin at
  // column 4 is already scrolled past and the colour starts on, while one at 12 is left to
  // charAttribute.
  bool topInside = topNumber > lineNumberOf(blockBegin) && topNumber <= lineNumberOf(blockEnd);
  if (topInside || (top == blockBegin && shownBegin <= leftColumn)) blockAttrOn();
  return true;
}

// For columns 3 to 6 of one line, columns 0 to 2 wait, 3 switches the colour on, 4 and 5 keep it
// and 6 switches it off. A change of line while waiting for a column means that column lay beyond
// the drawn text, so the switch happens at the next line's first character.
void BlockView::charAttribute(uint8_t) {
  if (!blockVisible || drawState == kAfterBlock) return;
  if (drawState == kBeforeBlock || drawState == kBeforeBeginColumn) {
    if (drawLine == blockBegin) {
      if (drawColumn < shownBegin) {
        drawState = kBeforeBeginColumn;
      } else {
        blockAttrOn();
      }
    } else if (drawState == kBeforeBeginColumn) {
      blockAttrOn();
    }
  }
  // Not an else: a character that has just switched the block on may also be at or past its end.
  if (drawState == kInBlock || drawState == kBeforeEndColumn) {
    if (drawLine == blockEnd) {
      if (drawColumn < shownEnd) {
        drawState = kBeforeEndColumn;
      } else {
        blockAttrOff();
      }
    } else if (drawState == kBeforeEndColumn) {
      blockAttrOff();
    }
  }
}

// A block that begins and ends on the row's line, beyond what the row
// showed, is over.
void BlockView::lineDrawn() {
  // Otherwise charAttribute would switch the colour on at the next line, and the end line, already
  // passed, would not switch it off.
  if (drawState == kBeforeBeginColumn && drawLine == blockEnd) drawState = kAfterBlock;
}

// ---- keys -------------------------------------------------------------------

void BlockView::beginBlockPrefix() { prefixState = kBlockPrefix; }

void BlockView::endBlockPrefix() { prefixState = kNoPrefix; }

bool BlockView::inBlockPrefix() { return prefixState == kBlockPrefix; }

void BlockView::blockPrefixKey(uint16_t key) {
  uint8_t character = static_cast<uint8_t>(key & 0xFF);
  if (character == 'B' || character == 'b' || key == kCtrlB) {
    markBegin();
  } else if (character == 'E' || character == 'e' || key == kCtrlE) {
    markEnd();
  } else if (character == 'H' || character == 'h' || key == kCtrlH) {
    hideBlock();
  }
}

void BlockView::movementKey(uint16_t key) {
  if (prefixState == kNoPrefix && key == kCtrlB) beginBlockPrefix();
  TextView::movementKey(key);
}

bool isBlockMovementKey(uint16_t key) {
  switch (key) {
    case kLeft:
    case kRight:
    case kUp:
    case kDown:
    case kHome:
    case kEnd:
    case kPgUp:
    case kPgDn:
    case kCtrlLeft:
    case kCtrlRight:
    case kCtrlHome:
    case kCtrlEnd:
      return true;
    default:
      return false;
  }
}

// The end away from the cursor stays fixed as the anchor; a cursor on neither end starts a new
// block from its position.
void BlockView::extendBlock(uint16_t key) {
  if (prefixState != kNoPrefix || !isBlockMovementKey(key) || current == nullptr) {
    handleKey(key);
    return;
  }
  Line* anchor = current;
  int64_t anchorColumn = column;
  if (blockBegin != nullptr && blockEnd != nullptr) {
    if (current == blockEnd && column == endColumn) {
      anchor = blockBegin;
      anchorColumn = beginColumn;
    } else if (current == blockBegin && column == beginColumn) {
      anchor = blockEnd;
      anchorColumn = endColumn;
    }
  }
  movementKey(key);
  int32_t anchorNumber = lineNumberOf(anchor);
  // The ends swap when the cursor crosses the anchor: with columns 2 to 5 marked and the cursor at
  // 5, moving to column 0 leaves 0 to 2.
  bool anchorFirst = anchorNumber < lineNumber || (anchorNumber == lineNumber && anchorColumn <= column);
  if (anchorFirst) {
    setBegin(anchor, anchorColumn);
    setEnd(current, column);
  } else {
    setBegin(current, column);
    setEnd(anchor, anchorColumn);
  }
  invalidate();
  update();
}

void BlockView::handleKey(uint16_t key) {
  if (prefixState == kBlockPrefix) {
    blockPrefixKey(key);
    // The prefix lasts for one key, even one that blockPrefixKey doesn't know.
    endBlockPrefix();
    if (needsRedraw) {
      needsRedraw = 0;
      redraw();
    }
    return;
  }
  TextView::handleKey(key);
}
