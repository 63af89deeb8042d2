#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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
    screen().pushKeys({kIns, kCtrlT, printableKey('a')});
  });
  then([&] {
    Window* w = windowRing.currentWindow;
    expectScreen(screen(), ScreenArea{w->x1, w->y2, w->x2, w->y2},
                 "╚═(00002::003)═════════════════════════════════════[Indent]═[View]═[Typeover]═█┘");
    screen().pushKeys({kIns, kCtrlT, printableKey('a')});
  });
  then([&] { postOrDrop(evCommand, cmSaveAs, uintptr_t{0}); });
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

// The window of each form opens at its line and column: a column counts
// characters, a tab as one (the tab of line 3 takes columns 2 to 9), and a
// line or column past the end is the last one.
TEST_F(CommandLineSessionTest, APlaceOnTheCommandLineOpensTheWindowThere) {
  struct PlaceCase {
    std::vector<std::string> arguments;
    std::string title;
    int32_t line;  // from 0
    int32_t column;
  } const cases[] = {
      {{"+3", "F"}, "F", 2, 0}, {{"+3:5", "F"}, "F", 2, 11},  {{"+3,5", "F"}, "F", 2, 11},
      {{"+", "F"}, "F", 4, 0},  {{"+999", "F"}, "F", 4, 0},   {{"F:4"}, "F", 3, 0},
      {{"F:4:2"}, "F", 3, 1},   {{"F:4:9"}, "F", 3, 4},       {{"F:2:"}, "F", 1, 0},
      {{"G:4"}, "G:4", 0, 0},   {{"+2", "G:4"}, "G:4", 1, 0},
  };
  for (const PlaceCase& c : cases) {
    dir.write("F", "one\ntwo\nab\tcdef\nfour\nfive");
    dir.write("G:4", "a\nb\n");
    dir.write("G", "");
    std::string shown;
    for (const std::string& a : c.arguments) shown += " " + a;
    then([&] {
      ASSERT_NE(window(), nullptr) << shown;
      EXPECT_STREQ(window()->fileName, c.title.c_str()) << shown;
      EXPECT_EQ(window()->lineNumber, c.line) << shown;
      EXPECT_EQ(window()->column, c.column) << shown;
      EXPECT_EQ(window()->modified, 0) << shown;
      screen().pushKey(kAltX);
    });
    EXPECT_EQ(run(c.arguments), 0) << shown;
  }
}

// A file big enough to be shown while it is read goes to its line as soon
// as the line is read, before the end; one past the end goes to the
// last line once the read is done. The console's clock makes the read slow.
TEST_F(CommandLineSessionTest, ABigFileGoesToItsLineWhileItIsStillRead) {
  std::string bytes;
  for (int i = 1; bytes.size() < (5u << 20); ++i) bytes += "line " + std::to_string(i) + "\n";
  dir.write("BIG", bytes);
  int32_t count = static_cast<int32_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  for (bool pastTheEnd : {false, true}) {
    SCOPED_TRACE(pastTheEnd ? "past the end" : "line 40");
    screen().millisecondStep = 40;
    constexpr int32_t kLine = 100000;  // well after the first screen's lines
    int placedPolls = 0;
    screen().whenPolled = [&] {
      auto* w = window();
      if (w == nullptr) return;
      EXPECT_LT(w->lineCount(), count);
      bool read = !pastTheEnd && w->lineCount() > kLine;
      EXPECT_EQ(w->lineNumber, read ? kLine - 1 : 0) << w->lineCount() << " lines read";
      if (read) ++placedPolls;
    };
    then([&] {
      screen().whenPolled = nullptr;
      if (!pastTheEnd) {
        EXPECT_GE(placedPolls, 1) << "placed before the end of the read";
      }
      ASSERT_NE(window(), nullptr);
      EXPECT_EQ(window()->lineCount(), count) << "the whole file is read";
      EXPECT_EQ(window()->lineNumber, pastTheEnd ? count - 1 : kLine - 1);
      screen().pushKey(kAltX);
    });
    EXPECT_EQ(run({pastTheEnd ? "+999999999" : "+" + std::to_string(kLine), "BIG"}), 0);
    screen().millisecondStep = 0;
  }
}

}  // namespace
