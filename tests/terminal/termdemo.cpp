// A small program for the real-terminal test: it takes the terminal over,
// draws a known screen (a double-line frame with a title, coloured cells,
// the desktop's shade pattern and a row of PC symbols), and shows every key
// word it reads and every mouse state change, and the width probes answered
// with the cells each kind of emoji sequence takes. Typing q twice in a row
// ends it; it then prints one line on the normal screen.
//
// With --other-widths it starts from widths other than tmux's for every
// kind, as if another terminal had answered before, so that tmux shows its
// answers by changing them all.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Keyboard.h"
#include "platform/Console.h"
#include "platform/KeyWords.h"
#include "platform/TerminalConsole.h"
#include "platform/Unicode.h"
#include "screen/Screen.h"

namespace {

constexpr int kKeyRow = 8;
constexpr int kMouseRow = 9;
constexpr int kProbeRow = 10;
// The log holds kLogRows * kWordsPerLogRow = 104 key words. Each takes five columns (four hex
// digits and a blank), so a row of 13 runs from column 4 to column 67, inside the cleared columns
// 4 to 75.
constexpr int kLogFirstRow = 14;
constexpr int kLogRows = 8;
constexpr int kWordsPerLogRow = 13;

void drawFrame(int x1, int y1, int x2, int y2) {
  putCharAt(x1, y1, 0xC9);
  putCharAt(x2, y1, 0xBB);
  putCharAt(x1, y2, 0xC8);
  putCharAt(x2, y2, 0xBC);
  for (int x = x1 + 1; x < x2; ++x) {
    putCharAt(x, y1, 0xCD);
    putCharAt(x, y2, 0xCD);
  }
  for (int y = y1 + 1; y < y2; ++y) {
    putCharAt(x1, y, 0xBA);
    putCharAt(x2, y, 0xBA);
  }
}

// Paints from back to front: the shaded desktop, the two bars, then the box. Keep that order, or
// the shade would cover the box.
void drawScreen() {
  clearRect(0, 0, rightColumn(), bottomRow(), 0, 7);
  setTextAttr(attr(palette.lightGray, palette.blue));
  for (int row = desktopTop(); row <= desktopBottom(); ++row)
    for (int column = 0; column < screenWidth(); ++column) putCharAt(column, row, 0xB1);
  setTextAttr(0x70);
  writeString(0, menuRow(), rightColumn(),
              " TERMDEMO  q q ends                                                             ");
  writeString(0, statusRow(), rightColumn(),
              " keys and mouse are shown as the program reads them                             ");
  setTextAttr(attr(palette.blue, palette.white));
  clearRect(10, 3, 69, 11, 0, attr(palette.blue, palette.white));
  drawFrame(10, 3, 69, 11);
  writeString(35, 3, 69, " Terminal ");
  setTextAttr(attr(palette.red, palette.white));
  writeString(12, 5, 20, " RED ");
  setTextAttr(attr(palette.green, palette.black));
  writeString(18, 5, 26, " GREEN ");
  setTextAttr(attr(palette.blue, palette.yellow));
  writeString(26, 5, 40, "YELLOW");
  // Ends in 0 because the array is handed on as a C string.
  static const char symbols[] = {'\x01', '\x02', '\x03', '\x04', '\x05', '\x06', '\x0E', '\x7F', '\xB0',
                                 '\xB1', '\xB2', '\xDB', '\xE0', '\xE1', '\xF8', '\xFB', 0};
  setTextAttr(attr(palette.blue, palette.lightGray));
  writeString(34, 5, 68, symbols);
  setTextAttr(attr(palette.blue, palette.white));
  // The placeholders are as wide as the padded texts main writes over them (11 and 15 characters),
  // so nothing of them stays behind.
  writeString(12, kKeyRow, 68, "KEY -- ----");
  writeString(12, kMouseRow, 68, "MOUSE - --- ---");
  setTextAttr(7);
  clearRect(4, kLogFirstRow, 75, kLogFirstRow + kLogRows - 1, 0, 7);
  setCursor(12, 7);
}

// The probes answered and the cells of each kind's sequence as the text is
// laid out now.
std::string probeLine(const TerminalConsole& console) {
  static const char* const names[kSequenceKinds] = {"ZWJ", "FLAG", "VS16", "TONE"};
  std::string line = "PROBES " + std::to_string(console.probeAnswers());
  for (int kind = 0; kind < kSequenceKinds; ++kind) {
    const char* sequence = probeSequence(static_cast<SequenceKind>(kind));
    line += std::string(" ") + names[kind] + " " + std::to_string(textWidth(sequence, std::strlen(sequence)));
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--other-widths") == 0) {
    setProbedCells(SequenceKind::kZwj, 6);
    setProbedCells(SequenceKind::kFlag, 1);
    setProbedCells(SequenceKind::kPresentation, 2);
    setProbedCells(SequenceKind::kModifier, 2);
  }
  std::string why;
  auto console = TerminalConsole::open(why);
  if (!console) {
    std::fprintf(stderr, "termdemo: %s\n", why.c_str());
    return 2;
  }
  std::printf("termdemo: started\n");
  std::fflush(stdout);
  setActiveConsole(console.get());
  Screen screen;
  console->takeOver();
  int mouse = console->mouseReset();
  drawScreen();

  int count = 0;
  uint16_t previous = kNoKey;
  MouseState lastMouse;
  std::string probes;
  char text[80];
  for (;;) {
    if (probeLine(*console) != probes) {
      probes = probeLine(*console);
      setTextAttr(attr(palette.blue, palette.white));
      writeString(12, kProbeRow, 68, probes.c_str());
    }
    console->flush();
    uint16_t key = readKey();
    if (key != kNoKey) {
      ++count;
      std::snprintf(text, sizeof text, "KEY %02d %04X", count % 100, key);
      setTextAttr(attr(palette.blue, palette.white));
      writeString(12, kKeyRow, 68, text);
      int slot = (count - 1) % (kLogRows * kWordsPerLogRow);
      std::snprintf(text, sizeof text, "%04X", key);
      setTextAttr(7);
      writeString(4 + slot % kWordsPerLogRow * 5, kLogFirstRow + slot / kWordsPerLogRow, 75, text);
      if (key == printableKey('q') && previous == key) break;
      previous = key;
      continue;
    }
    if (mouse) {
      MouseState state = console->mouseState();
      if (state.buttons != lastMouse.buttons || state.x != lastMouse.x || state.y != lastMouse.y) {
        lastMouse = state;
        std::snprintf(text, sizeof text, "MOUSE %d %3d %3d", state.buttons, state.x, state.y);
        setTextAttr(attr(palette.blue, palette.white));
        writeString(12, kMouseRow, 68, text);
        continue;
      }
    }
    console->idleWait(kIdleWaitMilliseconds);
  }
  console->giveBack();
  setActiveConsole(nullptr);
  std::printf("termdemo: %d keys\n", count);
  return 0;
}
