#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OpenWindows.h"
#include "PostedEvents.h"
#include "ScratchDirectory.h"
#include "ScreenSession.h"
#include "app/EditorApplication.h"
#include "dialogs/InputDialog.h"
#include "dialogs/MessageBox.h"
#include "editwin/ClipboardWindow.h"
#include "editwin/FileWindow.h"
#include "filedialog/FileDialog.h"
#include "menus/EditorMenus.h"
#include "menus/MenuBar.h"
#include "windows/ClockView.h"
#include "windows/Window.h"

namespace {

// A window as the quit protocol meets it. answer says what a close request
// does: close at once, refuse (as a file window whose question was answered
// Cancel), or nothing yet (a question still open).
enum class Answer { close, refuse, wait };

class TestWindow : public Window {
 public:
  TestWindow(int place, Answer what) : answer(what) {
    setBounds(place, place + 1, place + 30, place + 8);
    open();
    // Opened from a step, while the menu entered for want of a window is
    // still up: as after a pick, the menu goes.
    windowRing.menuBar->leave();
  }
  bool closeRequest() override {
    ++requests;
    if (requestsSeen) ++*requestsSeen;
    if (answer == Answer::close) {
      closeNow();
    } else if (answer == Answer::refuse) {
      postOrDrop(evWindow, wvCloseRefused, self);
    }
    return true;
  }
  Answer answer;
  int requests = 0;
  // Counts requests where the test can still read them after the window is
  // gone.
  int* requestsSeen = nullptr;
};

const char kMenuStatus[] = "Alt-X Exit Return/Down Pick option <- Previous menu -> Next menu";

class EditorApplicationTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Windows a test left open go before the next run.
    closeOpenWindows();
    EXPECT_EQ(dispatch.chainHead, &spy) << "handlers left in the chain";
  }

  int run(const std::vector<std::string>& arguments = {}) { return runKeepingBannerOff(session, arguments); }

  // The evWindow events seen, as "value:window number" (the number is the
  // window's index in the list given, or - for a null param).
  std::vector<std::string> windowEvents(const std::vector<Window*>& windows) {
    std::vector<std::string> out;
    for (const Event& e : spy.seen) {
      if (e.code == evQuit) out.push_back("quit");
      if (e.code != evWindow) continue;
      std::string who = "-";
      for (size_t i = 0; i < windows.size(); ++i) {
        if (e.param == paramOf(windows[i])) who = std::to_string(i + 1);
      }
      out.push_back(std::to_string(e.value) + ":" + who);
    }
    return out;
  }

  EventSpy spy;
  ScreenSession session;
};

TEST_F(EditorApplicationTest, WithoutWindowsTheMenuIsEnteredAndF10DoesNothingMore) {
  int depth = -1;
  session.then([&] {
    EXPECT_EQ(windowRing.menuBar->menuMode, 1);
    EXPECT_EQ(trimmed(session.console.rowText(statusRow())), kMenuStatus);
    depth = statusLine.depth;
  });
  session.keys({kF10});
  session.then([&] {
    EXPECT_EQ(windowRing.menuBar->menuMode, 1);
    EXPECT_EQ(statusLine.depth, depth) << "a second entry pushed the hint again";
  });
  EXPECT_EQ(run(), 0);
}

TEST_F(EditorApplicationTest, F10EntersTheMenuOverAWindowAndEscLeavesIt) {
  TestWindow* w = nullptr;
  session.then([&] {
    w = new TestWindow(5, Answer::close);
    EXPECT_EQ(windowRing.menuBar->menuMode, 0) << "the menu was entered with a window open";
  });
  session.keys({kF10});
  session.then([&] {
    EXPECT_EQ(windowRing.menuBar->menuMode, 1);
    EXPECT_FALSE(w->isActive());
    EXPECT_EQ(trimmed(session.console.rowText(statusRow())), kMenuStatus);
  });
  session.keys({kEsc});
  session.then([&] {
    EXPECT_EQ(windowRing.menuBar->menuMode, 0);
    EXPECT_TRUE(w->isActive());
    EXPECT_EQ(trimmed(session.console.rowText(statusRow())), "Alt-X Exit F10 Menu");
  });
  run();
}

TEST_F(EditorApplicationTest, ExitClosesUnchangedWindowsOneByOneAndEnds) {
  std::vector<Window*> windows;
  session.then([&] {
    for (int i = 0; i < 3; ++i) windows.push_back(new TestWindow(i * 4, Answer::close));
  });
  session.keys({kAltX});
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  // The newest is on top and is asked first; evQuit only after the last.
  std::vector<std::string> expected = {"1:3", "2:3", "1:2", "2:2", "1:1", "2:1", "quit"};
  EXPECT_EQ(windowEvents(windows), expected);
}

