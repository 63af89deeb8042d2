/*
 * Forwards keyboard reads to the active console and gives an empty answer, such as kNoKey, when
 * there is none.
 */
#include "core/Keyboard.h"

#include "platform/Console.h"

uint16_t readKey() {
  Console* console = activeConsole();
  return console ? console->readKey() : kNoKey;
}

std::string readPaste() {
  Console* console = activeConsole();
  return console ? console->takePaste() : std::string();
}

uint32_t keyFlags() {
  Console* console = activeConsole();
  return console ? console->keyFlags() : 0;
}
