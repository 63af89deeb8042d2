/*
 * Checks the event queue inside the shared dispatch state: its capacity, its order as the ring
 * wraps, idle fetches, a full queue and its freedom from allocation. Events go in through
 * postEvent or postOrDrop and come out through fetchEvent, and the fixture resets dispatch around
 * each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "FailingAllocator.h"
#include "core/EventQueue.h"

namespace {

class EventQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { dispatch.reset(); }
  void TearDown() override { dispatch.reset(); }
};

TEST_F(EventQueueTest, HoldsNineteenEventsAndRefusesTheTwentiethWithoutChange) {
  for (int i = 0; i < kQueueSlots - 1; ++i)
    ASSERT_TRUE(postEvent(evKey, static_cast<uint16_t>(i), uintptr_t(i))) << i;
  EXPECT_FALSE(postEvent(evQuit, 99, uintptr_t{99}));
  EXPECT_EQ(pendingEvents(), 19);

  Event e;
  ASSERT_TRUE(fetchEvent(e));
  EXPECT_EQ(e.value, 0);
  // One fetch frees one slot.
  EXPECT_TRUE(postEvent(evError, 19, uintptr_t{19}));
  EXPECT_FALSE(postEvent(evError, 20, uintptr_t{20}));

  // Value 0 is already out, so 18 keys (1 to 18) remain, then the error 19; the refused 99 and 20
  // must not appear.
  for (int i = 1; i <= 19; ++i) {
    ASSERT_TRUE(fetchEvent(e));
    EXPECT_EQ(e.code, i < 19 ? evKey : evError);
    EXPECT_EQ(e.value, i);
    EXPECT_EQ(e.param, uintptr_t(i));
  }
  EXPECT_FALSE(fetchEvent(e));
}

TEST_F(EventQueueTest, AnErrorLostToAFullQueueIsToldInADebugBuildOnly) {
  for (int i = 0; i < kQueueSlots - 1; ++i) postOrDrop(evKey, 0, uintptr_t{0});
  testing::internal::CaptureStderr();
  // The queue is full by now, so both posts are lost, but only the error is worth a message.
  postOrDrop(evKey, 1, uintptr_t{0});
  postOrDrop(evError, 7, "Out of memory!");
  std::string told = testing::internal::GetCapturedStderr();
#ifdef NDEBUG
  EXPECT_EQ(told, "");
#else
  EXPECT_EQ(told, "tiva: event queue full, an error (value 7) is not shown\n");
#endif
}

TEST_F(EventQueueTest, DeliversInOrderAcrossManyTurnsOfTheRing) {
  uint16_t nextPosted = 0;
  uint16_t nextFetched = 0;
  Event e;
  for (int round = 0; round < 30; ++round) {
    // Each round posts 1 to 7 events and leaves at most 2, so no more than 9 wait at once and no
    // post is refused, while 115 events in all go round the 20 slots more than five times.
    for (int i = 0; i < round % 7 + 1; ++i) ASSERT_TRUE(postEvent(evKey, nextPosted++, uintptr_t{0}));
    while (pendingEvents() > round % 3) {
      ASSERT_TRUE(fetchEvent(e));
      ASSERT_EQ(e.value, nextFetched++);
    }
  }
  while (fetchEvent(e)) ASSERT_EQ(e.value, nextFetched++);
  EXPECT_EQ(nextFetched, nextPosted);
}

TEST_F(EventQueueTest, IdleFetchClearsOnlyTheCode) {
  int marker = 0;
  postOrDrop(evWindow, 3, &marker);
  Event e;
  ASSERT_TRUE(fetchEvent(e));
  EXPECT_FALSE(fetchEvent(e));
  EXPECT_EQ(e.code, evNothing);
  EXPECT_EQ(e.value, 3);
  EXPECT_EQ(e.param, paramOf(&marker));
  EXPECT_FALSE(fetchEvent(e));
  EXPECT_EQ(e.value, 3);
}

TEST_F(EventQueueTest, PostingAndFetchingNeverAllocate) {
  Event e;
  FailingAllocator::failAllAfter(0);
  // Two posts against one fetch add one waiting event per round, so from the 19th round on the
  // second post finds the queue full and the dropping path is covered too.
  for (int i = 0; i < 50; ++i) {
    postOrDrop(evKey, 1, uintptr_t{0});
    postOrDrop(evKey, 2, uintptr_t{0});
    fetchEvent(e);
  }
  while (fetchEvent(e)) {
  }
  long made = FailingAllocator::allocations();
  FailingAllocator::reset();
  EXPECT_EQ(made, 0);
}

}  // namespace
