#pragma once

class BlockView;

// The status line's message when a block is too big for the terminal's
// clipboard.
inline constexpr char kClipboardTooBig[] = "~Block too big for the system clipboard~";

// Puts the block of source on the terminal's own clipboard, where the
// terminal has one: the text as UTF-8, its lines joined by LF. False when the
// block is too big for it, and then nothing is sent; true otherwise (sent, or
// no clipboard to send it to, or no block).
bool copyToSystemClipboard(BlockView& source);
