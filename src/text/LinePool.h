#pragma once

#include <cstddef>

// The storage of lines. Every line is one allocation of exactly the bytes it
// needs, freed on its own; the pool packs them more tightly than the general
// allocator, since a text of a million short lines would otherwise spend a
// quarter of its memory on allocation headers and rounding.
//
// Returns null when memory is exhausted.
void* linePoolAllocate(std::size_t bytes);
// Frees storage from linePoolAllocate; null is ignored.
void linePoolFree(void* storage);