TEST_F(EditorApplicationTest, ARefusalStopsTheQuitAndTheWindowsClosedBeforeStayClosed) {
  std::vector<Window*> windows;
  TestWindow* refusing = nullptr;
  int refusingRequests = 0;
  session.then([&] {
    windows.push_back(new TestWindow(0, Answer::close));
    refusing = new TestWindow(4, Answer::refuse);
    refusing->requestsSeen = &refusingRequests;
    windows.push_back(refusing);
    windows.push_back(new TestWindow(8, Answer::close));
  });
  session.keys({kAltX});
  session.then([&] {
    EXPECT_EQ(windowRing.currentWindow, refusing);
    EXPECT_EQ(refusing->next, windows[0]) << "the window below it is still open";
    EXPECT_EQ(refusing->requests, 1);
    std::vector<std::string> expected = {"1:3", "2:3", "1:2", "3:2"};
    EXPECT_EQ(windowEvents(windows), expected);
    // Exit again starts over: quitting was cleared.
    refusing->answer = Answer::close;
  });
  session.keys({kAltX});
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(refusingRequests, 2);
}

// Fills the queue to the brim when it sees the Exit command, before the
// application does (it is newer, so it sees each event first).
class QueueFiller : public EventHandler {
 public:
  QueueFiller() { activate(); }
  void handleEvent() override {
    if (dispatch.currentEvent.code != evCommand || dispatch.currentEvent.value != cmExit || done) return;
    done = true;
    while (postEvent(kUnheard, 0, uintptr_t{0})) {
    }
  }
  static constexpr int16_t kUnheard = 9999;  // no handler takes it
  bool done = false;
};

TEST_F(EditorApplicationTest, AnExitLostToAFullQueueCanBeGivenAgain) {
  std::vector<Window*> windows;
  QueueFiller* filler = nullptr;
  session.then([&] {
    windows.push_back(new TestWindow(0, Answer::close));
    filler = new QueueFiller;
  });
  session.keys({kAltX});
  session.then([&] {
    EXPECT_EQ(windowRing.currentWindow, windows[0]) << "the close request found no room";
    delete filler;
  });
  session.keys({kAltX});
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(windowRing.currentWindow, nullptr) << "the second Exit was not taken";
  std::vector<std::string> expected = {"1:1", "2:1", "quit"};
  EXPECT_EQ(windowEvents(windows), expected);
}

TEST_F(EditorApplicationTest, ExitWhileAQuestionIsOpenPostsNothingMore) {
  TestWindow* asking = nullptr;
  session.then([&] { asking = new TestWindow(0, Answer::wait); });
  session.keys({kAltX});
  session.keys({kAltX});
  session.then([&] {
    EXPECT_EQ(asking->requests, 1);
    EXPECT_EQ(windowEvents({asking}), std::vector<std::string>{"1:1"});
    // The answer arrives: the window closes, and the quit goes on to its end.
    asking->closeNow();
  });
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(windowEvents({asking}), (std::vector<std::string>{"1:1", "2:1", "quit"}));
}

TEST_F(EditorApplicationTest, ClosingTheLastWindowByHandEntersTheMenuAndTheProgramRunsOn) {
  session.then([&] { new TestWindow(0, Answer::close); });
  session.keys({kAltF3});
  session.then([&] {
    EXPECT_EQ(windowRing.currentWindow, nullptr);
    EXPECT_EQ(windowRing.menuBar->menuMode, 1);
  });
  // Only the session's own evQuit, at the end of the script, ends the run.
  run();
  int quits = 0;
  for (const Event& e : spy.seen) quits += e.code == evQuit;
  EXPECT_EQ(quits, 1);
}

