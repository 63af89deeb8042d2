/*
 * Runs the editor program from start to end against a console held in memory and checks the
 * screen, the handler chain and the events. A test queues steps with session.then and keys with
 * session.keys; nothing of them happens until session.run, which works through them in order while
 * the program is live. An event posted in one step is therefore checked in the next, after the
 * program has handled it. Steps capture the test's locals by reference, which carries findings
 * from one step to another and out of the run. Standard output is captured around each run because
 * the program prints its banner there.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "FailingAllocator.h"
#include "PostedEvents.h"
#include "ScreenPicture.h"
#include "ScreenSession.h"
#include "app/Application.h"
#include "app/EditorApplication.h"
#include "core/KeyboardPoller.h"
#include "core/Messages.h"
#include "core/MousePoller.h"
#include "editwin/ClipboardWindow.h"
#include "filedialog/FileDialog.h"
#include "menus/MenuBar.h"
#include "menus/MenuBox.h"
#include "screen/Screen.h"
#include "windows/ClockView.h"
#include "windows/Desktop.h"

namespace {

// One letter per attribute of a row: . 0x70, r 0x74, w 0x1F, ? others.
std::string statusAttributes(MemoryConsole& console) {
  std::string letters;
  for (int column = 0; column < screenWidth(); ++column) {
    uint8_t a = console.attributeAt(column, statusRow());
    letters += a == 0x70 ? '.' : a == 0x74 ? 'r' : a == 0x1F ? 'w' : '?';
  }
  return letters;
}

// The session is a member, so it still exists when TearDown runs; the chain must be empty by then
// through the end of the run alone. Handlers a test makes itself have to be gone too.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(dispatch.chainHead, nullptr);
    // The user's screen before the program.
    for (int column = 0; column < 11; ++column) {
      // A cell takes two bytes, character first, so column * 2 writes the 11 characters and leaves
      // the attributes alone.
      console().screenMemory()[column * 2] = static_cast<uint8_t>("$ tiva demo"[column]);
    }
    // The first test expects the cursor back at exactly this place after the run.
    console().setCursorPosition(0, 1);
  }

  void TearDown() override { EXPECT_EQ(dispatch.chainHead, nullptr) << "handlers left in the chain"; }

  MemoryConsole& console() { return session.console; }

  ScreenSession session;
};

TEST_F(ApplicationTest, InitPaintsTheDesktopAndTheStatusLineAndTheEndGivesTheScreenBack) {
  // Taken before the run, since the comparison at the end needs the screen as the user left it.
  std::string userScreen = screenBytes(console());
  session.then([&] {
    MemoryConsole& c = console();
    // No window is open, so the menu is entered at once over the base text.
    EXPECT_EQ(trimmed(c.rowText(0)), "  \xB3><\xB3  File   Edit   Window");
    for (int row = desktopTop(); row <= desktopBottom(); ++row) {
      // A failed ASSERT returns from this lambda only; the run and the checks after it still go
      // on.
      ASSERT_EQ(picture(c, 0, row, rightColumn(), row), std::string(screenWidth(), '.') + "\n")
          << "row " << row;
      for (int column : {0, 40, rightColumn()})
        ASSERT_EQ(c.attributeAt(column, row), 0x71) << column << "," << row;
    }
    EXPECT_EQ(trimmed(c.rowText(statusRow())),
              "Alt-X Exit Return/Down Pick option <- Previous menu -> Next menu");
    // Hot keys are red, one run per text: 5 for Alt-X, 11 for Return/Down, 2 for each arrow. The
    // runs add up to 5+6+11+13+2+15+2+26 = 80, so the expectation holds for an 80-column screen.
    EXPECT_EQ(statusAttributes(c), "rrrrr......" + std::string(11, 'r') + std::string(13, '.') + "rr" +
                                       std::string(15, '.') + "rr" + std::string(26, '.'));
    EXPECT_EQ(getCursorShape(), kCursorHidden);
  });
  testing::internal::CaptureStdout();
  int status = session.run();
  std::string banner = testing::internal::GetCapturedStdout();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(banner.substr(0, 5), "TIVA,");
  EXPECT_NE(banner.find("\nBugs, questions? Internet: "), std::string::npos) << banner;
  EXPECT_EQ(banner.back(), '\n');
  EXPECT_EQ(screenBytes(console()), userScreen);
  EXPECT_EQ(console().cursorColumn(), 0);
  EXPECT_EQ(console().cursorRow(), 1);
  EXPECT_EQ(getCursorShape(), kCursorNormal);
}

TEST_F(ApplicationTest, TheChainRunsFromTheDesktopDownThroughTheGlobalObjects) {
  std::vector<std::string> order;
  session.then([&] {
    // typeid on the dereferenced pointer yields the object's own class, not EventHandler.
    for (EventHandler* h = dispatch.chainHead; h; h = h->next) order.push_back(typeid(*h).name());
  });
  testing::internal::CaptureStdout();
  session.run();
  testing::internal::GetCapturedStdout();
  // The four pull-down boxes are built by run, after the desktop.
  std::vector<std::string> expected = {
      typeid(MenuBox).name(),        typeid(MenuBox).name(),         typeid(MenuBox).name(),
      typeid(MenuBox).name(),        typeid(Desktop).name(),         typeid(EditorApplication).name(),
      typeid(KeyboardPoller).name(), typeid(MousePoller).name(),     typeid(ClockView).name(),
      typeid(FileDialog).name(),     typeid(ClipboardWindow).name(), typeid(MenuBar).name()};
  // Compared outside the step, so a step that never ran fails here with an empty list.
  EXPECT_EQ(order, expected);
}

TEST_F(ApplicationTest, ArgumentsBecomeOpenEventsInOrderAndNoMoreThanNineteen) {
  std::vector<std::string> arguments = {"a.txt", "*.c", "b?.h", "c.txt"};
  // 4 + 21 makes 25 arguments, six more than may become events.
  for (int i = 0; i < 21; ++i) arguments.push_back("more" + std::to_string(i));
  // Local to the test, so it is destroyed before TearDown looks at the chain.
  EventSpy spy;
  // Exit closes the windows and the dialog they opened.
  session.keys({kAltX});
  testing::internal::CaptureStdout();
  session.run(arguments);
  testing::internal::GetCapturedStdout();

  std::vector<Event> opens;
  for (const Event& e : spy.seen) {
    if (e.code == evOpenFile || e.code == evOpenPattern) opens.push_back(e);
  }
  ASSERT_EQ(opens.size(), 19u);
  const struct {
    int16_t code;
    uint16_t value;
    const char* text;
  } first[] = {{evOpenFile, 0, "a.txt"},
               {evOpenPattern, 0, "*.c"},
               {evOpenPattern, 0, "b?.h"},
               {evOpenFile, 0, "c.txt"},
               {evOpenFile, 0, "more0"}};
  for (size_t i = 0; i < std::size(first); ++i) {
    EXPECT_EQ(opens[i].code, first[i].code) << i;
    EXPECT_EQ(opens[i].value, first[i].value) << i;
    // The event carries a pointer, read here after the run, so the text must still be alive.
    EXPECT_STREQ(paramAs<const char>(opens[i].param), first[i].text) << i;
  }
  // Indices 0 to 3 are the named arguments and more0 is index 4, so index 18 is more14; more15 to
  // more20 were dropped.
  EXPECT_STREQ(paramAs<const char>(opens[18].param), "more14");
}

TEST_F(ApplicationTest, AnErrorOverAWindowIsModalAndLeavesTheScreenAsItWas) {
  Window* window = nullptr;
  EventSpy* spy = nullptr;
  std::string beforeError;
  session.then([&] {
    window = new Window;
    window->setTitle(" W ");
    window->setBounds(20, 6, 60, 16);
    window->open();
    // The frame takes rows 0 and 10 of the window (6 and 16 on the screen), which leaves 1 to 9
    // for the interior.
    for (int row = 1; row < 10; ++row) window->fillRow(row, 'w', 0x17);
    spy = new EventSpy;
    // Copied after the window is filled and before the error is posted, so the box is the only
    // difference to undo.
    beforeError = screenBytes(console());
    postOrDrop(evError, 0, kOutOfMemory);
  });
  session.then([&] {
    // Up now, waiting for its key.
    MemoryConsole& c = console();
    EXPECT_EQ(c.characterAt(20, 6), 0xDA) << "the window's frame is not single while the box is up";
    EXPECT_EQ(picture(c, 31, 9, 48, 11),
              "#= ERROR ========#\n"
              "H                H\n"
              "H Out of Memory! H\n");
    EXPECT_EQ(trimmed(c.rowText(statusRow())), "PRESS ANY KEY TO CONTINUE");
    EXPECT_EQ(c.attributeAt(0, statusRow()), 0x1F);
    EXPECT_GE(c.flushes, 1);
    c.pushKey(printableKey('q'));
  });
  session.then([&] {
    EXPECT_EQ(screenBytes(console()), beforeError) << "the screen under the box was not restored";
    EXPECT_EQ(windowRing.currentWindow, window);
    EXPECT_TRUE(window->isActive());
    for (const Event& e : spy->seen) {
      EXPECT_NE(e.code, evKey) << "the key that closed the box reached a handler";
    }
    // The spy and the window belong to the test and must go before the run ends; a window has to
    // be closed before it is deleted.
    delete spy;
    window->close();
    delete window;
  });
  testing::internal::CaptureStdout();
  session.run();
  testing::internal::GetCapturedStdout();
}

TEST_F(ApplicationTest, WithoutMemoryForTheDesktopTheProgramRunsWithoutIt) {
  Application* app = nullptr;
  session.then([&] {
    for (EventHandler* h = dispatch.chainHead; h; h = h->next) {
      // The object is of the derived class EditorApplication, so a cast finds it where comparing
      // typeid with Application would not.
      if (auto* a = dynamic_cast<Application*>(h)) app = a;
    }
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->desktop, nullptr);
    EXPECT_EQ(trimmed(console().rowText(statusRow())),
              "Alt-X Exit Return/Down Pick option <- Previous menu -> Next menu");
    // With a desktop this event shows the user screen; without one the next step must find the
    // count still 0.
    postOrDrop(evUserScreen, 0, uintptr_t{0});
  });
  session.then([&] { EXPECT_EQ(console().userScreenShows, 0); });
  // The desktop is the first allocation after the banner.
  session.afterBanner = [] { FailingAllocator::failNext(); };
  testing::internal::CaptureStdout();
  session.run();
  testing::internal::GetCapturedStdout();
}

}  // namespace
