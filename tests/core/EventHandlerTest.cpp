#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "core/EventHandler.h"
#include "core/EventQueue.h"
#include "platform/MemoryConsole.h"

namespace {

std::vector<std::string> visits;

// A handler that records each visit as "name:code" and then runs its action.
class Probe : public EventHandler {
 public:
  explicit Probe(std::string probeName, bool startActive = true) : name(std::move(probeName)) {
    if (startActive) activate();
  }
  void handleEvent() override {
    visits.push_back(name + ":" + std::to_string(dispatch.currentEvent.code));
    if (action) action();
  }
  std::string name;
  std::function<void()> action;
};

// Unit tests of the chain run without a console; each starts with an empty
// chain and queue and must leave the chain empty.
class EventHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(dispatch.chainHead, nullptr);
    visits.clear();
    dispatch.reset();
  }
  void TearDown() override {
    EXPECT_EQ(dispatch.chainHead, nullptr);
    dispatch.reset();
  }
  void pass() {
    fetchEvent(dispatch.currentEvent);
    dispatchCurrentEvent();
  }
};

TEST_F(EventHandlerTest, ChainRunsNewestFirstAndStaysLinkedUnderAnyDestructionOrder) {
  auto* a = new Probe("a");
  auto* b = new Probe("b");
  auto* c = new Probe("c");
  EXPECT_EQ(dispatch.chainHead, c);
  EXPECT_EQ(c->prev, nullptr);
  EXPECT_EQ(c->next, b);
  EXPECT_EQ(b->prev, c);
  EXPECT_EQ(a->next, nullptr);

  pass();
  EXPECT_EQ(visits, (std::vector<std::string>{"c:0", "b:0", "a:0"}));

  delete b;  // from the middle
  EXPECT_EQ(c->next, a);
  EXPECT_EQ(a->prev, c);
  delete c;  // the head
  EXPECT_EQ(dispatch.chainHead, a);
  EXPECT_EQ(a->prev, nullptr);
  delete a;
  EXPECT_EQ(dispatch.chainHead, nullptr);
}

TEST_F(EventHandlerTest, NewHandlerIsInactiveAndAnInactiveOneSeesNothing) {
  EventHandler plain;
  EXPECT_FALSE(plain.isActive());
  Probe sleeper("sleeper", false);
  Probe awake("awake");
  postOrDrop(evKey, 0x1E61, uintptr_t{0});
  pass();
  pass();  // idle
  EXPECT_EQ(visits, (std::vector<std::string>{"awake:10", "awake:0"}));
}

TEST_F(EventHandlerTest, HandlerDestroyingItselfLetsThePassGoOn) {
  Probe last("last");
  auto* self = new Probe("self");
  Probe first("first");
  self->action = [self] { delete self; };
  pass();
  pass();
  EXPECT_EQ(visits, (std::vector<std::string>{"first:0", "self:0", "last:0", "first:0", "last:0"}));
}

// A probe that records its destruction as "~name".
class Mortal : public Probe {
 public:
  using Probe::Probe;
  ~Mortal() override { visits.push_back("~" + name); }
};

TEST_F(EventHandlerTest, RetiredHandlerIsFreedOnlyOnceNoHandlerIsRunning) {
  Probe last("last");
  auto* self = new Mortal("self");
  Mortal* other = new Mortal("other", false);
  Probe first("first");
  self->action = [&] {
    retire(self);
    retire(self);  // a second time changes nothing
    retire(other);
    // Still whole: the rest of its own call runs on live memory.
    visits.push_back("after " + self->name);
  };
  pass();
  EXPECT_EQ(visits,
            (std::vector<std::string>{"first:0", "self:0", "after self", "~self", "~other", "last:0"}));

  // Outside a pass there is nothing to wait for.
  visits.clear();
  retire(new Mortal("idle"));
  EXPECT_EQ(visits, (std::vector<std::string>{"~idle"}));

  // A retired handler that its holder deletes before the safe point leaves
  // the list sound (the sanitizer build sees a double free otherwise).
  visits.clear();
  auto* held = new Mortal("held", false);
  first.action = [&] {
    retire(held);
    delete held;
    first.action = nullptr;
  };
  pass();
  EXPECT_EQ(visits, (std::vector<std::string>{"first:0", "~held", "last:0"}));
  EXPECT_EQ(dispatch.retired, nullptr);
}

