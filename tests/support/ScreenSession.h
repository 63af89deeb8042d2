#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/EditorApplication.h"
#include "app/ProgramMain.h"
#include "core/EventHandler.h"
#include "core/EventQueue.h"
#include "editwin/EditWindow.h"
#include "journal/Journal.h"
#include "platform/Geometry.h"
#include "platform/KeyWords.h"
#include "platform/MemoryConsole.h"
#include "view/TextView.h"
#include "windows/StatusLine.h"
#include "windows/Window.h"
#include "windows/WindowRing.h"

// A screen row's text without its trailing blanks.
inline std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The whole program on an in-memory console, driven by a script. Each step
// runs when the program has used up every key given so far and waits for
// input (an idle pass of the loop, or a modal wait for a key such as the
// error box's); a step may look at the screen, push keys, post events or open
// windows. When the script is used up the program is sent evQuit, and any
// modal wait still open then is given Esc, so that the run always ends.
class ScreenSession {
 public:
  // On a terminal of columns x rows.
  explicit ScreenSession(int columns = kLayoutColumns, int rows = kLayoutRows)
      : console(true, columns, rows) {
    console.whenIdle = [this] { idle(); };
  }

  void then(std::function<void()> step) { steps.push_back(std::move(step)); }
  void keys(std::initializer_list<uint16_t> words) {
    std::vector<uint16_t> list(words);
    then([this, list] {
      for (uint16_t key : list) console.pushKey(key);
    });
  }

  // The terminal changes size; the next step runs after the program has
  // seen it (a pass of the loop later).
  void resize(int columns, int rows) {
    then([this, columns, rows] {
      console.resizeTerminal(columns, rows);
      waitAPass = true;
    });
  }

  // Runs the program with these command-line arguments; returns its status.
  int run(const std::vector<std::string>& arguments = {}) {
    EXPECT_EQ(windowRing.currentWindow, nullptr);
    dispatch.reset();
    statusLine.reset();
    windowRing.reset();
    viewState.reset();
    argumentWords = {"tiva"};
    argumentWords.insert(argumentWords.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : argumentWords) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The run's journals go to a directory of its own, unless the test
    // gave one.
    std::string made;
    if (journalDirectory.empty()) {
      char name[] = "/tmp/tiva-journals-XXXXXX";
      if (mkdtemp(name) != nullptr) made = name;
      Journal::setDirectory(made.c_str());
    } else {
      Journal::setDirectory(journalDirectory.c_str());
    }
    int status = runProgram(console, static_cast<int>(argumentWords.size()), argv.data(), afterBanner);
    // Windows a script left open outlive the run (it ends by evQuit, not by
    // closing them): their journals end with it.
    for (EditWindow* window = windowRing.editWindowList; window != nullptr; window = window->nextEditWindow) {
      window->journal.discard();
      window->journal.detach();
    }
    Journal::setDirectory(nullptr);
    if (!made.empty()) {
      EXPECT_EQ(std::system(("rm -rf '" + made + "'").c_str()), 0);
    }
    EXPECT_TRUE(steps.empty()) << "the program ended before the script was used up";
    return status;
  }

  // Where the run keeps its journals; a fresh directory when empty.
  std::string journalDirectory;

  MemoryConsole console;
  // Run by the program after the banner, where the real one installs its
  // signal handlers.
  void (*afterBanner)() = nullptr;

 private:
  void idle() {
    // Mouse states still queued are the script's too: each is taken on a
    // pass of its own.
    if (console.inputPending()) return;
    // The keyboard poller's read and the loop's wait can both come here in
    // one idle pass; when the first ran a step that posted events, the
    // second waits for them to be dispatched. Once only: a modal wait for a
    // key comes here again and again with the queue as it is.
    if (pendingEvents() > 0 && !skipped) {
      skipped = true;
      return;
    }
    skipped = false;
    if (waitAPass) {
      waitAPass = false;
      return;
    }
    if (!steps.empty()) {
      std::function<void()> step = std::move(steps.front());
      steps.pop_front();
      step();
    } else if (!quitPosted) {
      quitPosted = true;
      postOrDrop(evQuit, 0, uintptr_t{0});
    } else {
      console.pushKey(kEsc);
    }
  }

  std::deque<std::function<void()>> steps;
  std::vector<std::string> argumentWords;
  bool quitPosted = false;
  bool skipped = false;
  bool waitAPass = false;
};

// Runs a session with the banner kept off standard output; failures
// reported meanwhile go on there.
inline int runKeepingBannerOff(ScreenSession& session, const std::vector<std::string>& arguments) {
  testing::internal::CaptureStdout();
  int status = session.run(arguments);
  std::string out = testing::internal::GetCapturedStdout();
  size_t banner = out.find(bannerText());
  if (banner != std::string::npos) out.erase(banner, std::string(bannerText()).size());
  std::fputs(out.c_str(), stdout);
  return status;
}

// runKeepingBannerOff, and a check that the session closed its windows.
inline int runWithoutBanner(ScreenSession& session, const std::vector<std::string>& arguments) {
  int status = runKeepingBannerOff(session, arguments);
  EXPECT_EQ(windowRing.currentWindow, nullptr) << "the session left windows open";
  return status;
}
