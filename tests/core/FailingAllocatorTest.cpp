/*
 * Tests the FailingAllocator helper, which counts heap allocations and makes chosen ones fail. The
 * tests arm it, allocate through operator new or the malloc family, copy the counters into locals
 * and reset it before checking, so that gtest's own allocations are not hit. Its state is shared
 * by the whole program, which is why the fixture also resets it after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "FailingAllocator.h"

namespace {

class FailingAllocatorTest : public ::testing::Test {
 protected:
  void TearDown() override { FailingAllocator::reset(); }
};

// Allocations whose results are used, so the compiler cannot leave them out.
struct alignas(64) Wide {
  char bytes[64];
};

void* volatile sink;

TEST_F(FailingAllocatorTest, InertUntilArmedButCounting) {
  FailingAllocator::reset();
  int* p = new int(5);
  sink = p;
  void* m = std::malloc(16);
  sink = m;
  long made = FailingAllocator::allocations();
  delete p;
  std::free(m);
  // A lower bound, because allocations made elsewhere in the process may be counted too.
  EXPECT_GE(made, 2);
  EXPECT_EQ(FailingAllocator::failures(), 0);
}

TEST_F(FailingAllocatorTest, FailsExactlyTheArmedAllocationOfEveryForm) {
  struct Form {
    const char* name;
    // Makes one allocation and returns true if it failed; on success it frees the block, so the
    // same function can be called twice.
    bool (*failsWhenArmed)();
  };
  const Form forms[] = {
      {"new",
       [] {
         try {
           sink = new int;
         } catch (const std::bad_alloc&) {
           return true;
         }
         // Reached only when new succeeded, so sink holds the fresh block and not one left from an
         // earlier form.
         delete static_cast<int*>(sink);
         return false;
       }},
      {"new[]",
       [] {
         try {
           sink = new char[10];
         } catch (const std::bad_alloc&) {
           return true;
         }
         delete[] static_cast<char*>(sink);
         return false;
       }},
      {"nothrow new",
       [] {
         int* p = new (std::nothrow) int;
         // Deleting a null pointer does nothing, so the failed case needs no branch.
         delete p;
         return p == nullptr;
       }},
      {"nothrow new[]",
       [] {
         char* p = new (std::nothrow) char[10];
         delete[] p;
         return p == nullptr;
       }},
      {"aligned new",
       [] {
         try {
           Wide* w = new Wide;
           // Wide asks for 64-byte alignment, more than plain new usually gives, so this goes
           // through the aligned operator new, and the block must honour it.
           EXPECT_EQ(reinterpret_cast<uintptr_t>(w) % 64, 0u);
           sink = w;
         } catch (const std::bad_alloc&) {
           return true;
         }
         delete static_cast<Wide*>(sink);
         return false;
       }},
      {"aligned nothrow new[]",
       [] {
         Wide* w = new (std::nothrow) Wide[3];
         delete[] w;
         return w == nullptr;
       }},
      {"malloc",
       [] {
         void* p = std::malloc(10);
         std::free(p);
         return p == nullptr;
       }},
      {"calloc",
       [] {
         void* p = std::calloc(2, 10);
         std::free(p);
         return p == nullptr;
       }},
      {"realloc",
       [] {
         // With a null pointer realloc acts as malloc, so this is a fresh allocation.
         void* p = std::realloc(nullptr, 10);
         std::free(p);
         return p == nullptr;
       }},
  };
  for (const Form& form : forms) {
    FailingAllocator::failNext();
    bool failed = form.failsWhenArmed();
    // The second call runs with nothing rearmed and must succeed, which shows that failNext covers
    // one allocation only.
    bool failedAfterwards = form.failsWhenArmed();
    long failures = FailingAllocator::failures();
    FailingAllocator::reset();
    EXPECT_TRUE(failed) << form.name;
    EXPECT_FALSE(failedAfterwards) << form.name << ": a single failure was armed";
    EXPECT_EQ(failures, 1) << form.name;
  }
}

TEST_F(FailingAllocatorTest, FailAfterCountsTheAllocationsThatSucceedFirst) {
  void* blocks[4] = {};
  // Two allocations succeed, the third fails and the fourth succeeds again. The failed one is
  // counted as well, hence made is 4.
  FailingAllocator::failAfter(2);
  for (void*& b : blocks) b = std::malloc(8);
  long made = FailingAllocator::allocations();
  FailingAllocator::reset();
  EXPECT_NE(blocks[0], nullptr);
  EXPECT_NE(blocks[1], nullptr);
  EXPECT_EQ(blocks[2], nullptr);
  EXPECT_NE(blocks[3], nullptr);
  EXPECT_EQ(made, 4);
  for (void* b : blocks) std::free(b);
}

TEST_F(FailingAllocatorTest, FailAllAfterKeepsFailingUntilReset) {
  void* blocks[4] = {};
  // One allocation succeeds and the other three fail, unlike failAfter, which lets the fourth
  // through.
  FailingAllocator::failAllAfter(1);
  for (void*& b : blocks) b = std::malloc(8);
  long failures = FailingAllocator::failures();
  FailingAllocator::reset();
  EXPECT_NE(blocks[0], nullptr);
  EXPECT_EQ(blocks[1], nullptr);
  EXPECT_EQ(blocks[3], nullptr);
  EXPECT_EQ(failures, 3);
  // free accepts the null entries left by the failed allocations.
  for (void* b : blocks) std::free(b);
  void* again = std::malloc(8);
  EXPECT_NE(again, nullptr);
  std::free(again);
}

TEST_F(FailingAllocatorTest, AllocationsUnderAHoldNeitherCountNorFail) {
  void* blocks[3] = {};
  // blocks[0] uses up the one permitted success, so the next counted allocation must fail.
  FailingAllocator::failAfter(1);
  blocks[0] = std::malloc(8);
  {
    // Lasts until the end of the inner scope. Were blocks[1] counted, it would take the failure
    // itself and blocks[2] would succeed; instead the failure waits for blocks[2], and made is 2.
    FailingAllocator::Hold hold;
    blocks[1] = std::malloc(8);
  }
  blocks[2] = std::malloc(8);
  long made = FailingAllocator::allocations();
  FailingAllocator::reset();
  EXPECT_NE(blocks[0], nullptr);
  EXPECT_NE(blocks[1], nullptr) << "the held allocation failed";
  EXPECT_EQ(blocks[2], nullptr) << "the held allocation was counted";
  EXPECT_EQ(made, 2);
  for (void* b : blocks) std::free(b);
}

}  // namespace
