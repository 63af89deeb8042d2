#pragma once

#include <cstdint>

// The enabled commands: 240 bits, one per command number. Command n is the
// bit 0x80 >> (n % 8) of byte n / 8, so command 0 is the top bit of the
// first byte. A set bit means enabled; a disabled command's items are drawn
// greyed and can be neither picked nor reached by their shortcut.
constexpr int kCommandSetBytes = 30;
constexpr int kCommandCount = kCommandSetBytes * 8;

struct CommandSet {
  uint8_t bits[kCommandSetBytes];
};

// Numbers outside 0 to 239 are never enabled.
int isCommandEnabled(const CommandSet* set, int command);
void setCommandEnabled(CommandSet* set, int command, int enabled);
// Every command enabled: what the application does before it builds the menus.
void enableAllCommands(CommandSet* set);
