#pragma once

#include <cstddef>
#include <cstdlib>

// Bytes on the heap for a text being built before it becomes a line (a line
// converted into the other character set, an expanded replacement, a piece
// of a block): a line may be as long as the memory allows, so no such text
// is kept on the stack or in a static buffer. It grows as asked and is freed
// with the object; reserve fails with false, leaving the bytes held as they
// were, when memory is exhausted.
class WorkBuffer {
 public:
  WorkBuffer() = default;
  ~WorkBuffer() { std::free(bytes); }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;

  [[nodiscard]] bool reserve(std::size_t size) {
    if (size <= capacity) return true;
    void* grown = std::realloc(bytes, size);
    if (grown == nullptr) return false;
    bytes = static_cast<char*>(grown);
    capacity = size;
    return true;
  }
  char* data() { return bytes; }
  std::size_t size() const { return capacity; }

 private:
  char* bytes = nullptr;
  std::size_t capacity = 0;
};
