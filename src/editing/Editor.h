#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/CharSetConversion.h"
#include "text/Line.h"
#include "text/UndoHistory.h"
#include "view/BlockView.h"

class LineBuffer;
struct Line;
class WorkBuffer;

// A block view whose text can be edited: typing and typeover, line breaks and
// joins, deleting and restoring whole lines, and the block commands. Every
// edit of a line replaces it by its changed span (replaceSpan), which makes
// the new line with one copy of the text and tells the history the span
// alone, so an edit of a long line costs one copy of it and nothing else
// that grows with it. No line ever holds more than lineLimit characters (an
// edit that would make one says so and changes nothing), and no edit
// touches more than the cursor line and its neighbour (the block commands
// walk the block's lines once).
//
// Undo: an editor whose history is kept (keepHistory) records every change
// of its text through the buffer's operations, one group per command; Ctrl-Z
// takes the newest back, Ctrl-Y makes it again, each with the cursor, the
// scroll position and the block as they were.
class Editor : public BlockView, public UndoHistory::Owner {
 public:
  Editor();
  ~Editor() override;

  // Each key is one command for the history.
  void handleKey(uint16_t key) override;
  void movementKey(uint16_t key) override;
  void cursorOn() override;
  void blockPrefixKey(uint16_t key) override;

  // Inserts source at the cursor as if every character were typed (always
  // inserting) with a line break after each line that has a successor, and
  // marks what was inserted as the block. Lines of the other character set
  // are converted into the text's (source.charSet tells theirs). All or
  // nothing: returns true, or false with the text unchanged when a line would grow
  // past the limit, a PC text lacks a character or memory runs out (the
  // block commands say which).
  virtual bool insertLines(LineBuffer& source);
  // A pasted text (lines ended by LF, UTF-8) inserted at the cursor as
  // insertLines inserts lines. A PC text takes the PC bytes typing would
  // give and refuses the paste whole when the set lacks a character. Says
  // why when it changes nothing.
  virtual bool insertText(const char* text, size_t size);
  // The lines after `after` (at the start of the text when null) up to, not
  // including, `stop`, just read from a file of the set `set`, taken into
  // this text's set as a block is (a text without a set takes the file's).
  // False when they cannot be (said why; the lines are as they were read,
  // for the caller to take out again).
  bool takeReadLines(Line* after, Line* stop, CharSet set);
  virtual void toggleInsert();
  virtual void setReplaceText(const char* text);
  virtual bool joinNextLine();
  virtual bool splitLine(int32_t position);
  virtual bool deleteChar();
  virtual bool backspace();
  virtual bool insertChar(uint8_t c);
  virtual bool overwriteChar(uint8_t c);
  virtual bool typeChar(uint8_t c, int insert);
  // Types the UTF-8 form of a character (count bytes) at the cursor: inserts
  // it, or in typeover replaces the whole character under the cursor. False
  // with the line unchanged when it would grow past the limit or memory
  // runs out.
  virtual bool typeUtf8(const char* bytes, int count, int insert);
  virtual void breakLine();
  virtual bool deleteCurrentLine();
  virtual bool undeleteLine();
  virtual bool moveBlockHere();
  virtual bool copyBlockHere();
  virtual bool deleteBlock();
  virtual bool shiftBlock(int direction);
  // Blanks (spaces and tabs) at the end of every line taken off, and a line
  // end after the last line of a text whose last line holds text; each true
  // when it changed the text. Pieces of a long line keep their blanks: they
  // stand inside the line.
  bool trimTrailingBlanks();
  bool endWithLineEnd();
  virtual bool indentBlock() { return shiftBlock(0); }
  virtual bool unindentBlock() { return shiftBlock(1); }
  virtual bool cutBlock();
  virtual bool extractBlock();
  virtual bool pasteBlock();
  // The match replaced by the replacement text, which is UTF-8: a PC text
  // takes the PC characters it names, and refuses it with its message,
  // changing nothing, when the PC set lacks one.
  virtual bool replaceMatch();
  // After a replacement: searches on just after the replacement text (or,
  // upwards, before it); true when a match was found.
  bool findAfterReplacement();
  // The last match replaced and every match after it (before it, upwards),
  // without asking: what replaceMatch and findAfterReplacement would do one
  // match at a time, a refused replacement skipped with its message, and
  // the view left as they would leave it. A long run shows how far through
  // the text it is and stops at Esc, which leaves the cursor on the next
  // match, unreplaced. The number of matches replaced. Drawing is for the
  // caller to hold.
  virtual long replaceAll();
  // The replacement as this text takes it into out (room for its length):
  // its length, or -1 when a PC text cannot hold it.
  long replacementInSet(char* out);
  void forgetDeletedLine();

