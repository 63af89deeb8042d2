#pragma once

#include <cstdint>
#include <string>

// The BIOS keyboard service: one key word (scan code in the high byte,
// character in the low byte) taken out of the keyboard buffer, or 0xFFFF
// (kNoKey) when no key is waiting or there is no console. Never waits.
uint16_t readKey();

// The text of the paste whose kPasteKey readKey returned last (its lines
// ended by LF); empty when there is none or no console.
std::string readPaste();
// The flags of the key readKey returned last (kKeyShift), 0 without a console.
uint32_t keyFlags();
