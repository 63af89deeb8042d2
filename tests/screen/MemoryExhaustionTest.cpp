#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "EditorInvariants.h"
#include "FailingAllocator.h"
#include "LineTexts.h"
#include "ScratchDirectory.h"
#include "ScreenSession.h"
#include "core/EventQueue.h"
#include "editwin/EditWindow.h"
#include "text/LineBuffer.h"

// A scripted session (open a file, type, mark a block, copy, cut, paste,
// move, delete, undo and redo, search, replace, open and leave dialogs and
// the menu, save; every change also recorded for undo)
// run once for every allocation it makes, with that allocation failing; and
// again with every allocation failing from the n-th on, and with every line
// allocation failing from the n-th on. Whatever fails: no crash, the buffer
// invariants hold after every key, a change the user asked for that did not
// happen was reported as "Out of Memory!" (or another message), and the file
// on disk holds either its old text or the text the window held when it
// was saved, with the old text in the backup.

namespace {

const std::string kOldText = "alpha\r\nbeta gamma\r\ndelta\r\nepsilon beta\r\n";
const std::string kOtherText = "included one\r\nincluded two\r\n";

// The file included and the name of the copy saved, beside the file.
std::string otherPath(const std::string& path) { return path.substr(0, path.rfind('/')) + "/other.txt"; }
std::string copyPath(const std::string& path) { return path.substr(0, path.rfind('/')) + "/copy.txt"; }

EditWindow* windowOf(const std::string& path) {
  for (EditWindow* w = windowRing.editWindowList; w != nullptr; w = w->nextEditWindow) {
    if (path == w->fileName) return w;
  }
  return nullptr;
}

// In a script: note the text, then F2; type the other file's name; type
// the copy's name, note the text, then Enter.
constexpr uint16_t kSaveMark = 0;
constexpr uint16_t kTypeOtherName = 1;
constexpr uint16_t kSaveAsMark = 2;

const std::vector<uint16_t> kScript = {
    // Type at the start and on the second line.
    printableKey('H'), printableKey('i'), kEnter, kDown, kEnd, printableKey('!'),
    // A block over two lines: copy it, cut it, paste it, move and delete it.
    kHome, kCtrlB, printableKey('b'), kDown, kDown, kCtrlB, printableKey('e'), kCtrlEnd, kCtrlB,
    printableKey('c'), kCtrlB, printableKey('k'), kCtrlHome, kCtrlB, printableKey('g'), kCtrlB,
    printableKey('t'), kDown, kCtrlB, printableKey('v'), kCtrlB, printableKey('i'), kCtrlB, printableKey('u'),
    kCtrlB, printableKey('d'),
    // Delete and restore a line; take the restore and the delete back,
    // make the delete again (each change was recorded, and the undo and
    // the redo record their inverse).
    kCtrlK, kCtrlU, kCtrlZ, kCtrlZ, kCtrlY,
    // Search (and stop at the first match), then replace with a question
    // for each match.
    kCtrlHome, kCtrlT, printableKey('f'), printableKey('b'), printableKey('e'), printableKey('t'),
    printableKey('a'), kEnter, printableKey('c'), kCtrlHome, kCtrlT, printableKey('r'), printableKey('t'),
    printableKey('a'), kTab, printableKey('T'), printableKey('A'), kEnter, printableKey('y'),
    printableKey('y'), printableKey('c'),
    // The file dialog and the menu, left again.
    kF3, kEsc, kF10, kRight, kEsc, kEsc, kSaveMark,
    // After the save: more typing; a file included; the clipboard shown and
    // left; the text saved under another name, and its window closed.
    printableKey('z'), kCtrlT, printableKey('i'), kTypeOtherName, kEnter, kAltE, printableKey('i'), kF6,
    kAltF, printableKey('a'), kSaveAsMark, kAltF3};

struct Outcome {
  long allocations = 0;
  long startupAllocations = 0;  // made before the first key: the screen, the menus, the open
  std::string textAtSave;       // the window's text as F2 was pressed
  std::string textAtSaveAs;     // and as the name for Save As was given
  bool savedAs = false;
  bool saved = false;         // the script reached the save
  std::string textAtEnd;      // the window's text at the end of the script
  bool windowOpen = false;    // the file window was there at the end
  bool messageShown = false;  // an error box or a question appeared
  std::string fault;          // the first broken invariant
};

// Built before the program, so that it stands at the end of the handler
// chain: it notes every error message posted, whether or not the error box
// could show it.
class ErrorSpy : public EventHandler {
 public:
  ErrorSpy() { activate(); }
  void handleEvent() override {
    if (dispatch.currentEvent.code == evError) posted = true;
  }
  bool posted = false;
};

bool screenShows(MemoryConsole& console, const char* text) {
  for (int row = 0; row < screenHeight(); ++row) {
    if (console.rowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Runs the script on the file, given as the program's argument; arm starts
// the failures.
Outcome runScript(const std::string& path, const std::function<void()>& arm) {
  Outcome out;
  ErrorSpy spy;
  ScreenSession session;
  MemoryConsole& console = session.console;
  // The console's own records are the test's, not the program's: room for
  // them is made before the count starts.
  console.delays.reserve(4096);
  auto look = [&] {
    if (out.fault.empty()) out.fault = allEditorsFault();
    for (const char* message :
         {"Out of Memory!", "Not enough Memory!", "Could not", "Sorry", "Save anyway?"}) {
      if (screenShows(console, message)) out.messageShown = true;
    }
  };
  // The failures start once the program has printed its banner: taking
  // over the screen, building the menus and opening the file are in them.
  static const std::function<void()>* armNow;
  armNow = &arm;
  session.afterBanner = [] { (*armNow)(); };
  bool first = true;
  for (uint16_t key : kScript) {
    session.then([&, key] {
      FailingAllocator::Hold hold;
      if (first) out.startupAllocations = FailingAllocator::allocations();
      look();
      if (first) out.windowOpen = windowOf(path) != nullptr;
      first = false;
      if (key == kSaveMark) {
        if (EditWindow* w = windowOf(path)) {
          out.textAtSave = savedText(*w);
          out.saved = true;
        }
        console.pushKey(kF2);
      } else if (key == kTypeOtherName) {
        console.pushText(otherPath(path));
      } else if (key == kSaveAsMark) {
        if (EditWindow* w = windowOf(path)) {
          out.textAtSaveAs = savedText(*w);
          out.savedAs = true;
        }
        console.pushText(copyPath(path));
        console.pushKey(kEnter);
      } else {
        console.pushKey(key);
      }
    });
  }
  session.then([&] {
    FailingAllocator::Hold hold;
    look();
    out.allocations = FailingAllocator::allocations();
    FailingAllocator::reset();
    setLineAllocationLimit(-1);
    if (EditWindow* w = windowOf(path)) out.textAtEnd = savedText(*w);
  });
  testing::internal::CaptureStdout();
  try {
    session.run({path});
  } catch (const std::bad_alloc&) {
    // The real program would end on the spot (std::terminate).
    out.fault = "an allocation that throws failed: the program would be ended";
  }
  testing::internal::GetCapturedStdout();
  if (spy.posted) out.messageShown = true;
  FailingAllocator::reset();
  setLineAllocationLimit(-1);
  // evQuit ends the loop with the windows still open; they go before the
  // next run.
  while (windowRing.currentWindow) {
    Window* w = windowRing.currentWindow;
    w->close();
    delete w;
  }
  return out;
}

class MemoryExhaustionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = scratch.path("notes.txt");
    // A clean run: what the script does when nothing fails.
    writeOld();
    clean = runScript(path, [] { FailingAllocator::reset(); });
    ASSERT_TRUE(clean.fault.empty()) << clean.fault;
    ASSERT_TRUE(clean.saved && clean.windowOpen);
    ASSERT_FALSE(clean.messageShown);
    ASSERT_EQ(fileBytes(path), clean.textAtSave);
    ASSERT_TRUE(clean.savedAs);
    ASSERT_EQ(fileBytes(scratch.path("copy.txt")), clean.textAtSaveAs);
    ASSERT_NE(clean.textAtSaveAs.find("included two"), std::string::npos) << "the include did not happen";
    ASSERT_NE(clean.textAtSave, kOldText) << "the script changes nothing";
    ASSERT_GT(clean.allocations, 0);
  }

  void writeOld() {
    std::remove(scratch.path("notes.txt.BAK").c_str());
    std::remove(scratch.path("copy.txt").c_str());
    std::ofstream(path, std::ios::binary) << kOldText;
    std::ofstream(scratch.path("other.txt"), std::ios::binary) << kOtherText;
  }

  // The checks of one run whose allocations failed from failedAt on.
  void check(const Outcome& out, const std::string& what, long failedAt) {
    EXPECT_TRUE(out.fault.empty()) << what << ": " << out.fault;
    const std::string onDisk = fileBytes(path);
    // A failure at the start can leave a menu without its later items, so
    // that a key of the script picks another one; a text written then is
    // still one the window held.
    EXPECT_TRUE(onDisk == kOldText || (out.saved && onDisk == out.textAtSave) ||
                (failedAt < clean.startupAllocations && out.savedAs && onDisk == out.textAtSaveAs))
        << what << ": the file holds neither its old text nor the saved one:\n"
        << onDisk;
    if (onDisk != kOldText) {
      // The old text, or (once Save As backed the window's file up again)
      // the text F2 wrote.
      const std::string backup = fileBytes(scratch.path("notes.txt.BAK"));
      EXPECT_TRUE(backup == kOldText || (out.saved && backup == out.textAtSave))
          << what << ": the backup lost the old text";
    }
    // Edits refused for want of memory leave the text as it was, without a
    // message; but a window that could not be opened, and a save that did
    // not write, must say so. (A menu item that cannot be made at the start
    // is left out without a word, and its shortcut with it: F2 may do
    // nothing after a failure at the start.)
    EXPECT_TRUE(out.windowOpen || out.messageShown)
        << what << ": the file did not open, and nothing said why";
    EXPECT_TRUE(!out.saved || onDisk != kOldText || out.messageShown || out.textAtSave == kOldText ||
                failedAt < clean.startupAllocations)
        << what << ": F2 wrote nothing, and nothing said why";
    // The copy holds the text as it was saved, or does not exist.
    const std::string copy = fileBytes(scratch.path("copy.txt"));
    EXPECT_TRUE(copy.empty() || (out.savedAs && copy == out.textAtSaveAs))
        << what << ": the copy holds something else:\n"
        << copy;
    EXPECT_EQ(fileBytes(scratch.path("other.txt")), kOtherText) << what << ": the included file changed";
    // A character of the name refused for want of memory is refused
    // without a word, as any typed character is: the text may then have
    // gone to a name one character short.
    bool writtenSomewhere = !copy.empty();
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path(""))) {
      if (fileBytes(entry.path().string()) == out.textAtSaveAs) writtenSomewhere = true;
    }
    // The slash before the name refused: the copy went beside the directory.
    std::string beside = scratch.path("");
    beside.pop_back();
    beside += "copy.txt";
    if (fileBytes(beside) == out.textAtSaveAs) writtenSomewhere = true;
    std::remove(beside.c_str());
    EXPECT_TRUE(writtenSomewhere || out.messageShown || failedAt < clean.startupAllocations)
        << what << ": Save As wrote nothing, and nothing said why";
  }

