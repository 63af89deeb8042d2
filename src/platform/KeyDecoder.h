#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/Console.h"

// Turns the bytes a terminal sends into BIOS key words and mouse driver
// states. Pure: no terminal, no clock of its own; the caller passes the time
// of each read so that a lone ESC can be told from the start of a sequence or
// an Alt prefix. Incomplete sequences are kept across reads; unknown ones are
// dropped whole.
//
// A BIOS word has no Shift form of the arrows and the other movement keys, so
// Shift travels beside the word: keyFlags() of the key just popped holds
// kKeyShift (platform/KeyWords.h), the console hands it on, and the keyboard
// poller puts it in the param of the key's evKey event. No word changes for
// it: a terminal that sends no Shift form gives the plain key, as before.
class KeyDecoder {
 public:
  // eraseCharacter is the byte the tty names as its erase character; it
  // decodes as Backspace.
  explicit KeyDecoder(uint8_t eraseCharacter = 0x7F);

  // Bytes from one read, at time nowMs (milliseconds, any monotonic origin).
  void feed(const uint8_t* bytes, size_t count, uint64_t nowMs);
  void feed(const std::string& bytes, uint64_t nowMs) {
    feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nowMs);
  }
  // Resolves what is still pending once its time is up: a lone ESC becomes
  // Esc after kEscapeTimeoutMs, a partial sequence or character is dropped
  // after a longer wait, and a paste whose end marker never came ends a
  // second after its last byte. feed does this first by itself.
  void expire(uint64_t nowMs);
  // Milliseconds until expire has something to resolve (0 when it has now),
  // or -1 if nothing waits.
  int millisecondsUntilExpiry(uint64_t nowMs) const;

  // Set when the terminal has confirmed the kitty keyboard protocol (the
  // console turns it on); then Esc arrives unambiguously and needs no timeout.
  void setEscapeNeedsTimeout(bool needed) { escapeNeedsTimeout = needed; }

  bool hasKey() const { return !keys.empty(); }
  // kNoKey when none. A bracketed paste comes as kPasteKey, its text then
  // taken with popPaste, or as kPasteRefusedKey when it held more than
  // kMaxPasteBytes (or more than memory allowed): nothing of it is kept.
  uint16_t popKey();
  // The text of the oldest paste not yet taken: each line end (CR LF, LF or
  // a lone CR) as LF, tabs kept, other characters as UTF-8 (a malformed form
  // left out), other control bytes dropped. Empty when none is waiting.
  std::string popPaste();
  // Takes the first key word equal to key out of the buffer; whether there
  // was one.
  bool takeKey(uint16_t key);
  // The Unicode character of the key popKey returned last (0 for none; for a
  // printable ASCII key the character itself).
  uint32_t poppedCodePoint() const { return popped; }
  // The flags of the key popKey returned last: kKeyShift for a movement key
  // (Left, Right, Up, Down, Home, End, PgUp, PgDn, with or without Ctrl)
  // pressed with Shift, in any of the forms terminals send (xterm's and
  // tmux's CSI 1;2 D and CSI 5;2 ~, rxvt's CSI d, CSI 7$ and CSI 5$, kitty's
  // CSI 1;2 D); 0 otherwise.
  uint32_t keyFlags() const { return lastFlags; }
  bool hasMouse() const { return !mouseStates.empty(); }
  // The next state change of the mouse; the current state when none is queued.
  MouseState popMouse();
  // Whether the terminal answered a kitty keyboard protocol query.
  bool kittyReported() const { return kittySeen; }

  // The console has asked the terminal for count cursor-position reports at
  // nowMs. Until as many came, or kCursorReportTimeoutMs passed, CSI row ;
  // column R is a report, never a key (from row 1 it would read as F3).
  void expectCursorReports(int count, uint64_t nowMs);
  int cursorReportsExpected() const { return reportsExpected; }
  // The oldest report not yet taken, its row and column from 1; false when
  // there is none.
  bool popCursorReport(int& row, int& column);
  static constexpr int kCursorReportTimeoutMs = 1000;

  static constexpr int kEscapeTimeoutMs = 25;
  static constexpr size_t kMaxPasteBytes = size_t{16} << 20;

 private:
  // Decodes what pending holds. With atEnd no more bytes are coming for the
  // token at its end, so a lone ESC is Esc and a partial sequence is dropped.
  void decode(bool atEnd);
  // Decodes the token at pos; returns the bytes it used, or 0 when the token
  // is incomplete and more bytes must be awaited (never 0 with atEnd).
  size_t decodeOne(size_t pos, bool atEnd);
  size_t decodeEscape(size_t pos, bool atEnd);
  size_t decodeCsi(size_t escPos, size_t i, int modifiers, bool atEnd);
  size_t decodeSs3(size_t escPos, size_t i, int modifiers, bool atEnd);
  size_t decodeString(size_t escPos, size_t i, bool atEnd);
  size_t skipString(size_t pos, bool atEnd);
  size_t decodeUtf8(size_t pos, bool atEnd);
  size_t decodePasted(size_t pos, bool atEnd);
  void interpretCsi(uint8_t marker, size_t paramsStart, size_t paramsEnd, bool intermediates, uint8_t final,
                    int modifiers);
  void mouseReport(long code, long column, long row, bool released);
  // How long the token in pending may wait for the rest of its bytes.
  int pendingLimitMs() const;
  void push(uint16_t key, uint32_t flags = 0, uint32_t codePoint = 0) {
    if (key == 0 && codePoint == 0) return;
    if (pasting) {
      // A paste keeps its characters as UTF-8: the text it goes into takes
      // them in its own set.
      if (codePoint >= 0x80) {
        appendPastedCharacter(codePoint);
      } else if (key != 0) {
        appendPasted(static_cast<char>(key & 0xFF));
      }
    } else {
      keys.push_back({key, flags, codePoint});
    }
  }
  void appendPasted(char c);
  void appendPastedCharacter(uint32_t codePoint);
  // Ends the paste in progress and queues it (or its refusal).
  void finishPaste();
  // A key without a character, with Shift kept as a flag where the word
  // cannot carry it.
  void pushSpecial(int key, int bits);

  // Bytes of an incomplete token, kept until the rest arrives or its time is
  // up; they arrived first at pendingSince.
  std::string pending;
  uint64_t pendingSince = 0;
  uint64_t lastFeedMs = 0;
  bool escapeNeedsTimeout = true;
  // Between the start and end markers of a bracketed paste.
  bool pasting = false;
  // The last pasted byte was CR, so an LF right after it is the same line end.
  bool pasteAfterCR = false;
  // The text of the paste in progress, and whether it has already grown
  // past what is kept (then it is refused whole at its end).
  std::string pasteText;
  bool pasteRefused = false;
  std::deque<std::string> pastes;
  // An overlong sequence was dropped; its remaining parameter bytes and its
  // final byte are still to be skipped.
  bool skippingSequence = false;
  // A control string too long to keep was dropped; the rest of it, up to
  // its BEL or ESC \, is still to be skipped.
  bool skippingString = false;
  bool kittySeen = false;
  uint8_t erase;
  // Buttons held according to the reports so far.
  uint16_t heldButtons = 0;
  // The last queued state came from motion and may be replaced by newer motion.
  bool lastPushWasMotion = false;
  // The state the last popMouse returned: the current one once the queue is empty.
  MouseState current;
  // Beside each key its flags and its Unicode character (0 when it has none
  // of its own).
  struct Stroke {
    uint16_t word;
    uint32_t flags;
    uint32_t codePoint;
  };
  std::deque<Stroke> keys;
  uint32_t lastFlags = 0;
  uint32_t popped = 0;
  std::deque<MouseState> mouseStates;
  int reportsExpected = 0;
  uint64_t reportsSince = 0;
  struct CursorReport {
    int row;
    int column;
  };
  std::deque<CursorReport> reports;
};
