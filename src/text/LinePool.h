#pragma once

#include <cstddef>
#include <cstdint>

// Packed storage for the lines of a text being loaded. A loaded text of a
// million short lines would spend a quarter of its memory on the general
// allocator's headers and rounding; here each line takes its own bytes
// rounded up to 4, carved one after the other from blocks of 2 MiB (one huge
// page where the system offers them and has the memory at hand: a fraction
// of the page faults). Each line is still its own allocation and is freed
// on its own: a block counts its live lines and goes back to the system
// when the last one is freed.
// Space freed inside a block is not reused until the whole block is free,
// which suits loaded lines (most live until the text is cleared); lines made
// by editing come from the general allocator.
//
// linePoolAllocate returns null when memory is exhausted or the size is over
// kLinePoolLargest (those lines belong to the general allocator).
constexpr std::size_t kLinePoolLargest = 512;
// The alignment of every storage handed out: a line's, no more.
constexpr std::size_t kLinePoolAlignment = 4;
// The pool's blocks are this size and aligned to it, so storage from the
// pool lies in the block its address rounded down begins. A block stays
// mapped whole while any of its storage lives: the bytes between two live
// lines of one block can be read (other lines, their headers, padding, or
// what freed lines left).
constexpr std::size_t kLinePoolBlockSize = std::size_t{1} << 21;
[[nodiscard]] void* linePoolAllocate(std::size_t bytes);
// Whether storage came from linePoolAllocate (exact, in O(log blocks)).
bool linePoolOwns(const void* storage);
// Frees storage from linePoolAllocate.
void linePoolFree(void* storage);

// Faulting in a fresh block costs more than filling it: the system clears
// its pages first, and where idle memory has been handed back to a host it
// has to get it back too. While a file is read, helper threads map and
// fault in the next blocks ahead of linePoolAllocate, a few at most and
// never more than the bytes of lines still expected need, so that nothing
// is faulted in that will not be used. linePoolStartFilling starts them
// (false when none could be started; the pool then works alone, as it
// always can); linePoolExpect tells how much of the input has been read and
// how much is left, from which the bytes of lines still to come are
// estimated; linePoolStopFilling stops and joins them and unmaps blocks made
// but not taken. All three on the main thread only; the helpers block every
// signal and touch no pool state but their own blocks.
bool linePoolStartFilling();
void linePoolExpect(uint64_t inputRead, uint64_t inputLeft);
void linePoolStopFilling();
