#pragma once

#include <cstdint>

// A vertical list of labelled check boxes, one per row, editing a 16-bit set
// of option bits: box i stands for bit i. It is not an event handler and owns
// no screen area; a dialog places it inside its window, passes it keys while
// it has the focus, and reads bits when it is accepted. Bits without a box
// are kept unchanged.
//
// The cursor bar is only an attribute over the current box's row, so the
// marks stay visible under it. Toggling rewrites the mark in the group
// colour, which takes the bar off that one cell until the bar moves.
class CheckBoxGroup {
 public:
  CheckBoxGroup();

  virtual void moveUp();    // from the first box to the last
  virtual void moveDown();  // from the last box to the first
  virtual void drawMark(int i);
  virtual void drawMarks();
  virtual void draw();
  virtual void showCursor();
  virtual void hideCursor();
  virtual void toggle();
  virtual ~CheckBoxGroup() = default;
  // Space, Up and Down; other keys are ignored. The key is not consumed.
  virtual void handleKey(uint16_t key);
  virtual void setColour(uint8_t attribute);
  // Moves the boxes' places with the window they are drawn in; draws nothing.
  void shiftBy(int dx, int dy) {
    x = static_cast<int16_t>(x + dx);
    right = static_cast<int16_t>(right + dx);
    y = static_cast<int16_t>(y + dy);
    bottom = static_cast<int16_t>(bottom + dy);
  }
  // Nothing is redrawn.
  virtual void setBits(uint16_t newBits);
  virtual void focus();
  virtual void unfocus();
  // One box per label from (left, top) down, labels cut at column last.
  // Returns true.
  virtual bool place(int left, int top, int last, int boxes, const char* const* texts);

  int16_t x = 0;
  int16_t y = 0;
  int16_t right = 0;
  int16_t bottom = 0;
  uint16_t bits = 0;
  uint8_t colour;
  int16_t current = 0;
  int16_t count = 0;
  const char* const* labels = nullptr;
  // The bit of each box, or null when box i stands for bit i.
  const uint8_t* boxBits = nullptr;

 private:
  int bitOf(int box) const { return boxBits ? boxBits[box] : box; }
};

// The labels of the search option bits, in bit order.
constexpr int kSearchOptionCount = 6;
extern const char* const searchOptionLabels[kSearchOptionCount];
// The search dialog's boxes, which leave out Prompt on replace: their labels
// and bits.
constexpr int kFindOptionCount = 5;
extern const char* const findOptionLabels[kFindOptionCount];
extern const uint8_t findOptionBits[kFindOptionCount];
