#include "editwin/SystemClipboard.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/ClipboardSequence.h"
#include "platform/CodePage437.h"
#include "platform/Console.h"
#include "text/BlockView.h"
#include "text/Line.h"
#include "text/LineBuffer.h"

namespace {

bool fits(size_t textBytes) { return clipboardSequenceLength(textBytes) <= kClipboardSequenceLimit; }

}  // namespace

int copyToSystemClipboard(BlockView& source) {
  Console* console = activeConsole();
  if (console == nullptr || !console->hasClipboard() || !source.hasBlock()) return 1;
  // A block may be a whole big text: it is refused before it is copied when
  // the lines strictly inside it are too many bytes already (each of their
  // bytes and line ends is at least one byte of UTF-8). What passes is copied
  // and measured exactly.
  size_t inside = 0;
  for (Line* line = source.blockBegin->next; line != nullptr && line != source.blockEnd; line = line->next) {
    inside += lineLength(line) + (continuesInNext(line) ? 0 : 1);
    if (!fits(inside)) return 0;
  }
  LineBuffer copy;
  if (!source.copyBlock(copy)) return 1;
  // The terminal's copy is a convenience beside the program's own clipboard,
  // which already holds the block: when memory runs out for it, it is left
  // out and nothing else changes.
  try {
    std::string text;
    for (Line* line = copy.first; line != nullptr; line = line->next) {
      // The pieces of a long line go out joined, as the line they are.
      appendTextAsUtf8(line->text, lineLength(line), text);
      if (line->next != nullptr && !continuesInNext(line)) text += '\n';
      if (!fits(text.size())) return 0;
    }
    console->setClipboard(text);
  } catch (const std::bad_alloc&) {
  }
  return 1;
}
