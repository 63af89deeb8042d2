#pragma once

#include <bitset>

// The enabled commands: one bit per command number, 0 to 239. A set bit
// means enabled; a disabled command's items are drawn greyed and can be
// neither picked nor reached by their shortcut.
constexpr int kCommandCount = 240;

struct CommandSet {
  std::bitset<kCommandCount> enabled;
};

// Numbers outside 0 to 239 are never enabled.
bool isCommandEnabled(const CommandSet* set, int command);
void setCommandEnabled(CommandSet* set, int command, int enabled);
// Every command enabled: what the application does before it builds the menus.
void enableAllCommands(CommandSet* set);
