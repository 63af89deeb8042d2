#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "LineTexts.h"
#include "ScratchDirectory.h"
#include "ScreenPicture.h"
#include "ScreenSession.h"
#include "app/EditorApplication.h"
#include "core/EventQueue.h"
#include "editing/Editor.h"
#include "editwin/FileWindow.h"
#include "files/FileServices.h"
#include "menus/EditorMenus.h"

namespace {

// Standard input for the length of a test: a pipe already written and
// closed, or a file, as "tiva - <file" gives it. The program's own standard
// input comes back afterwards.
class StandardInput {
 public:
  static StandardInput pipeOf(const std::string& bytes) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
    return StandardInput(ends[0]);
  }
  static StandardInput fileAt(const std::string& path) { return StandardInput(open(path.c_str(), O_RDONLY)); }
  ~StandardInput() {
    dup2(saved, STDIN_FILENO);
    close(saved);
  }
  StandardInput(const StandardInput&) = delete;
  StandardInput& operator=(const StandardInput&) = delete;

 private:
  explicit StandardInput(int fd) : saved(dup(STDIN_FILENO)) {
    EXPECT_GE(fd, 0);
    dup2(fd, STDIN_FILENO);
    close(fd);
  }
  int saved;
};

class CommandLineSessionTest : public InScratchDirectory {
 protected:
  int run(const std::vector<std::string>& arguments) { return runWithoutBanner(session, arguments); }
  void then(std::function<void()> step) { session.then(std::move(step)); }
  MemoryConsole& screen() { return session.console; }
  FileWindow* window() { return dynamic_cast<FileWindow*>(windowRing.currentWindow); }
  bool shows(const std::string& text) {
    for (int y = 0; y < screenHeight(); ++y) {
      if (screen().rowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // F2 on a window without a name asks for one: the text goes there.
  void saveAsNew(const std::string& name) {
    then([this] { screen().pushKey(kF2); });
    then([this, name] {
      EXPECT_TRUE(shows("Save New File As"));
      screen().pushText(name);
      screen().pushKey(kEnter);
    });
  }

  ScreenSession session;
};

TEST_F(CommandLineSessionTest, APipeOfThreeLinesOpensAWindowWithoutANameThatSavingNames) {
  StandardInput input = StandardInput::pipeOf("a\nb\nc\n");
  then([&] {
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"a", "b", "c", ""}));
    EXPECT_NE(screen().rowText(1).find("noname.txt"), std::string::npos);
    EXPECT_EQ(window()->modified, 1) << "nothing of the input is on disk";
  });
  saveAsNew(dir.path("OUT.TXT"));
  // Saved, it closes without a question.
  then([&] { screen().pushKey(kAltX); });
  EXPECT_EQ(run({"-"}), 0);
  EXPECT_EQ(dir.read("OUT.TXT"), "a\nb\nc\n");
}

TEST_F(CommandLineSessionTest, AnEmptyPipeGivesOneEmptyLineThatExitStillAsksAbout) {
  StandardInput input = StandardInput::pipeOf("");
  then([&] {
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{""}));
    screen().pushKey(kAltX);
  });
  then([&] {
    EXPECT_TRUE(shows("Would you like to save"));
    screen().pushKey(printableKey('n'));
  });
  EXPECT_EQ(run({"-"}), 0);
}

// The first block read is all ASCII; the UTF-8 after it makes the text a
// UTF-8 one, and the stray byte, the NUL and the CR LF come back as they
// came.
TEST_F(CommandLineSessionTest, BinaryInputKeepsItsBytesAndItsSetIsTheWholeInputs) {
  std::string bytes;
  while (bytes.size() < 300000) bytes += "plain ascii line\n";
  for (int i = 0; i < 20; ++i) bytes += "caf\xC3\xA9 ";
  bytes += "\n\x00nul\xFFstray\r\nend";
  bytes.insert(bytes.size() - 17, 1, '\0');
  dir.write("IN.BIN", bytes);
  StandardInput input = StandardInput::fileAt(dir.path("IN.BIN"));
  then([&] {
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->charSet, CharSet::kUtf8);
  });
  saveAsNew(dir.path("OUT.BIN"));
  then([&] { screen().pushKey(kAltX); });
  EXPECT_EQ(run({"-"}), 0);
  EXPECT_TRUE(dir.read("OUT.BIN") == bytes) << "the saved input differs from what came";
}

