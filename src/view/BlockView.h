#pragma once

#include <cstdint>

#include "view/TextView.h"

// Values of drawState while a draw is in progress.
constexpr uint16_t kBeforeBlock = 0;
constexpr uint16_t kInBlock = 1;
constexpr uint16_t kBeforeBeginColumn = 2;  // on the begin line, left of beginColumn
constexpr uint16_t kBeforeEndColumn = 3;    // on the end line, left of endColumn
constexpr uint16_t kAfterBlock = 4;

// The movement keys that extend the block when pressed with Shift.
bool isBlockMovementKey(uint16_t key);

// A text view with one marked block: from (blockBegin, beginColumn) inclusive
// to (blockEnd, endColumn) exclusive, in display columns; either column may
// lie beyond its line's text. The block exists (hasBlock) only when both
// lines are set, the end line is not before the begin line, and on one line
// beginColumn < endColumn; ends marked in the wrong order show nothing.
//
// blockBegin and blockEnd are always lines of this buffer or null:
// replaceSpan moves them to the new line, deleteLine to a neighbour, and
// clear (so also load) drops both.
class BlockView : public TextView {
 public:
  BlockView();
  ~BlockView() override;

  Line* replaceSpan(Line* line, uint32_t offset, uint32_t removed, const char* bytes,
                    uint32_t inserted) override;
  int deleteLine(Line* line) override;
  void clear() override;
  bool applyColour() override;
  void charAttribute(uint8_t character) override;
  void lineDrawn() override;
  void movementKey(uint16_t key) override;
  void handleKey(uint16_t key) override;

  // Appends the block's text to the destination, one line for every line the
  // block touches; false when the block starts beyond the text of a one-line
  // block or an append fails (what was appended stays). The caller checks
  // hasBlock first.
  virtual bool copyBlock(LineBuffer& destination);
  virtual bool hasBlock();
  virtual void setBlockColour(uint8_t attribute);
  virtual void beginBlockPrefix();
  virtual void endBlockPrefix();
  virtual void blockPrefixKey(uint16_t key);
  virtual bool markBegin();
  virtual bool markEnd();
  virtual void setBegin(Line* line, int64_t displayColumn);
  virtual void setEnd(Line* line, int64_t displayColumn);
  virtual void blockAttrOn();
  virtual void blockAttrOff();
  virtual void hideBlock();
  virtual bool inBlockPrefix();
  virtual void computeBlockIndexes();
  // A movement key pressed with Shift: moves as the key does and marks the
  // block from where the movement started to where it ends. Started at one
  // end of the block, the movement keeps the other end and moves this one,
  // so a run of such keys grows and shrinks one block; started elsewhere it
  // begins a new block there. Other keys are handleKey's.
  virtual void extendBlock(uint16_t key);

  Line* blockBegin = nullptr;
  Line* blockEnd = nullptr;
  int32_t beginIndex = -1;  // set by computeBlockIndexes; -1 beyond the text
  int32_t endIndex = -1;
  int64_t beginColumn = 0;
  int64_t endColumn = 0;
  uint8_t blockColour = 0x70;
  uint16_t drawState = kBeforeBlock;  // lives for one draw
  int64_t shownBegin = 0;             // the columns the draw colours from
  int64_t shownEnd = 0;               // and up to
  uint16_t blockVisible = 0;          // whether this draw shows a block
};