TEST_F(EditorApplicationTest, WindowCommandsAreAddressedToTheCurrentWindow) {
  const struct {
    int command;
    int16_t code;
  } cases[] = {{cmSave, evSave}, {cmCut, evCut}, {cmExtract, evCopy}, {cmPaste, evPaste}, {cmZoom, evZoom}};
  Window* w = nullptr;
  session.then([&] {
    for (const auto& c : cases) postOrDrop(evCommand, static_cast<uint16_t>(c.command), uintptr_t{0});
  });
  session.then([&] {
    w = new TestWindow(0, Answer::close);
    for (const auto& c : cases) postOrDrop(evCommand, static_cast<uint16_t>(c.command), uintptr_t{0});
  });
  run();
  std::vector<uintptr_t> params[2];
  for (const Event& e : spy.seen) {
    for (const auto& c : cases) {
      if (e.code != c.code) continue;
      EXPECT_EQ(e.value, 0) << c.command;
      (params[0].size() < std::size(cases) ? params[0] : params[1]).push_back(e.param);
    }
  }
  ASSERT_EQ(params[0].size(), std::size(cases));
  ASSERT_EQ(params[1].size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(params[0][i], 0u) << "with no window, command " << cases[i].command;
    EXPECT_EQ(params[1][i], paramOf(w)) << "command " << cases[i].command;
  }
}

TEST_F(EditorApplicationTest, ShortcutsRingUserScreenAndClock) {
  Window* one = nullptr;
  Window* two = nullptr;
  session.then([&] {
    one = new TestWindow(0, Answer::close);
    two = new TestWindow(4, Answer::close);
  });
  session.keys({kF6});
  session.then([&] { EXPECT_EQ(windowRing.currentWindow, one); });
  session.keys({kAltF6});
  session.then([&] { EXPECT_EQ(windowRing.currentWindow, two); });
  session.keys({kAltF5});
  session.then([&] {
    EXPECT_EQ(session.console.userScreenShows, 1);
    session.console.pushKey(printableKey('q'));
  });
  session.then([&] {
    EXPECT_FALSE(session.console.onUserScreen);
    // Date & time has no shortcut: picked from the system menu.
    postOrDrop(evCommand, cmDateTime, uintptr_t{0});
  });
  session.then([&] {
    EXPECT_EQ(windowRing.clock->shown, 1);
    postOrDrop(evCommand, cmDateTime, uintptr_t{0});
  });
  session.then([&] {
    EXPECT_EQ(windowRing.clock->shown, 0);
    // Unknown numbers do nothing.
    postOrDrop(evCommand, 99, uintptr_t{0});
  });
  session.keys({kAltF3});
  session.then([&] { EXPECT_EQ(windowRing.currentWindow, one); });
  run();
}

// The windows of the ring from the top down, by title.
std::vector<std::string> ringTitles() {
  std::vector<std::string> titles;
  Window* w = windowRing.currentWindow;
  if (!w) return titles;
  do {
    titles.push_back(w->title);
    w = w->next;
  } while (w != windowRing.currentWindow);
  return titles;
}

// File commands on real files in a scratch directory of their own.
class FileCommandTest : public EditorApplicationTest {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "b.txt"}) scratch.write(name, std::string(name) + "\r\n");
  }
  std::string path(const char* name) const { return scratch.path(name); }

  ScratchDirectory scratch;
  const std::string directory = scratch.root;
};

TEST_F(FileCommandTest, AFileAPatternAndAFileOpenInThatOrder) {
  session.then([&] {
    std::vector<std::string> expected = {path("b.txt"), " Open File ", path("a.txt")};
    EXPECT_EQ(ringTitles(), expected);
    EXPECT_EQ(windowRing.menuBar->menuMode, 0);
  });
  session.keys({kAltX});
  EXPECT_EQ(run({path("a.txt"), directory + "/*.txt", path("b.txt")}), 0);
  EXPECT_EQ(windowRing.currentWindow, nullptr);
}

TEST_F(FileCommandTest, AFileAlreadyOpenComesToTheTopInsteadOfLoadingAgain) {
  std::string again = directory + "/./a.txt";
  session.then([&] {
    EXPECT_EQ(ringTitles().size(), 2u);
    postOrDrop(evOpenFile, 0, again.c_str());
  });
  session.then([&] {
    std::vector<std::string> expected = {path("a.txt"), path("b.txt")};
    EXPECT_EQ(ringTitles(), expected);
    // Blank names do nothing.
    postOrDrop(evOpenFile, 0, " \t");
    postOrDrop(evOpenFile, 0, uintptr_t{0});
  });
  session.then([&] { EXPECT_EQ(ringTitles().size(), 2u); });
  session.keys({kAltX});
  EXPECT_EQ(run({path("a.txt"), path("b.txt")}), 0);
}

