#pragma once

#include <cstddef>

// Packed storage for the lines of a text being loaded. A loaded text of a
// million short lines would spend a quarter of its memory on the general
// allocator's headers and rounding; here each line takes its own bytes
// rounded up to 4, carved one after the other from blocks of 2 MiB (one huge
// page where the system offers them: a fraction of the page faults). Each
// line is still its own allocation and is freed on its own: a block counts
// its live lines and goes back to the system when the last one is freed.
// Space freed inside a block is not reused until the whole block is free,
// which suits loaded lines (most live until the text is cleared); lines made
// by editing come from the general allocator.
//
// linePoolAllocate returns null when memory is exhausted or the size is over
// kLinePoolLargest (those lines belong to the general allocator).
constexpr std::size_t kLinePoolLargest = 512;
// The alignment of every storage handed out: a line's, no more.
constexpr std::size_t kLinePoolAlignment = 4;
void* linePoolAllocate(std::size_t bytes);
// Whether storage came from linePoolAllocate (exact, in O(log blocks)).
bool linePoolOwns(const void* storage);
// Frees storage from linePoolAllocate.
void linePoolFree(void* storage);
