#include "text/LinePool.h"

#include <cstdlib>

void* linePoolAllocate(std::size_t bytes) { return std::malloc(bytes); }

void linePoolFree(void* storage) { std::free(storage); }
