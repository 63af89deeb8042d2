#pragma once

#include <cstddef>
#include <cstdint>

// Text that moves between a UTF-8 text and a PC text, a line at a time.
//
// Between texts (a block, the clipboard, an include) the conversion is exact
// both ways: ASCII, its control bytes included (a tab stays a tab), is the
// same in both sets, and each PC byte 0x80-0xFF is the one character its
// glyph shows. So a PC text's block moved into a UTF-8 text and back comes
// out as the bytes it was. A character that has no such byte is not in the
// PC set, also when a control byte's glyph looks like it (a smiley, the
// section sign) or a letter looks like a PC glyph (Greek beta beside the
// sharp s): it would come back as another character.
//
// A paste from the terminal is typing, and takes what a key would: also the
// PC byte whose glyph is the character among the control bytes and the
// look-alikes.
//
// A stray byte of a UTF-8 text (one that fits no UTF-8 form) is shown as its
// PC glyph, and is that PC character: in a PC text it is the same byte.

// Whether every byte is ASCII: the check that lets most lines pass unchanged.
bool isAsciiText(const char* text, size_t length);

enum class PcConversion : uint8_t { kExact, kTyped };

// The PC form of a UTF-8 text into out (room for length bytes: it never
// grows): its length, or -1 when a character has no PC byte; lacking, when
// given, is then that character.
long utf8ToPc(const char* text, size_t length, char* out, PcConversion rule, uint32_t* lacking = nullptr);

// Whether utf8ToPc of the text would succeed, without writing it.
bool utf8FitsPc(const char* text, size_t length, PcConversion rule);

// The bytes of the UTF-8 form of a PC text.
size_t pcUtf8Length(const char* text, size_t length);

// The UTF-8 form of a PC text into out, which has room for capacity bytes:
// its length, or -1 when it needs more (each PC byte 0x80-0xFF takes 2 or 3).
long pcToUtf8(const char* text, size_t length, char* out, size_t capacity);
