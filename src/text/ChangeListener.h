#pragma once

#include <cstdint>

#include "text/Line.h"

class LineBuffer;

// Told of every change of a text's lines as its buffer makes it, before the
// undo history records it (LineBuffer::listener): the changes themselves, in order, so
// that a listener can make the text again from where it started. The undo
// history cannot serve for this: it holds the old bytes, and it is cleared
// when memory runs out.
//
// Ends of lines that a command sets directly (setLineEnd) are not told; a
// listener that needs them looks at the lines it was told of, and their
// neighbours, before it is told the next change. Undo and redo are told as
// steps of their own, not as the line changes they make.
class ChangeListener {
 public:
  // After line was made and linked.
  virtual void lineInserted(LineBuffer& text, Line* line) = 0;
  // After fresh was made from old and linked in its place (old is unlinked
  // and still readable; it is freed next): the bytes [offset, offset +
  // removed) of the old text gave way to the bytes [offset, offset +
  // inserted) of the new one.
  virtual void lineReplaced(LineBuffer& text, const Line* old, Line* fresh, uint32_t offset, uint32_t removed,
                            uint32_t inserted) = 0;
  // Before line is unlinked and freed.
  virtual void lineDeleting(LineBuffer& text, Line* line) = 0;
  // After every line was freed.
  virtual void textCleared(LineBuffer& text) = 0;
  // After the history took back (redo false) or made again its newest step;
  // complete is false when it stopped half way for want of memory.
  virtual void historyStepped(LineBuffer& text, bool redo, bool complete) = 0;

 protected:
  ~ChangeListener() = default;
};
