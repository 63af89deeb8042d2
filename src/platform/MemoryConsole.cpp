/*
 * Keeps a console's input in queues in memory and answers the read calls from them, oldest first.
 * The push methods fill the queues, and readKey, takePaste and mouseState empty them. When nothing
 * is left, readKey and idleWait call whenIdle, which can push more input. The output side reads
 * back the cell bytes and the plane over them.
 */
#include "platform/MemoryConsole.h"

#include "platform/Clusters.h"
#include "platform/CodePage437.h"
#include "platform/KeyWords.h"
#include "platform/Unicode.h"

MemoryConsole::MemoryConsole(bool colour, int columns, int rows) {
  resizeTerminal(columns, rows);
  resizeScreen(columns, rows);
  mode = colour ? kColourTextMode : kMonochromeTextMode;
  if (!colour) {
    cursorStart = 11;
    cursorEnd = 12;
  }
}

uint16_t MemoryConsole::readKey() {
  // Cleared before the queue is looked at, so a read that finds no key leaves no Shift flag from
  // the one before.
  lastFlags = 0;
  if (keys.empty()) {
    if (whenIdle) whenIdle();
    if (keys.empty()) return kNoKey;
  }
  Stroke stroke = keys.front();
  keys.pop_front();
  lastFlags = stroke.flags;
  lastCodePoint = stroke.codePoint;
  const auto character = static_cast<uint8_t>(stroke.word & 0xFF);
  // pushKey stores no code point, so a printable word supplies its low byte: 0x1E61 gives 0x61,
  // while kEnter (0x1C0D) stays at 0.
  if (lastCodePoint == 0 && character >= 0x20 && character < 0x7F) lastCodePoint = character;
  return stroke.word;
}

bool MemoryConsole::takeEscape() {
  if (whenPolled) whenPolled();
  // An Esc is found even behind other keys, which stay queued in their order.
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (it->word == kEsc) {
      keys.erase(it);
      return true;
    }
  }
  return false;
}

void MemoryConsole::pushPaste(const std::string& text) {
  // Key and text sit in separate queues and pair up only by order, so each kPasteKey read needs
  // one takePaste.
  pushKey(kPasteKey);
  pastes.push_back(text);
}

std::string MemoryConsole::takePaste() {
  if (pastes.empty()) return {};
  std::string text = std::move(pastes.front());
  pastes.pop_front();
  return text;
}

bool MemoryConsole::mouseReset() {
  if (!hasMouse) return false;
  mouse = MouseState{};
  mouseQueue.clear();
  return true;
}

MouseState MemoryConsole::mouseState() {
  if (!mouseQueue.empty()) {
    mouse = mouseQueue.front();
    mouseQueue.pop_front();
  }
  MouseState state = mouse;
  // A wheel turn is reported once; later calls with an empty queue repeat position and buttons
  // only.
  mouse.wheel = 0;
  return state;
}

void MemoryConsole::mouseSetPosition(int x, int y) {
  mouse.x = static_cast<uint16_t>(x);
  mouse.y = static_cast<uint16_t>(y);
}

void MemoryConsole::idleWait(int) {
  ++idleWaits;
  if (keys.empty() && mouseQueue.empty() && whenIdle) whenIdle();
}

void MemoryConsole::toUserScreen() {
  onUserScreen = true;
  ++userScreenShows;
}

void MemoryConsole::toAppScreen() { onUserScreen = false; }

int MemoryConsole::runCommand(const char* command) {
  commandsRun.emplace_back(command ? command : "");
  // Runs after the command is recorded and before the status is read, so the hook can see the one
  // and set the other.
  if (duringCommand) duringCommand();
  return commandStatus;
}

void MemoryConsole::pushText(const std::string& text) {
  for (unsigned char c : text) pushKey(printableKey(c));
}

std::string MemoryConsole::rowShown(int row) const {
  std::string out;
  for (int column = 0; column < screenWidth(); ++column) out += cellShown(column, row);
  return out;
}

std::string MemoryConsole::cellShown(int column, int row) const {
  size_t cell = static_cast<size_t>(row) * screenWidth() + column;
  uint32_t entry = plane[cell];
  if (entry == kWideTail) return {};
  if (isClusterReference(entry)) {
    size_t count = 0;
    const char* bytes = clusterBytes(entry, count);
    if (bytes) return std::string(bytes, count);
    entry = 0;  // the renderer shows the PC byte of a cluster the table lost
  }
  char bytes[4];
  int length = entry != 0 ? encodeUtf8(entry & kPlaneCodePoint, bytes) : cp437ToUtf8(cells[cell * 2], bytes);
  return std::string(bytes, static_cast<size_t>(length));
}

void MemoryConsole::pushUnicodeText(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    uint32_t codePoint = 0;
    int length = decodeUtf8(text.data() + at, text.size() - at, codePoint);
    // At least one byte is used up each time, or malformed text would loop forever.
    if (length <= 0) length = 1;
    at += static_cast<size_t>(length);
    if (codePoint < 0x80) {
      pushKey(printableKey(static_cast<uint8_t>(codePoint)));
      continue;
    }
    int pc = unicodeToCp437(codePoint);
    keys.push_back({static_cast<uint16_t>(pc > 0 ? pc : 0), 0, codePoint});
  }
}

void MemoryConsole::pushMouse(uint16_t buttons, int column, int row) {
  mouseQueue.push_back(
      MouseState{buttons, static_cast<uint16_t>(column * 8), static_cast<uint16_t>(row * 8)});
}

void MemoryConsole::pushWheel(int notches, int column, int row) {
  // Buttons carry over from the newest queued state, so a wheel turn during a drag doesn't read as
  // a release.
  uint16_t held = mouseQueue.empty() ? mouse.buttons : mouseQueue.back().buttons;
  mouseQueue.push_back(MouseState{held, static_cast<uint16_t>(column * 8), static_cast<uint16_t>(row * 8),
                                  static_cast<int16_t>(notches)});
}

std::string MemoryConsole::rowText(int row) const {
  std::string text;
  for (int column = 0; column < screenWidth(); ++column) text += static_cast<char>(characterAt(column, row));
  return text;
}

uint8_t MemoryConsole::characterAt(int column, int row) const {
  // Two bytes a cell, character first: at 80 columns, column 3 of row 2 is byte 326, its attribute
  // 327.
  return cells[(row * screenWidth() + column) * 2];
}

uint8_t MemoryConsole::attributeAt(int column, int row) const {
  return cells[(row * screenWidth() + column) * 2 + 1];
}