TEST_F(EventHandlerTest, HandlerDestroyingTheNextOneSkipsIt) {
  Probe last("last");
  auto* victim = new Probe("victim");
  Probe killer("killer");
  killer.action = [&] {
    delete victim;
    victim = nullptr;
    killer.action = nullptr;
  };
  pass();
  EXPECT_EQ(visits, (std::vector<std::string>{"killer:0", "last:0"}));
  EXPECT_EQ(killer.next, &last);
  EXPECT_EQ(last.prev, &killer);
}

TEST_F(EventHandlerTest, HandlerBuiltDuringAPassFirstSeesTheNextPass) {
  Probe maker("maker");
  Probe* made = nullptr;
  maker.action = [&] {
    if (!made) made = new Probe("made");  // active at once
  };
  postOrDrop(evKey, 1, uintptr_t{0});
  pass();
  EXPECT_EQ(visits, (std::vector<std::string>{"maker:10"}));
  pass();
  EXPECT_EQ(visits, (std::vector<std::string>{"maker:10", "made:0", "maker:0"}));
  delete made;
}

TEST_F(EventHandlerTest, ActiveFlagIsReadAtTheMomentOfTheVisit) {
  Probe late("late", false);
  Probe dropped("dropped");
  Probe switcher("switcher");
  switcher.action = [&] {
    late.activate();
    dropped.deactivate();
  };
  postOrDrop(evCommand, 5, uintptr_t{0});
  pass();
  EXPECT_EQ(visits, (std::vector<std::string>{"switcher:62", "late:62"}));
}

TEST_F(EventHandlerTest, ChangedCurrentEventIsWhatLaterHandlersSee) {
  Probe after("after");
  Probe consumer("consumer");
  uint16_t seenValue = 1;
  after.action = [&] { seenValue = dispatch.currentEvent.value; };
  consumer.action = [] { dispatch.currentEvent.value = 0; };
  postOrDrop(evKey, 0x3C00, uintptr_t{0});
  pass();
  EXPECT_EQ(seenValue, 0);
}

// A loop for tests: stops on evQuit, and counts its own passes.
class TestLoop : public EventLoop {
 public:
  void handleEvent() override {
    ++passes;
    if (dispatch.currentEvent.code == evQuit) stop();
  }
  int passes = 0;
};

TEST_F(EventHandlerTest, StopFinishesThePassThenRunReturnsAndDropsWhatIsQueued) {
  Probe oldest("oldest");
  TestLoop loop;
  Probe newest("newest");
  postOrDrop(evKey, 1, uintptr_t{0});
  postOrDrop(evQuit, 0, uintptr_t{0});
  postOrDrop(evKey, 2, uintptr_t{0});
  loop.run();
  EXPECT_EQ(loop.passes, 2);
  EXPECT_EQ(visits, (std::vector<std::string>{"newest:10", "oldest:10", "newest:21", "oldest:21"}));
  EXPECT_EQ(pendingEvents(), 0);
}

TEST_F(EventHandlerTest, IdlePassesOfTheLoopKeepTheLastValueAndParam) {
  int marker = 0;
  TestLoop loop;
  Probe watcher("watcher");
  std::vector<Event> seen;
  watcher.action = [&] {
    seen.push_back(dispatch.currentEvent);
    if (seen.size() == 3) postOrDrop(evQuit, 0, uintptr_t{0});
  };
  postOrDrop(evWindow, 2, &marker);
  loop.run();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].code, evWindow);
  for (int i : {1, 2}) {
    EXPECT_EQ(seen[i].code, evNothing);
    EXPECT_EQ(seen[i].value, 2);
    EXPECT_EQ(seen[i].param, paramOf(&marker));
  }
  EXPECT_EQ(seen[3].code, evQuit);
}

// The loop on a console: it shows the screen and rests on idle passes that
// found no input, and takes waiting input before it flushes.
class EventLoopConsoleTest : public ConsoleFixture {};

TEST_F(EventLoopConsoleTest, FlushesAndWaitsOnlyWhenNoInputIsWaiting) {
  TestLoop loop;
  Probe keys("keys");
  int keysRead = 0;
  keys.action = [&] {
    if (dispatch.currentEvent.code != evNothing || !console.inputPending()) return;
    console.readKey();
    ++keysRead;
    postOrDrop(evKey, 1, uintptr_t{0});
  };
  console.pushKeys({1, 2, 3});
  console.whenIdle = [&] { postOrDrop(evQuit, 0, uintptr_t{0}); };
  loop.run();
  EXPECT_EQ(keysRead, 3);
  EXPECT_EQ(console.flushes, 1);
  EXPECT_EQ(console.idleWaits, 1);
}

}  // namespace
