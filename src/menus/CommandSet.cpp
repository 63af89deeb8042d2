/*
 * Keeps one bit per command; single-bit access checks the range first because bitset's test and
 * set throw for a position past the end.
 */
#include "menus/CommandSet.h"

bool isCommandEnabled(const CommandSet* set, int command) {
  if (!set || command < 0 || command >= kCommandCount) return false;
  return set->enabled.test(static_cast<std::size_t>(command));
}

void setCommandEnabled(CommandSet* set, int command, int enabled) {
  if (!set || command < 0 || command >= kCommandCount) return;
  set->enabled.set(static_cast<std::size_t>(command), enabled != 0);
}

void enableAllCommands(CommandSet* set) { set->enabled.set(); }
