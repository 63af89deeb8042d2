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
  if (key == kPasteRefusedKey) {
    postEvent(evError, 0, kPasteTooBigMessage);
  } else if (key == kPasteKey) {
    pasted = readPaste();
    if (!pasted.empty()) postEvent(evPastedText, 0, &pasted);
  } else {
    postEvent(evKey, key, uintptr_t{keyFlags()});
  }
}
