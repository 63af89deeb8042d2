#include "windows/KeyWait.h"

#include "core/Keyboard.h"
#include "platform/Console.h"

namespace {

// The wait ends early when input arrives, so a long one costs no latency.
constexpr int kModalWaitMilliseconds = 100;

}  // namespace

uint16_t waitForKey(bool flushFirst) {
  Console* console = activeConsole();
  if (!console) return kNoKey;
  for (;;) {
    // Shown on every try, not only the first: a size change while waiting
    // clears the terminal, and only a flush sends the screen again (a flush
    // with nothing changed writes nothing).
    if (flushFirst) console->flush();
    uint16_t key = readKey();
    // A paste answers no question: its text is dropped.
    if (key == kPasteKey) readPaste();
    if (key != kNoKey && key != kPasteKey && key != kPasteRefusedKey) return key;
    console->idleWait(kModalWaitMilliseconds);
  }
}
