#include "text/LinePool.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stop_token>
#include <system_error>
#include <thread>

namespace {

constexpr std::size_t kBlockSize = kLinePoolBlockSize;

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
// the low bits cleared; 0 when no memory can be mapped. Its pages come as
// lines are put in, so a block the reader maps itself (the last of a load,
// one of a small load, or one the helpers have not got ready) costs only
// the pages used.
uintptr_t mapAligned() {
  void* area = mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return 0;
  uintptr_t start = reinterpret_cast<uintptr_t>(area);
  uintptr_t aligned = (start + kBlockSize - 1) & ~(kBlockSize - 1);
  if (aligned > start) munmap(area, aligned - start);
  munmap(reinterpret_cast<void*>(aligned + kBlockSize), start + 2 * kBlockSize - aligned - kBlockSize);
  return aligned;
}

// A helper's block is faulted in whole (on a huge page unless memory is
// cold): the lines that will fill it are known to come. Where the system
// cannot, the pages come on first use as usual.
void faultIn(uintptr_t block, bool huge) {
#ifdef MADV_HUGEPAGE
  if (huge) madvise(reinterpret_cast<void*>(block), kBlockSize, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  madvise(reinterpret_cast<void*>(block), kBlockSize, MADV_POPULATE_WRITE);
#endif
}

// Blocks mapped and faulted in ahead of need by helper threads while a file
// is read. Everything here is guarded by fillLock. A helper starts a block
// only while prepared + inFlight < wanted, and wanted never exceeds
// kMaxAhead, so prepared always has room. A helper ends once its stop is
// requested; the request is made before fillWanted is notified under the
// lock, so a helper cannot miss it between its check and its wait.
constexpr std::size_t kMaxAhead = 8;
constexpr long kMaxFillers = 3;
constinit std::mutex fillLock;
std::condition_variable fillWanted;  // helpers: more wanted, or stop
std::condition_variable fillReady;   // the reader: a block is prepared
uintptr_t prepared[kMaxAhead];       // oldest first
std::size_t preparedCount = 0;
std::size_t inFlight = 0;  // blocks a helper is mapping right now
std::size_t wanted = 0;    // blocks to have prepared or in flight
std::size_t taken = 0;     // blocks the pool took since the helpers started
bool fillFailed = false;   // a helper found no memory: it makes no more
// Memory the system has handed back to its host comes back slowly, a huge
// page of it slower than its 4 KiB pages one by one, while memory freed not
// long ago is much faster on huge pages. Free memory is handed out most
// recently freed first, so once a huge block is slow to fault in, the rest
// of this read is faulted in 4 KiB pages.
constexpr std::chrono::nanoseconds kColdBlock = std::chrono::milliseconds(1);
bool memoryCold = false;
std::jthread fillers[kMaxFillers];
long fillerCount = 0;     // only the main thread changes it
uint64_t bytesGiven = 0;  // by linePoolAllocate, ever; the main thread's
uint64_t givenAtStart = 0;

void fill(std::stop_token stop) {
  std::unique_lock lock(fillLock);
  for (;;) {
    fillWanted.wait(lock, [&stop] {
      return stop.stop_requested() || (!fillFailed && preparedCount + inFlight < wanted);
    });
    if (stop.stop_requested()) break;
    ++inFlight;
    bool huge = !memoryCold;
    lock.unlock();
    auto start = std::chrono::steady_clock::now();
    uintptr_t block = mapAligned();
    if (block != 0) faultIn(block, huge);
    auto took = std::chrono::steady_clock::now() - start;
    lock.lock();
    if (huge && took > kColdBlock) memoryCold = true;
    --inFlight;
    if (block == 0) {
      fillFailed = true;
    } else {
      prepared[preparedCount++] = block;
    }
    fillReady.notify_one();
  }
}

// A fresh block: a prepared one when the helpers run (waiting for one a
// helper is making rather than making another), else one mapped here.
uintptr_t freshBlock() {
  if (fillerCount == 0) return mapAligned();
  uintptr_t block = 0;
  {
    std::unique_lock lock(fillLock);
    fillReady.wait(lock, [] { return preparedCount > 0 || inFlight == 0; });
    if (preparedCount > 0) {
      block = prepared[0];
      --preparedCount;
      std::memmove(prepared, prepared + 1, preparedCount * sizeof(uintptr_t));
      if (wanted > 0) --wanted;
      fillWanted.notify_one();
    }
    ++taken;
  }
  return block != 0 ? block : mapAligned();
}

BlockHeader* mapBlock() {
  if (blockCount == blockCapacity) {
    std::size_t grown = blockCapacity == 0 ? 16 : blockCapacity * 2;
    auto* larger = static_cast<uintptr_t*>(std::realloc(blocks, grown * sizeof(uintptr_t)));
    if (larger == nullptr) return nullptr;
    blocks = larger;
    blockCapacity = grown;
  }
  uintptr_t aligned = freshBlock();
  if (aligned == 0) return nullptr;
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
  bytesGiven += rounded;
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

bool linePoolStartFilling() {
  if (fillerCount > 0) return true;
  givenAtStart = bytesGiven;
  taken = 0;
  memoryCold = false;
  // The reader keeps a processor busy; the helpers take the others it may
  // run on, if any.
  cpu_set_t processors;
  long count = sched_getaffinity(0, sizeof processors, &processors) == 0 ? CPU_COUNT(&processors) - 1 : 0;
  if (count > kMaxFillers) count = kMaxFillers;
  if (count <= 0) return false;
  // The helpers take no signal: the handlers (the emergency save among
  // them) always run on the main thread. A thread starts with the mask of
  // the one that creates it, so every signal is blocked here while they are
  // made. A helper that cannot be made (no thread, no memory for its state)
  // ends the making; those made run.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  try {
    while (fillerCount < count) {
      fillers[fillerCount] = std::jthread(fill);
      ++fillerCount;
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return fillerCount > 0;
}

void linePoolExpect(uint64_t inputRead, uint64_t inputLeft) {
  if (fillerCount == 0) return;
  // The rest of the input is taken to make lines as the part read so far
  // did (byte for byte before anything is read).
  uint64_t made = bytesGiven - givenAtStart;
  double expected = inputRead == 0 ? static_cast<double>(inputLeft)
                                   : static_cast<double>(inputLeft) * static_cast<double>(made) /
                                         static_cast<double>(inputRead);
  double room = currentBlock != nullptr ? static_cast<double>(kBlockSize - currentBlock->used) : 0;
  // Whole blocks only: the last one, perhaps partly filled, is made when it
  // is needed.
  double beyond = expected > room ? (expected - room) / static_cast<double>(kBlockSize - kFirstOffset) : 0;
  std::size_t ahead = beyond < static_cast<double>(kMaxAhead) ? static_cast<std::size_t>(beyond) : kMaxAhead;
  std::lock_guard lock(fillLock);
  // While little has been used, little is made ahead: a Ctrl-Z may still
  // end the text early.
  std::size_t ramp = taken < 2 ? 2 : taken;
  if (ahead > ramp) ahead = ramp;
  if (ahead != wanted) {
    wanted = ahead;
    fillWanted.notify_all();
  }
}

void linePoolStopFilling() {
  if (fillerCount == 0) return;
  for (long k = 0; k < fillerCount; ++k) fillers[k].request_stop();
  {
    std::lock_guard lock(fillLock);
    fillWanted.notify_all();
  }
  for (long k = 0; k < fillerCount; ++k) fillers[k].join();
  fillerCount = 0;
  for (std::size_t k = 0; k < preparedCount; ++k) munmap(reinterpret_cast<void*>(prepared[k]), kBlockSize);
  preparedCount = 0;
  wanted = 0;
  fillFailed = false;
}
