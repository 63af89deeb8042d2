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
  if (flushFirst) console->flush();
  for (;;) {
    uint16_t key = readKey();
    if (key != kNoKey) return key;
    console->idleWait(kModalWaitMilliseconds);
  }
}
