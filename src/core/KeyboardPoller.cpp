/*
 * Polls the keyboard when no event is current and queues at most one event for what it read: a
 * key, a pasted text or a paste error.
 */
#include "core/KeyboardPoller.h"

#include "core/EventQueue.h"
#include "core/Keyboard.h"
#include "platform/Console.h"

KeyboardPoller::KeyboardPoller() { activate(); }

KeyboardPoller::~KeyboardPoller() = default;

void KeyboardPoller::handleEvent() {
  if (dispatch.currentEvent.code != evNothing) return;
  uint16_t key = readKey();
  if (key == kNoKey) return;
  if (key == kPasteRefusedKey) {
    postOrDrop(evError, 0, kPasteTooBigMessage);
  } else if (key == kPasteKey) {
    pasted = readPaste();
    // An empty paste posts nothing; otherwise the event points at the member itself.
    if (!pasted.empty()) postOrDrop(evPastedText, 0, &pasted);
  } else {
    // The param: the key's flags and its Unicode character beside them.
    Console* console = activeConsole();
    uint32_t character = console ? console->keyCodePoint() : 0;
    postOrDrop(evKey, key, uintptr_t{keyFlags() | character});
  }
}
