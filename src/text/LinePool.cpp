#include "text/LinePool.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 21;

// At the start of every block; lines follow it.
struct BlockHeader {
  uint32_t live;  // lines allocated and not yet freed
  uint32_t used;  // bytes handed out, this header included
};
constexpr uint32_t kFirstOffset =
    (sizeof(BlockHeader) + kLinePoolAlignment - 1) & ~uint32_t{kLinePoolAlignment - 1};

BlockHeader* currentBlock = nullptr;
// The live blocks' addresses, sorted, so that a pointer can be told to be
// ours without reading memory that may not be mapped.
uintptr_t* blocks = nullptr;
std::size_t blockCount = 0;
std::size_t blockCapacity = 0;

std::size_t findBlock(uintptr_t address) {
  std::size_t low = 0, high = blockCount;
  while (low < high) {
    std::size_t middle = (low + high) / 2;
    if (blocks[middle] < address) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// A block aligned to its size, so that a line's block is its address with
// the low bits cleared.
BlockHeader* mapBlock() {
  if (blockCount == blockCapacity) {
    std::size_t grown = blockCapacity == 0 ? 16 : blockCapacity * 2;
    auto* larger = static_cast<uintptr_t*>(std::realloc(blocks, grown * sizeof(uintptr_t)));
    if (larger == nullptr) return nullptr;
    blocks = larger;
    blockCapacity = grown;
  }
  void* area = mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(area);
  uintptr_t aligned = (start + kBlockSize - 1) & ~(kBlockSize - 1);
  if (aligned > start) munmap(area, aligned - start);
  munmap(reinterpret_cast<void*>(aligned + kBlockSize), start + 2 * kBlockSize - aligned - kBlockSize);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), kBlockSize, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  // The block will be filled: fault it in at once rather than page by page.
  // Where the system cannot, the pages come on first use as usual.
  madvise(reinterpret_cast<void*>(aligned), kBlockSize, MADV_POPULATE_WRITE);
#endif
  std::size_t at = findBlock(aligned);
  std::memmove(blocks + at + 1, blocks + at, (blockCount - at) * sizeof(uintptr_t));
  blocks[at] = aligned;
  ++blockCount;
  auto* block = reinterpret_cast<BlockHeader*>(aligned);
  block->live = 0;
  block->used = kFirstOffset;
  return block;
}

void unmapBlock(BlockHeader* block) {
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  std::size_t at = findBlock(address);
  std::memmove(blocks + at, blocks + at + 1, (blockCount - at - 1) * sizeof(uintptr_t));
  --blockCount;
  munmap(block, kBlockSize);
}

}  // namespace

void* linePoolAllocate(std::size_t bytes) {
  if (bytes > kLinePoolLargest) return nullptr;
  uint32_t rounded = static_cast<uint32_t>((bytes + kLinePoolAlignment - 1) & ~(kLinePoolAlignment - 1));
  if (currentBlock == nullptr || currentBlock->used + rounded > kBlockSize) {
    BlockHeader* fresh = mapBlock();
    if (fresh == nullptr) return nullptr;
    if (currentBlock != nullptr && currentBlock->live == 0) unmapBlock(currentBlock);
    currentBlock = fresh;
  }
  char* storage = reinterpret_cast<char*>(currentBlock) + currentBlock->used;
  currentBlock->used += rounded;
  ++currentBlock->live;
  return storage;
}

bool linePoolOwns(const void* storage) {
  uintptr_t block = reinterpret_cast<uintptr_t>(storage) & ~(kBlockSize - 1);
  std::size_t at = findBlock(block);
  return at < blockCount && blocks[at] == block;
}

void linePoolFree(void* storage) {
  auto* block = reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(storage) & ~(kBlockSize - 1));
  if (--block->live > 0) return;
  if (block == currentBlock) {
    block->used = kFirstOffset;  // empty again: start over at its beginning
  } else {
    unmapBlock(block);
  }
}
