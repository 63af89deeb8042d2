/*
 * Reads and changes single bits of a command set, after turning away a null set or a number out of
 * range.
 */
#include "menus/CommandSet.h"

#include <cstring>

namespace {

// Command 10 gives 0x80 >> 2 = 0x20, used with byte 10 / 8 = 1.
uint8_t maskOf(int command) { return static_cast<uint8_t>(0x80 >> (command % 8)); }

}  // namespace

int isCommandEnabled(const CommandSet* set, int command) {
  if (!set || command < 0 || command >= kCommandCount) return 0;
  return (set->bits[command / 8] & maskOf(command)) != 0;
}

void setCommandEnabled(CommandSet* set, int command, int enabled) {
  if (!set || command < 0 || command >= kCommandCount) return;
  if (enabled) {
    set->bits[command / 8] |= maskOf(command);
  } else {
    set->bits[command / 8] &= static_cast<uint8_t>(~maskOf(command));
  }
}

void enableAllCommands(CommandSet* set) { std::memset(set->bits, 0xFF, sizeof set->bits); }
