#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "ScreenPicture.h"
#include "ScreenSession.h"
#include "filedialog/FileDialog.h"
#include "screen/Screen.h"

namespace {

bool screenShows(MemoryConsole& console, const std::string& text) {
  for (int row = desktopTop(); row <= desktopBottom(); ++row) {
    if (console.rowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The whole program: a wildcard argument opens the dialog, and the file
// picked in its list opens in a window.
TEST(FileDialogSessionTest, AWildcardArgumentOpensTheDialogAndAPickOpensTheFile) {
  ScratchDirectory tree;
  {
    std::ofstream(tree.path("first.txt")) << "the first file\n";
    std::ofstream(tree.path("second.txt")) << "the second file\n";
  }
  ScreenSession session;
  session.then([&] {
    MemoryConsole& c = session.console;
    // Centred on the desktop: the pattern's directory in the path field
    // and below the list, the files by name with their sizes.
    expectScreen(c, ScreenArea{26, 2, 54, 21}, tree.shown(R"(
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒╔═(≈)═══ Open File ═══════╗▒
▒║Path                     ║▒
▒║/tmp/tiva-scratch-XXXXXX/║▒
▒║Files                    ║▒
▒║ first.txt            15 ║▒
▒║ second.txt           16 ║▒
▒║/.                       ║▒
▒║/..                      ║▒
▒║                         ║▒
▒║                         ║▒
▒║                         ║▒
▒║                         ║▒
▒║                         ║▒
▒║                         ║▒
▒║                         ║▒
▒║                         ║▒
▒║/tmp...a-scratch-XXXXXX  ║▒
▒╚═════════════════════════╝▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
)"));
    c.pushKeys({kEnter, kDown, kEnter});  // list, then pick the second file
  });
  session.then([&] {
    MemoryConsole& c = session.console;
    EXPECT_TRUE(screenShows(c, "the second file"));
    EXPECT_FALSE(windowRing.fileDialog->flags & kViewShown);
    // Exit, so that no window outlives the run and troubles the next test.
    c.pushKey(kAltX);
  });
  testing::internal::CaptureStdout();
  int status = session.run({tree.path("*.txt")});
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(windowRing.currentWindow, nullptr);
}

bool rowShows(MemoryConsole& console, int row, const std::string& text) {
  return console.rowShown(row).find(text) != std::string::npos;
}

// Names are listed by their characters, padded by cells so that the sizes
// line up; a name that is no UTF-8 shows its stray byte as a PC glyph in the
// marked colour. Each opens by its own bytes, shows in the window's title,
// and saves back under them.
TEST(FileDialogSessionTest, Utf8NamesAreListedPickedAndOpened) {
  ScratchDirectory tree;
  const std::string resume = "r\xC3\xA9sum\xC3\xA9.txt", japan = "\xE6\x97\xA5\xE6\x9C\xAC.txt";
  const std::string bad = "bad\xFF.txt";
  tree.write("a.txt", "plain\n");
  tree.write(bad, "stray\n");
  tree.write(resume, "accents\n");
  tree.write(japan, "wide\n");
  for (int pick = 1; pick <= 2; ++pick) {
    SCOPED_TRACE(pick);
    ScreenSession session;
    session.then([&] {
      MemoryConsole& c = session.console;
      // Twelve cells for the name, then the size in ten.
      auto entry = [](const std::string& shown, int cells, const char* size) {
        return " " + shown + std::string(static_cast<size_t>(12 - cells), ' ') + " " +
               std::string(10 - std::strlen(size), ' ') + size + " ";
      };
      EXPECT_EQ(c.rowText(7).substr(28, 25), " a.txt                 6 ");
      EXPECT_TRUE(rowShows(c, 8, entry("bad\xC2\xA0.txt", 8, pick == 1 ? "6" : "7")));
      EXPECT_EQ(c.attributeAt(32, 8), markedAttribute());
      EXPECT_NE(c.attributeAt(33, 8), markedAttribute());
      EXPECT_TRUE(rowShows(c, 9, entry(resume, 10, "8")));
      EXPECT_TRUE(rowShows(c, 10, entry(japan, 8, "5")));
      EXPECT_EQ(planeAt(30, 10), kWideTail);
      c.pushKeys({kEnter, kDown});
      if (pick == 2) c.pushKey(kDown);
      c.pushKey(kEnter);
    });
    session.then([&] {
      MemoryConsole& c = session.console;
      EXPECT_FALSE(windowRing.fileDialog->flags & kViewShown);
      EXPECT_TRUE(screenShows(c, pick == 1 ? "stray" : "accents"));
      if (pick == 1) {
        EXPECT_TRUE(rowShows(c, 1, "bad\xC2\xA0.txt"));
      } else {
        EXPECT_TRUE(rowShows(c, 1, resume));
      }
      c.pushKeys({printableKey('!'), kF2, kAltX});
    });
    testing::internal::CaptureStdout();
    int status = session.run({tree.path("*.txt")});
    std::string out = testing::internal::GetCapturedStdout();
    std::fputs(out.c_str(), stdout);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(windowRing.currentWindow, nullptr);
  }
  EXPECT_EQ(fileBytes(tree.path(bad)), "!stray\n");
  EXPECT_EQ(fileBytes(tree.path(resume)), "!accents\n");
}

// A name typed in the dialog is UTF-8: the new file is made under those
// bytes and opens again by the same name typed.
TEST(FileDialogSessionTest, ATypedUtf8NameIsSavedAndOpenedAgain) {
  ScratchDirectory tree;
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(tree.root.c_str()), 0);
  const std::string name = "r\xC3\xA9sum\xC3\xA9.txt";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ScreenSession session;
    session.keys({kF3});
    session.then([&] {
      session.console.pushUnicodeText(name);
      EXPECT_TRUE(rowShows(session.console, 5, "*.*"));
    });
    session.then([&] {
      EXPECT_TRUE(rowShows(session.console, 5, name));
      session.console.pushKey(kEnter);
    });
    session.then([&] {
      MemoryConsole& c = session.console;
      EXPECT_TRUE(rowShows(c, 1, name));
      if (round == 0) {
        c.pushUnicodeText("caf\xC3\xA9");
        c.pushKeys({kF2, kAltX});
      } else {
        EXPECT_TRUE(rowShows(c, 2, "caf\xC3\xA9"));
        c.pushKey(kAltX);
      }
    });
    testing::internal::CaptureStdout();
    int status = session.run();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(chdir(here), 0);
  EXPECT_EQ(fileBytes(tree.path(name)), "caf\xC3\xA9");
}

// The dialog's path field edits a name by whole characters: the cursor
// steps over a wide one in one key, Backspace and typeover take whole ones.
TEST(FileDialogSessionTest, ThePathFieldStepsOverWholeCharacters) {
  ScratchDirectory tree;
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(tree.root.c_str()), 0);
  const std::string sun = "\xE6\x97\xA5", e = "\xC3\xA9";
  struct Step {
    std::vector<uint16_t> keys;
    std::string typed;
    int column;  // of the cursor, from the field's start
    std::string text;
  };
  const std::vector<Step> steps = {
      {{}, "a" + e + sun + "b", 5, "a" + e + sun + "b"},
      {{kLeft}, "", 4, "a" + e + sun + "b"},
      {{kLeft}, "", 2, "a" + e + sun + "b"},
      {{kLeft}, "", 1, "a" + e + sun + "b"},
      {{kRight, kRight}, "", 4, "a" + e + sun + "b"},
      {{kBackspace}, "", 2, "a" + e + "b"},
      {{kBackspace}, "", 1, "ab"},
      {{kIns}, sun, 3, "a" + sun},
  };
  ScreenSession session;
  session.keys({kF3});
  for (const Step& step : steps) {
    session.then([&] {
      for (uint16_t key : step.keys) session.console.pushKey(key);
      session.console.pushUnicodeText(step.typed);
    });
    session.then([&] {
      SCOPED_TRACE(step.text);
      EXPECT_EQ(session.console.cursorColumn(), 28 + step.column);
      EXPECT_TRUE(rowShows(session.console, 5, "\xE2\x95\x91" + step.text + " "));
      EXPECT_STREQ(windowRing.fileDialog->pathField.currentText(), step.text.c_str());
    });
  }
  session.keys({kEsc, kAltX});
  testing::internal::CaptureStdout();
  int status = session.run();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Failure"), std::string::npos) << out;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(chdir(here), 0);
}

// Every cell of the screen: its PC byte, attribute and plane entry.
std::vector<uint64_t> cells(MemoryConsole& console) {
  std::vector<uint64_t> all;
  for (int row = 0; row < screenHeight(); ++row) {
    for (int column = 0; column < screenWidth(); ++column) {
      all.push_back(uint64_t{planeAt(column, row)} << 16 | uint64_t{console.attributeAt(column, row)} << 8 |
                    console.characterAt(column, row));
    }
  }
  return all;
}

// A dialog opened over a UTF-8 text and closed gives back every cell it
// covered, the characters of the plane with them: the file dialog, the
// line number's input dialog and the search dialog.
TEST(FileDialogSessionTest, ADialogOverUtf8TextGivesBackEveryCell) {
  ScratchDirectory tree;
  std::string line = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 e\xCC\x81 ";
  std::string text;
  for (int i = 0; i < 24; ++i)
    text += std::string(static_cast<size_t>(i % 5), ' ') + line + line + line + "\n";
  tree.write("u.txt", text);
  const std::vector<std::vector<uint16_t>> openings = {
      {kF3}, {kCtrlT, printableKey('L')}, {kCtrlT, printableKey('F')}};
  const std::vector<std::vector<uint16_t>> closings = {{kEsc}, {kAltF3}, {kAltF3}};
  ScreenSession session;
  std::vector<uint64_t> before;
  for (size_t i = 0; i < openings.size(); ++i) {
    session.then([&, i] {
      before = cells(session.console);
      EXPECT_NE(planeAt(5, 2), 0u);
      for (uint16_t key : openings[i]) session.console.pushKey(key);
    });
    session.then([&, i] {
      EXPECT_NE(cells(session.console), before);
      for (uint16_t key : closings[i]) session.console.pushKey(key);
    });
    session.then([&, i] {
      SCOPED_TRACE(i);
      EXPECT_EQ(cells(session.console), before);
    });
  }
  session.keys({kAltX});
  testing::internal::CaptureStdout();
  int status = session.run({tree.path("u.txt")});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Failure"), std::string::npos) << out;
  EXPECT_EQ(status, 0);
}

}  // namespace
