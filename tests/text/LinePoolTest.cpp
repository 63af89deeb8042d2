#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "FailingAllocator.h"
#include "text/Line.h"
#include "text/LinePool.h"

namespace {

// Storage follows storage at the size rounded up to a line's alignment, and
// every one is aligned for a line.
TEST(LinePoolTest, LinesArePackedAtTheirAlignment) {
  std::vector<char*> taken;
  for (std::size_t bytes = lineAllocationSize(1); bytes < lineAllocationSize(1) + 12; ++bytes) {
    auto* storage = static_cast<char*>(linePoolAllocate(bytes));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(storage) % alignof(Line), 0u) << bytes;
    if (!taken.empty()) {
      std::size_t previous = bytes - 1;
      EXPECT_EQ(storage - taken.back(), static_cast<std::ptrdiff_t>((previous + 3) / 4 * 4)) << previous;
    }
    taken.push_back(storage);
  }
  for (char* storage : taken) {
    EXPECT_TRUE(linePoolOwns(storage));
    linePoolFree(storage);
  }
  EXPECT_EQ(linePoolAllocate(kLinePoolLargest + 1), nullptr);
}

// The threads of this process, by their ids.
std::set<std::string> tasks() {
  std::set<std::string> ids;
  if (DIR* directory = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(directory)) {
      if (entry->d_name[0] != '.') ids.insert(entry->d_name);
    }
    closedir(directory);
  }
  return ids;
}

// The signals a thread of this process blocks, as the system reports them.
uint64_t blockedSignals(const std::string& task) {
  std::ifstream status("/proc/self/task/" + task + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 16);
  }
  return 0;
}

// Lines taken from the pool while the helpers fill it ahead: every one is
// the pool's, and their storage does not overlap.
void takeLinesOfBlocks(int blocks) {
  std::vector<char*> taken;
  for (int k = 0; k < blocks * 4096; ++k) {
    auto* storage = static_cast<char*>(linePoolAllocate(kLinePoolLargest));
    ASSERT_NE(storage, nullptr) << k;
    storage[0] = static_cast<char>(k);
    storage[kLinePoolLargest - 1] = static_cast<char>(k);
    taken.push_back(storage);
  }
  for (std::size_t k = 0; k < taken.size(); ++k) {
    EXPECT_TRUE(linePoolOwns(taken[k]));
    EXPECT_EQ(taken[k][0], static_cast<char>(k));
    EXPECT_EQ(taken[k][kLinePoolLargest - 1], static_cast<char>(k));
  }
  for (char* storage : taken) linePoolFree(storage);
}

TEST(LinePoolFillingTest, HelpersBlockEverySignalAndHandOverTheirBlocks) {
  std::set<std::string> before = tasks();
  if (!linePoolStartFilling()) GTEST_SKIP() << "no processor for a helper";
  std::set<std::string> helpers;
  for (const std::string& task : tasks()) {
    if (!before.count(task)) helpers.insert(task);
  }
  EXPECT_FALSE(helpers.empty());
  for (const std::string& task : helpers) {
    uint64_t blocked = blockedSignals(task);
    for (int signal = 1; signal < 32; ++signal) {
      if (signal == SIGKILL || signal == SIGSTOP) continue;  // never blocked
      EXPECT_TRUE(blocked & (uint64_t{1} << (signal - 1))) << "task " << task << " takes signal " << signal;
    }
  }
  // The main thread's own mask is as it was.
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGINT));
  linePoolExpect(0, uint64_t{64} << 20);
  takeLinesOfBlocks(6);
  linePoolStopFilling();
  takeLinesOfBlocks(1);  // alone again
}

// A helper whose thread or state cannot be had ends the starting: with none
// made the pool works alone and the start says so; a later start makes them.
TEST(LinePoolFillingTest, AStartWithoutMemoryForAHelperMakesNoneOrFewer) {
  FailingAllocator::reset();
  bool started = linePoolStartFilling();
  long allocations = FailingAllocator::allocations();
  linePoolStopFilling();
  if (!started) GTEST_SKIP() << "no processor for a helper";
  ASSERT_GT(allocations, 0);

  FailingAllocator::failAllAfter(0);
  started = linePoolStartFilling();
  FailingAllocator::reset();
  EXPECT_FALSE(started);
  takeLinesOfBlocks(1);
  linePoolStopFilling();

  for (long k = 0; k < allocations; ++k) {
    FailingAllocator::failAfter(k);
    started = linePoolStartFilling();
    FailingAllocator::reset();
    if (k == 0) {
      EXPECT_FALSE(started);  // the first helper's first allocation
    }
    linePoolExpect(0, uint64_t{16} << 20);
    takeLinesOfBlocks(2);
    linePoolStopFilling();
  }
  EXPECT_TRUE(linePoolStartFilling());
  linePoolStopFilling();
}

}  // namespace
