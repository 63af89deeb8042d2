#pragma once

// The line limit, here below the text layer so that the line search and
// its work buffers know it too.

// Longest text a line holds, in bytes, without its terminator. The buffer
// does not enforce it; the loader splits longer input lines and the editing
// commands refuse to grow a line past it. It fits a line's 16-bit size.
constexpr int kMaxLineLength = 32000;

// A buffer that holds any line's text with its terminator and one byte more
// (a line being grown by a character), for the edits that change a line on
// the stack and replace it whole.
constexpr int kLineWorkSize = kMaxLineLength + 2;
using LineWorkBuffer = char[kLineWorkSize];