TEST_F(FileCommandTest, NewOpensAnUntitledWindowAndSaveAsWantsAFileWindowOnTop) {
  session.then([&] { postOrDrop(evCommand, cmClipboard, uintptr_t{0}); });
  session.then([&] {
    EXPECT_EQ(ringTitles(), std::vector<std::string>{" CLIPBOARD "});
    postOrDrop(evCommand, cmSaveAs, uintptr_t{0});
  });
  session.then([&] {
    EXPECT_EQ(ringTitles(), std::vector<std::string>{" CLIPBOARD "})
        << "Save as opened a dialog for the clipboard";
    postOrDrop(evCommand, cmNew, uintptr_t{0});
  });
  session.then([&] {
    EXPECT_EQ(ringTitles(), (std::vector<std::string>{"noname.txt", " CLIPBOARD "}));
    postOrDrop(evCommand, cmSaveAs, uintptr_t{0});
  });
  session.then([&] {
    EXPECT_EQ(ringTitles(), (std::vector<std::string>{" Save as... ", "noname.txt", " CLIPBOARD "}));
    // The name chosen goes to the file window, which writes itself there.
    windowRing.fileDialog->pathField.place(
        windowRing.fileDialog->pathField.TextView::x1, windowRing.fileDialog->pathField.TextView::y1,
        windowRing.fileDialog->pathField.TextView::x2, windowRing.fileDialog->pathField.TextView::y1,
        path("new.txt").c_str());
    session.console.pushKey(kEnter);
  });
  session.then([&] {
    EXPECT_EQ(ringTitles(), (std::vector<std::string>{path("new.txt"), " CLIPBOARD "}));
    EXPECT_EQ(access(path("new.txt").c_str(), F_OK), 0);
  });
  session.keys({kAltX});
  EXPECT_EQ(run(), 0);
}

// The name chosen in Save as goes to the window that asked for it, whichever
// window lies under the dialog when it is chosen; when that window has been
// closed meanwhile, nothing is saved.
TEST_F(FileCommandTest, SaveAsGoesToTheWindowThatAskedForIt) {
  auto chooseInDialog = [&](const char* name) {
    windowRing.fileDialog->select();
    windowRing.fileDialog->pathField.setText(path(name).c_str());
    session.console.pushKey(kEnter);
  };
  session.then([&] { postOrDrop(evCommand, cmSaveAs, uintptr_t{0}); });
  session.then([&] {
    ASSERT_EQ(ringTitles(), (std::vector<std::string>{" Save as... ", path("b.txt"), path("a.txt")}));
    windowRing.currentWindow->prev->select();  // a.txt comes up over the dialog
    chooseInDialog("new.txt");
  });
  session.then([&] {
    EXPECT_EQ(ringTitles(), (std::vector<std::string>{path("new.txt"), path("a.txt")}));
    EXPECT_EQ(scratch.read("new.txt"), "b.txt\r\n");
    postOrDrop(evCommand, cmSaveAs, uintptr_t{0});
  });
  session.then([&] {
    windowRing.currentWindow->next->select();
    postOrDrop(evWindow, wvCloseRequest, windowRing.currentWindow->self);  // new.txt, unchanged
  });
  session.then([&] {
    ASSERT_EQ(ringTitles(), (std::vector<std::string>{" Save as... ", path("a.txt")}));
    chooseInDialog("other.txt");
  });
  session.then([&] {
    EXPECT_EQ(ringTitles(), std::vector<std::string>{path("a.txt")});
    EXPECT_EQ(access(path("other.txt").c_str(), F_OK), -1);
  });
  session.keys({kAltX});
  EXPECT_EQ(run({path("a.txt"), path("b.txt")}), 0);
}

TEST_F(FileCommandTest, AboutAndShellCommand) {
  session.then([&] { postOrDrop(evCommand, cmAbout, uintptr_t{0}); });
  session.then([&] {
    ASSERT_NE(dynamic_cast<MessageBox*>(windowRing.currentWindow), nullptr);
    EXPECT_STREQ(windowRing.currentWindow->title, " About TIVA ");
    EXPECT_NE(session.console.rowText(windowRing.currentWindow->y1 + 2).find("TIVA, the text editor"),
              std::string::npos);
    session.console.pushKey(kEnter);
  });
  session.then([&] {
    EXPECT_EQ(windowRing.currentWindow, nullptr);
    postOrDrop(evCommand, cmShellCommand, uintptr_t{0});
  });
  session.then([&] {
    ASSERT_NE(dynamic_cast<InputDialog*>(windowRing.currentWindow), nullptr);
    session.console.pushText("echo hi");
    session.console.pushKey(kEnter);
  });
  session.then([&] {
    EXPECT_EQ(session.console.commandsRun, std::vector<std::string>{"echo hi"});
    EXPECT_EQ(windowRing.currentWindow, nullptr);
  });
  run();
}

}  // namespace
