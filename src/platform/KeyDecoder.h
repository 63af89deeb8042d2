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
  // Resolves what is still pending once its time is up (a lone ESC becomes
  // Esc after the timeout).
  void expire(uint64_t nowMs);
  // Milliseconds until expire has something to resolve, or -1 if nothing waits.
  int millisecondsUntilExpiry(uint64_t nowMs) const;

  // Set when the terminal has confirmed the kitty keyboard protocol (the
  // console turns it on); then Esc arrives unambiguously and needs no timeout.
  void setEscapeNeedsTimeout(bool needed) { escapeNeedsTimeout = needed; }

  bool hasKey() const { return !keys.empty(); }
  uint16_t popKey();  // kNoKey when none
  bool hasMouse() const { return !mouseStates.empty(); }
  MouseState popMouse();  // the next state change of the mouse
  // Whether the terminal answered a kitty keyboard protocol query.
  bool kittyReported() const { return kittySeen; }

  static constexpr int kEscapeTimeoutMs = 25;

 private:
  // Implementation state; see KeyDecoder.cpp.
  std::string pending;
  uint64_t pendingSince = 0;
  bool escapeNeedsTimeout = true;
  bool pasting = false;
  bool kittySeen = false;
  uint8_t erase;
  uint16_t heldButtons = 0;
  std::deque<uint16_t> keys;
  std::deque<MouseState> mouseStates;
};