  ScratchDirectory scratch;
  std::string path;
  Outcome clean;
};

TEST_F(MemoryExhaustionTest, EveryFailedAllocationOfTheSessionIsSurvived) {
  for (long n = 0; n < clean.allocations; ++n) {
    writeOld();
    Outcome out = runScript(path, [n] { FailingAllocator::failAfter(n); });
    check(out, "allocation " + std::to_string(n) + " of " + std::to_string(clean.allocations) + " failing",
          n);
    if (HasFailure()) break;
  }
  std::printf("allocation points: %ld, %ld of them before the first key\n", clean.allocations,
              clean.startupAllocations);
}

TEST_F(MemoryExhaustionTest, MemoryRunningOutForGoodIsSurvived) {
  for (long n = 0; n < clean.allocations; ++n) {
    writeOld();
    Outcome out = runScript(path, [n] { FailingAllocator::failAllAfter(n); });
    check(out, "every allocation from " + std::to_string(n) + " failing", n);
    if (HasFailure()) break;
  }
}

TEST_F(MemoryExhaustionTest, LineStorageRunningOutIsSurvived) {
  // More line allocations than the session makes: the last limits fail nothing.
  for (long n = 0; n < 80; ++n) {
    writeOld();
    Outcome out = runScript(path, [n] {
      FailingAllocator::reset();
      setLineAllocationLimit(n);
    });
    check(out, "every line allocation from " + std::to_string(n) + " failing", clean.allocations);
    if (HasFailure()) break;
  }
}

}  // namespace
