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
  Console* console = activeConsole();
  postEvent(evKey, key, uintptr_t{console ? console->keyCodePoint() : 0});
}
