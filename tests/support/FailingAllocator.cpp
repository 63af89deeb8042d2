#include "FailingAllocator.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

// The C library's allocation functions behind the --wrap'ped names.
extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* p, std::size_t size);
}

namespace {

// Relaxed atomics: test programs may start threads, and a counter must
// never be a data race, but no ordering between allocations is promised.
std::atomic<long> allocationCount{0};
std::atomic<long> failureCount{0};
// Allocations left to succeed before the armed failure; negative when
// disarmed.
std::atomic<long> countdown{-1};
std::atomic<bool> keepFailing{false};
std::atomic<int> holds{0};

void* allocate(std::size_t size) {
  if (FailingAllocator::shouldFail()) return nullptr;
  return __real_malloc(size ? size : 1);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
  if (FailingAllocator::shouldFail()) return nullptr;
  std::size_t align = static_cast<std::size_t>(alignment);
  if (align < sizeof(void*)) align = sizeof(void*);
  void* p = nullptr;
  if (posix_memalign(&p, align, size ? size : 1) != 0) return nullptr;
  return p;
}

void* allocateOrThrow(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
  if (void* p = allocateAligned(size, alignment)) return p;
  throw std::bad_alloc();
}

}  // namespace

void FailingAllocator::failAfter(long n) {
  allocationCount = 0;
  failureCount = 0;
  keepFailing = false;
  countdown = n < 0 ? 0 : n;
}

void FailingAllocator::failAllAfter(long n) {
  allocationCount = 0;
  failureCount = 0;
  keepFailing = true;
  countdown = n < 0 ? 0 : n;
}

void FailingAllocator::reset() {
  countdown = -1;
  keepFailing = false;
  allocationCount = 0;
  failureCount = 0;
}

long FailingAllocator::allocations() { return allocationCount; }
long FailingAllocator::failures() { return failureCount; }

FailingAllocator::Hold::Hold() { holds.fetch_add(1, std::memory_order_relaxed); }
FailingAllocator::Hold::~Hold() { holds.fetch_sub(1, std::memory_order_relaxed); }

bool FailingAllocator::shouldFail() {
  if (holds.load(std::memory_order_relaxed) > 0) return false;
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  long left = countdown.load(std::memory_order_relaxed);
  if (left < 0) return false;
  if (left > 0) {
    countdown.store(left - 1, std::memory_order_relaxed);
    return false;
  }
  if (!keepFailing) countdown.store(-1, std::memory_order_relaxed);
  failureCount.fetch_add(1, std::memory_order_relaxed);
  return true;
}

// The linker pulls this file out of the support library by this name (see
// tests/CMakeLists.txt), so the replacements below are in every test
// program even where the sanitizer runtime defines operator new first.
extern "C" {
int tivaFailingAllocatorLinked = 1;
}

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocateAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateAligned(size, alignment);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

// malloc, calloc and realloc as the program's own code calls them: the test
// programs are linked with --wrap for these three, which sends every call
// from the project's objects here and leaves the C library's own (and the
// sanitizer's) alone; __real_* is the C library's function.
extern "C" {

void* __wrap_malloc(std::size_t size) {
  if (FailingAllocator::shouldFail()) return nullptr;
  return __real_malloc(size);
}

void* __wrap_calloc(std::size_t count, std::size_t size) {
  if (FailingAllocator::shouldFail()) return nullptr;
  return __real_calloc(count, size);
}

void* __wrap_realloc(void* p, std::size_t size) {
  if (FailingAllocator::shouldFail()) return nullptr;
  return __real_realloc(p, size);
}
}
