#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clusters.h"
#include "platform/Console.h"

namespace {

class PlaneOf : public ClusterHolder {
 public:
  void markClusters() const override { ::markClusters(entries.data(), entries.size()); }
  std::vector<uint32_t> entries;
};

std::string bytesOf(uint32_t entry) {
  size_t count = 0;
  const char* bytes = clusterBytes(entry, count);
  return bytes ? std::string(bytes, count) : std::string("(none)");
}

}  // namespace

// The same bytes over the same cells give the same reference; a sweep frees
// only what no holder has, and the freed index comes back as an entry unlike
// every old one, so a reused reference never looks unchanged.
TEST(ClustersTest, InternedUntilNoHolderHasThem) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";
  const std::string syllable = "\xE0\xA4\x95\xE0\xA4\xBF";
  PlaneOf plane;
  uint32_t kept = internCluster(family.data(), family.size(), 2);
  ASSERT_NE(kept, 0u);
  EXPECT_TRUE(isClusterReference(kept));
  EXPECT_EQ(internCluster(family.data(), family.size(), 2), kept);
  EXPECT_NE(internCluster(family.data(), family.size(), 6), kept);
  uint32_t dropped = internCluster(syllable.data(), syllable.size(), 2);
  plane.entries = {uint32_t{'a'}, kept | kWideHead, kWideTail};
  sweepClusters();
  EXPECT_EQ(bytesOf(kept), family);
  EXPECT_EQ(clusterWidth(kept), 2);
  EXPECT_EQ(bytesOf(dropped), "(none)");
  EXPECT_EQ(clusterWidth(dropped), 0);
  uint32_t again = internCluster(syllable.data(), syllable.size(), 2);
  EXPECT_NE(again, dropped);
  EXPECT_EQ(bytesOf(again), syllable);
  EXPECT_EQ(internCluster(family.data(), family.size(), 2), kept);
  // Too long to hold: the caller draws something simpler.
  std::string marks = "a";
  for (int i = 0; i < 200; ++i) marks += "\xCC\x81";
  EXPECT_EQ(internCluster(marks.data(), marks.size(), 1), 0u);
}

// Many clusters come and go as a screen is drawn over and over: the table
// sweeps by itself and holds about what is on the screen.
TEST(ClustersTest, SweepsKeepTheTableToWhatIsHeld) {
  PlaneOf plane;
  plane.entries.assign(100, 0);
  uint64_t sweeps = clusterSweeps();
  for (int round = 0; round < 100; ++round) {
    for (int cell = 0; cell < 100; ++cell) {
      std::string cluster = "x\xCC\x81" + std::to_string(round * 100 + cell);
      plane.entries[cell] = internCluster(cluster.data(), cluster.size(), 1);
      ASSERT_NE(plane.entries[cell], 0u);
    }
  }
  EXPECT_GT(clusterSweeps(), sweeps);
  EXPECT_LT(clustersHeld(), 1000u);
  std::string last = "x\xCC\x81" + std::to_string(9999);
  EXPECT_EQ(bytesOf(plane.entries[99]), last);
}
