#pragma once

#include <cstddef>
#include <string>

// The terminal's own clipboard is set with one escape string, OSC 52:
// ESC ] 52 ; c ; the text in base64, then ST. Pure, so it is tested on its own.

// The longest sequence sent, in bytes. A terminal gathers an escape string in
// a buffer of a bounded size, some far smaller than others, and cuts or drops
// a longer one without a word: the clipboard would then hold nothing or part
// of the text, and the user could not tell. 100000 bytes is within what the
// common terminals take; a sequence that long still goes out with one flush
// and holds up the screen only for a moment on a slow line.
constexpr size_t kClipboardSequenceLimit = 100000;

// Bytes of the sequence that carries a text of textBytes bytes.
size_t clipboardSequenceLength(size_t textBytes);

// Appends the sequence that puts text (UTF-8) on the clipboard.
void appendClipboardSequence(const std::string& text, std::string& out);