// Past the memory left the read stops: what came stays, and the window
// still asks to be saved.
TEST_F(CommandLineSessionTest, InputBeyondTheMemoryLeftKeepsWhatFits) {
  std::string bytes;
  for (int i = 0; bytes.size() < 600000; ++i) bytes += "line " + std::to_string(i) + "\n";
  dir.write("IN.TXT", bytes);
  StandardInput input = StandardInput::fileAt(dir.path("IN.TXT"));
  setAvailableMemoryForTests(100000);
  then([&] {
    EXPECT_TRUE(shows("Not enough Memory!"));
    screen().pushKey(kEsc);
  });
  then([&] {
    ASSERT_NE(window(), nullptr);
    std::vector<std::string> lines = lineTexts(*window());
    ASSERT_GT(lines.size(), 2u);
    EXPECT_LT(lines.size(), 60000u);
    EXPECT_EQ(lines[0], "line 0");
    EXPECT_EQ(lines[lines.size() - 2], "line " + std::to_string(lines.size() - 2));
    screen().pushKey(kAltX);
  });
  then([&] {
    EXPECT_TRUE(shows("Would you like to save"));
    screen().pushKey(printableKey('n'));
  });
  EXPECT_EQ(run({"-"}), 0);
  setAvailableMemoryForTests(0);
}

// A view refuses typing, block changes, Cut, Paste and Include, each with
// its message; Extract works, the marks stand on the frame's bottom row,
// Save As writes a copy and the window stays a view that closes without a
// question.
TEST_F(CommandLineSessionTest, AViewRefusesEveryChangeYetExtractsAndSavesACopy) {
  dir.write("V.TXT", "one\ntwo\n");
  auto refused = [&](std::vector<uint16_t> keys) {
    then([&, keys] {
      for (uint16_t key : keys) screen().pushKey(key);
    });
    then([&, keys] {
      ASSERT_NE(window(), nullptr);
      EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"one", "two", ""}));
      EXPECT_NE(screen().rowText(statusRow()).find("View only: this text cannot be changed"),
                std::string::npos)
          << "after key " << std::hex << keys.back();
      EXPECT_EQ(window()->modified, 0);
      screen().pushKey(kEnd);  // any key clears the message
    });
  };
  then([&] { ASSERT_NE(window(), nullptr); });
  refused({printableKey('x')});
  refused({kEnter});
  refused({kDel});
  refused({kCtrlK});
  refused({kBackspace});
  // The first line as the block, extracted to the clipboard.
  then([&] { screen().pushKeys({kHome, kCtrlB, printableKey('b'), kDown, kCtrlB, printableKey('e')}); });
  then([&] { screen().pushKeys({kCtrlB, printableKey('t')}); });
  then([&] {
    ASSERT_NE(clipboard(), nullptr);
    EXPECT_EQ(lineTexts(*clipboard()), (std::vector<std::string>{"one", ""}));
  });
  refused({kCtrlB, printableKey('k')});
  refused({kCtrlB, printableKey('g')});
  refused({kCtrlB, printableKey('v')});
  refused({kCtrlT, printableKey('i')});
  then([&] {
    EXPECT_FALSE(shows("Include File"));
    screen().pushKey(kIns);
  });
  then([&] {
    Window* w = windowRing.currentWindow;
    expectScreen(screen(), ScreenArea{w->x1, w->y2, w->x2, w->y2},
                 "╚═(00002::003)══════════════════════════════════════════════[View]═[Typeover]═█┘");
    screen().pushKey(kIns);
    postOrDrop(evCommand, cmSaveAs, uintptr_t{0});
  });
  then([&] {
    screen().pushText(dir.path("COPY.TXT"));
    screen().pushKey(kEnter);
  });
  refused({printableKey('x')});
  then([&] {
    EXPECT_NE(screen().rowText(1).find("COPY.TXT"), std::string::npos);
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"-R", "V.TXT"}), 0);
  EXPECT_EQ(dir.read("V.TXT"), "one\ntwo\n");
  EXPECT_EQ(dir.read("COPY.TXT"), "one\ntwo\n");
}

}  // namespace
