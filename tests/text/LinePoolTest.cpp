#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

}  // namespace