  // From now on the text's changes are recorded.
  void keepHistory();
  // A command that is no key (an event: a paste, a replacement, an include)
  // begins or ends; the changes between are one step of the history.
  void beginChange(UndoHistory::Kind kind = UndoHistory::kOther);
  void endChange();
  // True when a change was taken back or made again.
  virtual bool undoChange();
  virtual bool redoChange();
  // After an undo or redo moved the text to another state.
  virtual void historyMoved() {}
  // The note a window keeps of whether its text changed since it was last
  // written (0 from an editor that keeps none). A change taken back for want
  // of memory puts the note back as it was before the change.
  virtual int modifiedMark() const { return 0; }
  virtual void restoreModifiedMark(int) {}
  UndoView viewState() override;
  // Puts the cursor, the block and, where it still shows the cursor, the
  // first shown line where the view says.
  void restoreView(const UndoView& view);

  UndoHistory undoHistory;

  int16_t insertMode = 1;  // 1 insert, 0 typeover
  // On, Enter starts the new line with the blanks (tabs and spaces as they
  // are) that the line it split begins with, as far as they stand before the
  // split; one change with the Enter. Off in every new editor.
  bool autoIndent = false;
  // How Tab and the block's indent go, as the text's settings say. With
  // kAsEver Tab types a tab character and Ctrl-B I and U shift by one blank
  // (indentSize blanks where that is given); kTabs shifts by a tab; kSpaces
  // makes Tab type blanks to the next indent stop and shifts by indentSize
  // blanks (the tab width where that is not given). Unindenting takes one
  // tab, or as many leading blanks as one indent has.
  enum class IndentStyle : uint8_t { kAsEver, kTabs, kSpaces };
  IndentStyle indentStyle = IndentStyle::kAsEver;
  int32_t indentSize = 0;
  // The Unicode character of the key being handled (0 for none, or for a
  // key that did not come from the keyboard). A UTF-8 text, or one without a
  // set yet, types a non-ASCII one as UTF-8 and becomes a UTF-8 text; a PC
  // text types the key's PC byte.
  uint32_t keyCodePoint = 0;
  // The last non-empty line removed by Ctrl-K, owned; an empty string when
  // there is none.
  char* deletedLine;
  int32_t deletedLength = 0;               // its length (it may hold zero bytes)
  char replacement[kSearchTextSize] = {};  // used by replaceMatch, in UTF-8
  int32_t replacedLength = 0;              // bytes the last replaceMatch put in

 protected:
  // How a block command ended.
  enum BlockResult { kBlockDone, kBlockTooLong, kBlockNoMemory, kBlockNotInPcSet };

  // The typing that insertLines stands for, done on the text itself (a
  // scratch): it stops at the first line refused, leaving that line's part
  // undefined. typeRun types one line's text so, all at once.
  bool typeLines(LineBuffer& source);
  bool typeRun(const char* text, int32_t length);
  // An edit would make a line longer than lineLimit: says so. A dialog's
  // field, whose limit is its own, drops the character without a word.
  virtual void lineTooLong();
  // Delete, then insert the copy of the block: moveBlockHere on the text
  // itself.
  bool moveBlockInPlace(LineBuffer& copy);
  // Called with the lines a paste, a copy or insertLines is about to place,
  // which it may cut down or refuse; an editor takes them all.
  virtual BlockResult trimIncoming(LineBuffer&) { return kBlockDone; }
  // A PC text refuses a block with a character its set lacks; one that
  // takes any set becomes a UTF-8 text instead (its own text converted) and
  // takes the block.
  virtual bool takesAnySet() const { return false; }
  // The lines just placed as the block came from a text of the set from.
  virtual void tookBlock(CharSet) {}
  // A copy of the block made to be placed elsewhere: its set is this
  // text's. A failure refuses the command (the copy is thrown away).
  virtual BlockResult markOutgoing(LineBuffer& copy) {
    copy.charSet = charSet;
    return kBlockDone;
  }
  // Converts the lines from `from` up to, not including, `stop` of text
  // from the set `set` into the other one, or says why it cannot; the lines
  // before the one it stopped at are converted then.
  BlockResult convertLines(LineBuffer& text, Line* from, Line* stop, CharSet set, PcConversion rule);
  // Whether every line of the UTF-8 text converts into the PC set exactly.
  static bool fitsPcSet(const LineBuffer& text);

