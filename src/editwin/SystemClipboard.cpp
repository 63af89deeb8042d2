#include "editwin/SystemClipboard.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/ClipboardSequence.h"
#include "platform/CodePage437.h"
#include "platform/Console.h"
#include "platform/Unicode.h"
#include "text/Line.h"
#include "text/LineBuffer.h"
#include "view/BlockView.h"

namespace {

bool fits(size_t textBytes) { return clipboardSequenceLength(textBytes) <= kClipboardSequenceLimit; }

// A UTF-8 text's line goes out as its bytes; a stray byte in it, which no
// terminal could read, as the PC glyph it is shown as.
void appendUtf8Line(const char* text, size_t length, std::string& out) {
  char glyph[3];
  for (size_t i = 0; i < length;) {
    uint32_t codePoint;
    int size = static_cast<uint8_t>(text[i]) < 0x80 ? 1 : decodeUtf8(text + i, length - i, codePoint);
    if (size > 0) {
      out.append(text + i, static_cast<size_t>(size));
      i += static_cast<size_t>(size);
    } else {
      out.append(glyph, static_cast<size_t>(cp437ToUtf8(static_cast<uint8_t>(text[i]), glyph)));
      ++i;
    }
  }
}

}  // namespace

bool copyToSystemClipboard(BlockView& source) {
  Console* console = activeConsole();
  if (console == nullptr || !console->hasClipboard() || !source.hasBlock()) return true;
  // A block may be a whole big text: it is refused before it is copied when
  // the lines strictly inside it are too many bytes already (each of their
  // bytes and line ends is at least one byte of UTF-8). What passes is copied
  // and measured exactly.
  size_t inside = 0;
  for (Line* line = source.blockBegin->next; line != nullptr && line != source.blockEnd; line = line->next) {
    inside += lineLength(line) + 1;
    if (!fits(inside)) return false;
  }
  LineBuffer copy;
  if (!source.copyBlock(copy)) return true;
  copy.charSet = source.charSet;
  // The terminal's copy is a convenience beside the program's own clipboard,
  // which already holds the block: when memory runs out for it, it is left
  // out and nothing else changes.
  try {
    std::string text;
    for (Line* line = copy.first; line != nullptr; line = line->next) {
      if (copy.charSet == CharSet::kUtf8) {
        appendUtf8Line(line->text, lineLength(line), text);
      } else {
        appendTextAsUtf8(line->text, lineLength(line), text);
      }
      if (line->next != nullptr) text += '\n';
      if (!fits(text.size())) return false;
    }
    console->setClipboard(text);
  } catch (const std::bad_alloc&) {
  }
  return true;
}
