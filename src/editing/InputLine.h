#pragma once

#include <cstddef>
#include <cstdint>

#include "editing/Editor.h"

// The one-line text field of the dialogs. It starts with its whole text
// selected as the block: the first typed character replaces the proposed
// text, while any cursor movement keeps the text and drops the selection.
// Its text is UTF-8, whatever the set of the text it is for: the cursor,
// Del, Backspace and typeover step over whole characters, and a wide one
// takes two cells.
// Longest text of an input field, in characters as characterCount counts
// them, whatever their bytes; no character is ever cut to keep within it. A
// buffer of kInputLineSize bytes holds any field's text with its terminator.
constexpr int kInputLineLength = 254;
constexpr int kInputLineSize = 4 * kInputLineLength + 1;
// The bytes of text a field takes: all of it, or as many whole characters
// as kInputLineLength characters hold.
size_t fittedLength(const char* text);

class InputLine : public Editor {
 public:
  // The editor's own limit counts bytes: it is set where no field's text
  // reaches it, and the field keeps to its characters itself.
  InputLine() { lineLimit = kInputLineSize - 1; }
  ~InputLine() override = default;

  // A key handed on from the event being handled types the character its
  // param carries, as a key in a text does.
  void handleKey(uint16_t key) override;
  void setCursorPos(int x, int y) override;
  void resetView() override;
  bool typeChar(uint8_t c, int insert) override;
  bool typeUtf8(const char* bytes, int count, int insert) override;
  // Types the first line of a paste (UTF-8), character by character, as
  // far as the field takes whole characters.
  bool insertText(const char* text, size_t size) override;

  // Every move of the cursor drops the selection; moves that fail keep it.
  bool columnRight() override;
  bool columnLeft() override;
  // To the start of the whole character before the cursor (Backspace
  // comes here), however many bytes it has.
  bool charLeft() override;
  bool goToIndex(int32_t position) override;
  bool lineUp() override;
  bool lineDown() override;
  bool pageDown() override;
  bool pageUp() override;
  bool lineEnd() override;
  // The cursor goes no further than typing can fill with blanks, and a
  // field is full, by its characters.
  int64_t maxColumn() override;
  bool isLineFull() override;
  bool lineStart() override;
  bool textEnd() override;
  bool textStart() override;

  // Shows text as the field's only line in the given rectangle, selected,
  // with the cursor at its start.
  virtual void place(int left, int row, int right, int bottom, const char* text);
  // The current line's text; valid until the next edit.
  virtual const char* currentText();
  virtual void setText(const char* text);

 protected:
  // A field holds one line: of lines pasted or copied into it, only the
  // first is inserted, up to a zero byte in it.
  // A block that would make the field longer than it may be is refused.
  BlockResult trimIncoming(LineBuffer& source) override;
  // A field's limit is its own: a character it cannot take is dropped
  // without a word.
  void lineTooLong() override {}

 private:
  void selectAll();
  int heldCharacters();
  // Whether typing count bytes at the cursor (inserting, or over the
  // character there) keeps the field within its characters, with the
  // blanks that fill the line up to the cursor.
  bool roomFor(const char* bytes, int count, int insert);
  bool dropSelection(bool moved);
  // The cursor stands on the second cell of a wide character, where a
  // column move must not stop.
  bool insideCharacter();
  // Typing over a selection replaces it: the block goes, and the cursor
  // stands where it began.
  void removeSelection();
  // The text and the field's character set, which a clear forgets.
  void show(const char* text);
};