 private:
  class Scratch;
  struct Copies {
    Line* first = nullptr;
    int32_t count = 0;
    int modifiedBefore = 0;  // the modified mark before the first copy went in
  };

  bool padAndAppend(uint8_t c);
  bool putAtCursor(const char* bytes, int32_t count, int32_t replaced);
  void indentLine(int indent);
  // The columns of one indent level, and Tab's blanks up to the next stop.
  int32_t indentColumns() const;
  bool typeIndentBlanks();
  // The line replaced by the text of length bytes (terminated): a zero byte
  // among them makes a line that carries its length.
  Line* replaceText(Line* line, const char* text, int32_t length);
  BlockResult placeLines(LineBuffer& source, PcConversion rule = PcConversion::kExact);
  // Brings source, whose lines are in source.charSet, into this text's set:
  // converted where the sets differ, unchanged where they agree or the lines
  // are all ASCII. becomes is the set this text has once they are in it.
  BlockResult takeIncoming(LineBuffer& source, PcConversion rule, CharSet& becomes);
  // This PC text converted whole into a UTF-8 one, or left as it was.
  BlockResult becomeUtf8();
  BlockResult moveApart();
  BlockResult moveWithin();
  BlockResult cutInto(Editor& target);
  bool loadScratch(Scratch& scratch, Line* from, Line* to);
  bool insertCopies(Line* after, LineBuffer& source, Copies& made, LineEnd lastEnd);
  void removeCopies(Copies& made);
  void removeLines(Line* from, Line* to);
  void adopt(Editor& scratch, const Copies& made, bool marks);
  void revealCursor();
  bool stepHistory(bool forward);
  bool report(BlockResult result);
  // The bytes that take the place of a match of matchLength bytes: inSet
  // (the replacement in this text's set, size bytes and a terminator), or
  // for an expression its expansion with the groups of the last match, in
  // subject, made in expanded. Their count with bytes set; -1 when the
  // expansion is longer than a line may be, -2 (said) when memory ran out.
  int64_t replacementBytes(const char* inSet, int64_t size, const char* subject, int32_t matchLength,
                           WorkBuffer& expanded, const char*& bytes);
  // replaceAll one match at a time, for an upward run.
  long replaceEachMatch();
};

// The program's one clipboard, which cut, extract and paste reach directly.
// The clipboard window registers itself at start-up; null means no clipboard,
// and those three commands then do nothing.
Editor* clipboard();
void setClipboard(Editor* editor);

// Messages of replaceMatch; the memory message also of the block commands.
inline constexpr char kLineTooLongMessage[] = "Line too long for this replacement";
// Typing, a join or padding that would make a line longer than a line holds.
inline constexpr char kLineTooLongShort[] = "Line too long";
// A replacement text, typed in UTF-8, that a PC text cannot hold.
inline constexpr char kReplacementNotInPcSet[] = "Replacement not in the PC set";
inline constexpr char kNotEnoughMemoryMessage[] = "Not enough Memory!";
// A block command that would make a line longer than a line holds.
inline constexpr char kBlockTooLongMessage[] = "Line too long for this block";
// Text for a PC text holding a character the PC set lacks.
inline constexpr char kNotInPcSetMessage[] = "Character not in the PC set";
// A change that could not be recorded: it was made, but nothing before it
// can be undone now.
inline constexpr char kUndoLostMessage[] = "Not enough Memory to undo this change";
