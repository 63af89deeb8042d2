#include "core/KeyboardPoller.h"

#include "core/EventQueue.h"
#include "core/Keyboard.h"
#include "platform/Console.h"

KeyboardPoller::KeyboardPoller() { activate(); }

KeyboardPoller::~KeyboardPoller() = default;

void KeyboardPoller::handleEvent() {
  if (currentEvent.code != evNothing) return;
  uint16_t key = readKey();
  if (key == kNoKey) return;
  // The param: the key's flags and its Unicode character beside them.
  Console* console = activeConsole();
  uint32_t character = console ? console->keyCodePoint() : 0;
  postEvent(evKey, key, uintptr_t{keyFlags() | character});
}
