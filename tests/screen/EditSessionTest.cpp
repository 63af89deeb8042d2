#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "LineTexts.h"
#include "ScratchDirectory.h"
#include "ScreenPicture.h"
#include "ScreenSession.h"
#include "app/EditorApplication.h"
#include "editwin/ClipboardWindow.h"
#include "editwin/EditWindow.h"
#include "editwin/FileWindow.h"
#include "files/FileServices.h"
#include "menus/MenuBar.h"
#include "platform/KeyDecoder.h"
#include "platform/Unicode.h"
#include "text/LineBuffer.h"
#include "windows/ClockView.h"
#include "windows/Window.h"

namespace {

// Whole sessions of the program on files in a scratch directory, which is
// the current directory while the test runs.
class EditSessionTest : public InScratchDirectory {
 protected:
  std::string read(const std::string& name) {
    std::ifstream in(dir.path(name), std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) { return access(dir.path(name).c_str(), F_OK) == 0; }

  int run(const std::vector<std::string>& arguments = {}) { return runWithoutBanner(session, arguments); }

  MemoryConsole& screen() { return session.console; }
  void keys(std::initializer_list<uint16_t> words) { session.keys(words); }
  void type(const std::string& text) {
    session.then([this, text] { session.console.pushText(text); });
  }
  void then(std::function<void()> step) { session.then(std::move(step)); }
  // Whether any screen row holds the text.
  bool shows(const std::string& text) {
    for (int y = 0; y < screenHeight(); ++y) {
      if (session.console.rowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
  EditWindow* current() { return dynamic_cast<EditWindow*>(windowRing.currentWindow); }
  std::string row(int y) { return trimmed(session.console.rowText(y)); }
  // The text of the current window's interior row (0 for the first).
  std::string textRow(int line) {
    Window* w = windowRing.currentWindow;
    if (!w) return "<no edit window>";
    return trimmed(session.console.rowText(w->y1 + 1 + line).substr(w->x1 + 1, w->x2 - w->x1 - 1));
  }

  ScreenSession session;
};

TEST_F(EditSessionTest, F2WritesTheLinesWithTheirOwnEndsAndBacksUpTheOldFile) {
  const struct {
    const char* name;
    const char* backup;  // null: nothing may be backed up
  } cases[] = {{"LETTER.TXT", "LETTER.TXT.BAK"}, {"README", "README.BAK"}, {"OLD.BAK", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory here;
    ASSERT_EQ(chdir(here.root.c_str()), 0);
    std::ofstream(here.path(c.name), std::ios::binary) << "Dear Sir\nyours\n";
    ScreenSession s;
    s.then([&] {
      EXPECT_NE(s.console.rowText(1).find(c.name), std::string::npos);
      EXPECT_EQ(trimmed(s.console.rowText(2).substr(1, 78)), "Dear Sir");
      s.console.pushKeys({printableKey('X'), kF2});
    });
    s.then([&] {
      EXPECT_EQ(trimmed(s.console.rowText(2).substr(1, 78)), "XDear Sir");
      // The saved window closes without a question.
      s.console.pushKey(kAltX);
    });
    EXPECT_EQ(runWithoutBanner(s, {c.name}), 0);
    std::ifstream in(here.path(c.name), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "XDear Sir\nyours\n");
    std::string backups;
    for (const char* name : {"LETTER.TXT.BAK", "README.BAK", "OLD.BAK"}) {
      if (access(here.path(name).c_str(), F_OK) == 0) backups += name;
    }
    if (c.backup) {
      EXPECT_EQ(backups, c.backup);
      std::ifstream bak(here.path(c.backup), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bak), {}), "Dear Sir\nyours\n");
    } else {
      EXPECT_EQ(backups, c.name) << "only the file itself";
    }
    EXPECT_EQ(chdir(dir.root.c_str()), 0);
  }
}

// A typed character is stored in the text's own set: UTF-8 in a UTF-8 text
// or one that had none yet, the PC byte in a PC text, which refuses a
// character the PC set lacks with a message and changes nothing.
TEST_F(EditSessionTest, TypedCharactersTakeTheTextsCharacterSet) {
  const struct {
    const char* name;
    std::string file;
    std::vector<uint16_t> before;  // keys before the typing
    std::string typed;             // UTF-8
    std::string saved;
    bool refused;
  } cases[] = {
      {"UTF-8 text",
       "caf\xC3\xA9\n",
       {},
       "\xC3\xA9\xE2\x82\xAC",
       "\xC3\xA9\xE2\x82\xAC"
       "caf\xC3\xA9\n",
       false},
      {"ASCII text", "plain\n", {}, "\xC3\xA9", "\xC3\xA9plain\n", false},
      {"typeover", "\xC3\xA9t\xC3\xA9\n", {kIns}, "ab\xE6\x97\xA5", "ab\xE6\x97\xA5\n", false},
      {"PC text", "\xC9\xCD\xBB\n", {}, "\xC3\xA9", "\x82\xC9\xCD\xBB\n", false},
      {"PC text lacking it", "\xC9\xCD\xBB\n", {}, "\xE2\x82\xAC", "\xC9\xCD\xBB\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory here;
    ASSERT_EQ(chdir(here.root.c_str()), 0);
    std::ofstream(here.path("T.TXT"), std::ios::binary) << c.file;
    ScreenSession s;
    s.then([&] {
      for (uint16_t key : c.before) s.console.pushKey(key);
      s.console.pushUnicodeText(c.typed);
    });
    s.then([&] {
      bool message = false;
      for (int y = 0; y < screenHeight(); ++y) {
        message = message || s.console.rowText(y).find("Character not in the PC set") != std::string::npos;
      }
      EXPECT_EQ(message, c.refused);
      s.console.pushKeys({kF2, kAltX});
    });
    EXPECT_EQ(runWithoutBanner(s, {"T.TXT"}), 0);
    std::ifstream in(here.path("T.TXT"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.saved);
    EXPECT_EQ(chdir(dir.root.c_str()), 0);
  }
}

// The first non-ASCII character typed into a text without a set makes it
// UTF-8 before the cursor moves past it, so the cursor steps over the
// character, not over its bytes: typed keys, given one at a time or all in
// one read, and a paste of the same text land where a UTF-8 text puts them.
TEST_F(EditSessionTest, TheFirstNonAsciiCharacterIntoAnAsciiTextLeavesTheCursorAfterIt) {
  const std::string e = "\xC3\xA9";
  const std::string nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
  const struct {
    const char* name;
    const char* file;  // null: a new file
    std::vector<uint16_t> before;
    std::string typed;  // UTF-8, a character's key each
    std::vector<uint16_t> after;
    std::string more;  // typed after those keys
    std::string saved;
  } cases[] = {
      {"into a new file", nullptr, {}, e + "a", {}, "", e + "a"},
      {"at the start of an ASCII line", "plain\n", {}, nihongo, {}, "", nihongo + "plain\n"},
      {"a step back over it", "plain\n", {kEnd}, e, {kLeft}, "X", "plainX" + e + "\n"},
  };
  enum class Way { kOneByOne, kOneRead, kPasted };
  for (const auto& c : cases) {
    for (Way way : {Way::kOneByOne, Way::kOneRead, Way::kPasted}) {
      SCOPED_TRACE(std::string(c.name) + (way == Way::kOneByOne  ? ", one by one"
                                          : way == Way::kOneRead ? ", in one read"
                                                                 : ", pasted"));
      ScratchDirectory here;
      ASSERT_EQ(chdir(here.root.c_str()), 0);
      if (c.file) std::ofstream(here.path("T.TXT"), std::ios::binary) << c.file;
      ScreenSession s;
      std::vector<std::function<void()>> strokes;
      for (uint16_t key : c.before) strokes.push_back([&s, key] { s.console.pushKey(key); });
      if (way == Way::kPasted) {
        strokes.push_back([&s, &c] { s.console.pushPaste(c.typed); });
      } else {
        for (size_t at = 0; at < c.typed.size();) {
          size_t length = 1;
          while (at + length < c.typed.size() && (c.typed[at + length] & 0xC0) == 0x80) ++length;
          std::string one = c.typed.substr(at, length);
          strokes.push_back([&s, one] { s.console.pushUnicodeText(one); });
          at += length;
        }
      }
      for (uint16_t key : c.after) strokes.push_back([&s, key] { s.console.pushKey(key); });
      if (!c.more.empty()) strokes.push_back([&s, &c] { s.console.pushUnicodeText(c.more); });
      if (way == Way::kOneByOne) {
        for (auto& stroke : strokes) s.then(stroke);
      } else {
        s.then([&] {
          for (auto& stroke : strokes) stroke();
        });
      }
      s.then([&] { s.console.pushKeys({kF2, kAltX}); });
      EXPECT_EQ(runWithoutBanner(s, {"T.TXT"}), 0);
      std::ifstream in(here.path("T.TXT"), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.saved);
      EXPECT_EQ(chdir(dir.root.c_str()), 0);
    }
  }
}

// A UTF-8 text shows its characters at their cells: a wide one takes two,
// a letter with a combining mark one, a stray byte its PC glyph in the
// marked colour (where such bytes are few enough for the text to be taken
// as UTF-8); Del and Backspace remove whole characters.
TEST_F(EditSessionTest, AUtf8TextIsShownAndEditedByCharacter) {
  write("U.TXT",
        "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"
        "e\xCC\x81\tx\n\xEF\xBB\xBF"
        "bom \xFF\xC3\xA9\n" +
            std::string(16, 'o') + "\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6");
  then([&] {
    EXPECT_EQ(screen().rowShown(2).substr(0, 24),
              "\xE2\x95\x91\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\xC3\xA9        x ");
    // The byte order mark takes no cell; the stray byte is marked.
    EXPECT_EQ(screen().rowShown(3).substr(0, 12),
              "\xE2\x95\x91"
              "bom \xC2\xA0\xC3\xA9 ");
    EXPECT_EQ(screen().attributeAt(5, 3), markedAttribute());
    EXPECT_NE(screen().attributeAt(6, 3), markedAttribute());
    screen().pushKey(kEnd);
  });
  then([&] {
    int column, row;
    getCursor(column, row);
    EXPECT_EQ(column, 1 + 15);  // after x: 1 + 2 + 2 + 1 + 8 + 1 cells
    screen().pushKeys({kBackspace, kBackspace, kBackspace, kHome, kDel, kF2, kAltX});
  });
  EXPECT_EQ(run({"U.TXT"}), 0);
  EXPECT_EQ(read("U.TXT"),
            "\xE6\x97\xA5\xF0\x9F\x98\x80\n\xEF\xBB\xBF"
            "bom \xFF\xC3\xA9\n" +
                std::string(16, 'o') + "\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6");
}

// The cursor steps over whole characters of a UTF-8 text, a block marked
// with Shift takes a wide character whole, and Ctrl-B C, typeover and
// Backspace keep every character whole in the saved bytes.
TEST_F(EditSessionTest, CursorStepsBlocksAndTypeoverTakeWholeUtf8Characters) {
  // Columns: a 0, wide 1-2 and 3-4, an accent 5.
  write("W.TXT", "a\xE6\x97\xA5\xE6\x9C\xAC\xC3\xA9\n");
  then([&] { screen().pushKeys({kRight, kRight}); });
  then([&] {
    EXPECT_EQ(screen().cursorColumn(), 1 + 3);
    screen().pushKey(kRight, kKeyShift);
  });
  then([&] {
    EXPECT_EQ(screen().cursorColumn(), 1 + 5);
    EditWindow* w = current();
    ASSERT_NE(w, nullptr);
    for (int cell = 0; cell <= 5; ++cell) {
      EXPECT_EQ(screen().attributeAt(1 + cell, 2) == w->blockColour, cell == 3 || cell == 4) << cell;
    }
    screen().pushKeys(
        {kEnd, kCtrlB, printableKey('c'), kHome, kIns, printableKey('x'), printableKey('y'), kIns});
  });
  then([&] {
    EXPECT_EQ(screen().cursorColumn(), 1 + 2);
    screen().pushKeys({kEnd, kBackspace, kBackspace, kF2, kAltX});
  });
  EXPECT_EQ(run({"W.TXT"}), 0);
  EXPECT_EQ(read("W.TXT"), "xy\xE6\x9C\xAC\n");
}

// A character of two cells or of several code points that the view's left
// or right edge cuts shows as blanks in the cells it has inside, whatever
// stood there before the view scrolled sideways; one that fits at the edge
// shows whole, and the frame keeps its column.
TEST_F(EditSessionTest, ACharacterCutByTheViewsEdgeShowsAsBlanks) {
  const std::string wide = "\xE6\x97\xA5";                       // 日
  const std::string syllable = "\xE0\xA4\xA8\xE0\xA4\xBF";       // नि, two cells
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";   // 🇩🇪
  const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // 👍🏽, four cells
  const std::string marked = wide + "\xCC\x81";                  // 日 under an accent
  auto y = [](int count) { return std::string(static_cast<size_t>(count), 'y'); };
  // End on the first line shows columns 3 to 80: the characters at 2-3 lose
  // their first cell, those from 80 on their last ones.
  write("E.TXT", std::string(80, 'z') + "\nxx" + wide + y(78) + "\nxx" + syllable + y(78) + "\nxx" + flag +
                     y(78) + "\n" + y(80) + wide + "\n" + y(80) + thumb + "\n" + y(80) + syllable + "\n" +
                     y(79) + marked + "\n");
  then([&] {
    // Whole at first. A picture takes each code point for a character of its
    // own, so the syllable and the flag are read cell by cell.
    EXPECT_EQ(screen().cellShown(3, 4), syllable);
    EXPECT_EQ(screen().cellShown(3, 5), flag);
    for (int row : {4, 5}) EXPECT_EQ(screen().cellShown(4, row), "") << row;
    expectScreen(screen(), ScreenArea{0, 2, rightColumn(), 3},
                 "║" + std::string(78, 'z') + "║\n" + "║xx" + wide + y(74) + "║");
    expectScreen(screen(), ScreenArea{0, 6, rightColumn(), 9},
                 "║" + y(78) + "║\n" + "║" + y(78) + "║\n" + "║" + y(78) + "║\n" + "║" + y(78) + "║");
    screen().pushKey(kEnd);
  });
  then([&] {
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->leftColumn, 3);
    expectScreen(screen(), ScreenArea{0, 2, rightColumn(), 8},
                 "║" + std::string(77, 'z') + " ║\n" +  //
                     "║ " + y(77) + "║\n" +             //
                     "║ " + y(77) + "║\n" +             //
                     "║ " + y(77) + "║\n" +             //
                     "║" + y(77) + " ║\n" +             //
                     "║" + y(77) + " ║\n" +             //
                     "║" + y(77) + " ║");
    EXPECT_EQ(screen().cellShown(77, 9), marked);
    EXPECT_EQ(screen().cellShown(78, 9), "");
    EXPECT_EQ(screen().cellShown(79, 9), "║");
    screen().pushKeys({kAltX});
  });
  EXPECT_EQ(run({"E.TXT"}), 0);
}

// The in-memory console answers no width probe: every kind of emoji
// sequence keeps the cells tmux gives it, the ZWJ family 2, the flag 2, the
// heart with VS16 1, the thumb with a skin tone 4, through the whole run.
TEST_F(EditSessionTest, WithoutAnswersToTheProbesEmojiSequencesTakeTmuxsCells) {
  resetSequenceWidths();
  std::string line;
  for (int kind = 0; kind < kSequenceKinds; ++kind)
    line += probeSequence(static_cast<SequenceKind>(kind)) + std::string("|");
  write("P.TXT", line + "\n");
  const uint32_t widths = widthGeneration();
  then([&] {
    const int bars[] = {3, 6, 8, 13};  // after 1 + 2, + 1 + 2, + 1 + 1, + 1 + 4 cells
    for (int x : bars) EXPECT_EQ(screen().cellShown(x, 2), "|") << x;
    for (int kind = 0; kind < kSequenceKinds; ++kind)
      EXPECT_EQ(screen().cellShown(kind == 0 ? 1 : bars[kind - 1] + 1, 2),
                probeSequence(static_cast<SequenceKind>(kind)))
          << kind;
    screen().pushKey(kEnd);
  });
  then([&] {
    EXPECT_EQ(screen().cursorColumn(), 1 + 13);
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"P.TXT"}), 0);
  EXPECT_EQ(widthGeneration(), widths);
}

TEST_F(EditSessionTest, F3OpensAFileThroughTheDialogAndTheWindowShowsIt) {
  write("NOTES.TXT", "first line\r\nsecond\tline\r\n");
  then([&] {
    // No window: the menu is entered; F3 is a shortcut there too.
    EXPECT_EQ(windowRing.currentWindow, nullptr);
    screen().pushKey(kF3);
  });
  then([&] {
    EXPECT_TRUE(shows(" Open File "));
    screen().pushText("NOTES.TXT");
    screen().pushKey(kEnter);
  });
  then([&] {
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->number, 1);
    // The window fills the desktop, named by the whole path, the tab
    // expanded. Active colours: frame Blue/White, text Black/Cyan, close
    // box, number and grip Blue/LightGreen.
    expectScreen(screen(), dir.shown(R"(
  │><│  File   Edit   Window
╔═(≈)═════════════════/tmp/tiva-scratch-XXXXXX/NOTES.TXT══════════════════▲═01═╗
║first line                                                                    ║
║second        line                                                            ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              █
╚═(00001::000)════════════════════════════════════════════════════════════════█┘
F10 Menu Alt-F3 Close Home BegOfLn End EndOfLn ^K DelLn ^B Block ^T More ^Z Undo
)"),
                 R"(
mmmmmmmmrmmmmmmrmmmmmmrmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
fflxlfffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffzfllff
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................f
f..............................................................................l
ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffll
rrrssssssrrrrrrsssssssrrrrsssssssssrrrsssssssssrrsssssssrrsssssssrrssssssrrsssss
)",
                 {{'m', 0x71},
                  {'r', 0x74},
                  {'s', 0x70},
                  {'f', 0x1F},
                  {'l', 0x1A},
                  {'x', 0x1C},
                  {'z', 0x79},
                  {'.', 0x03}});
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run(), 0);
}

TEST_F(EditSessionTest, SaveAsOverAnExistingFileAsksAndYesTakesTheNewName) {
  write("A.TXT", "alpha\n");
  write("B.TXT", "beta\n");
  type("1");
  for (char answer : {'n', 'y'}) {
    keys({kAltF, printableKey('a')});
    then([&] {
      EXPECT_TRUE(shows(" Save as... "));
      screen().pushText("B.TXT");
      screen().pushKey(kEnter);
    });
    then([&, answer] {
      EXPECT_TRUE(shows("/B.TXT\" already exists. Replace?")) << answer;
      screen().pushKey(printableKey(answer));
    });
    then([&, answer] {
      ASSERT_NE(current(), nullptr);
      EXPECT_FALSE(shows("already exists")) << "the question box stayed";
      if (answer == 'n') {
        EXPECT_EQ(read("B.TXT"), "beta\n");
        EXPECT_STREQ(current()->fileName, "A.TXT");
        EXPECT_NE(row(1).find("A.TXT"), std::string::npos);
      } else {
        EXPECT_EQ(read("B.TXT"), "1alpha\n");
        // Both the window's own file and the one replaced are backed up.
        EXPECT_EQ(read("A.TXT.BAK"), "alpha\n");
        EXPECT_EQ(read("B.TXT.BAK"), "beta\n");
        EXPECT_EQ(std::string(current()->fileName), dir.path("B.TXT"));
        EXPECT_NE(row(1).find("/B.TXT"), std::string::npos) << row(1);
      }
    });
  }
  // The window took the new file's time too: F2 writes without a question.
  keys({printableKey('Q'), kF2});
  then([&] {
    EXPECT_FALSE(shows("foreign process"));
    EXPECT_EQ(read("B.TXT"), "1Qalpha\n");
    // Written: Exit closes without a question.
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"A.TXT"}), 0);
  EXPECT_EQ(read("A.TXT"), "alpha\n");
  EXPECT_EQ(read("A.TXT.BAK"), "alpha\n");
  EXPECT_EQ(read("B.TXT.BAK"), "1alpha\n");
}

TEST_F(EditSessionTest, ANewFileIsNamedThroughTheDialogOnEverySave) {
  then([&] {
    // No window: the menu is entered, where the titles' letters pull down.
    EXPECT_EQ(windowRing.currentWindow, nullptr);
    screen().pushKeys({printableKey('f'), printableKey('n')});
  });
  then([&] {
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->number, 1);
    EXPECT_NE(row(1).find("noname.txt"), std::string::npos) << row(1);
    screen().pushText("hello");
    screen().pushKey(kF2);
  });
  then([&] {
    // The close box covers the title's leading blank.
    EXPECT_TRUE(shows("(\xF7)Save New File As "));
    screen().pushText("NEW.TXT");
    screen().pushKey(kEnter);
  });
  then([&] {
    EXPECT_EQ(read("NEW.TXT"), "hello");
    EXPECT_FALSE(exists("noname.txt"));
    EXPECT_NE(row(1).find("NEW.TXT"), std::string::npos) << row(1);
    EXPECT_EQ(textRow(0), "hello");
    screen().pushKeys({printableKey('!'), kF2});
  });
  then([&] {
    EXPECT_TRUE(shows("Save New File As ")) << "saved once, the name is asked again";
    screen().pushKey(kEsc);
  });
  then([&] {
    EXPECT_FALSE(shows("Save New File As "));
    EXPECT_EQ(read("NEW.TXT"), "hello");
    screen().pushKeys({kAltX, printableKey('n')});
  });
  EXPECT_EQ(run(), 0);
}

TEST_F(EditSessionTest, AReadOnlyFileOpensWithAWarning) {
  write("RO.TXT", "locked\n");
  dir.permissions("RO.TXT", 0444);
  then([&] {
    // The error box waits for a key over the window.
    EXPECT_TRUE(shows("WARNING: This file is read-only"));
    screen().pushKey(kEsc);
  });
  then([&] {
    EXPECT_FALSE(shows("WARNING"));
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(textRow(0), "locked");
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"RO.TXT"}), 0);
}

// Another program rewrites the file after it was read, within the same
// second: by a different length, or by the same length a moment later.
TEST_F(EditSessionTest, AForeignChangeIsNoticedOnSaveAndNoWritesNothing) {
  const struct {
    const char* rewrite;
    long nanosecondsLater;
  } cases[] = {{"foreign text\n", 0}, {"foreign!\n", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rewrite);
    write("F.TXT", "original\n");
    std::remove(dir.path("F.TXT.BAK").c_str());
    ScreenSession s;
    s.then([&] {
      struct stat before {};
      ASSERT_EQ(stat(dir.path("F.TXT").c_str(), &before), 0);
      write("F.TXT", c.rewrite);
      timespec times[2] = {before.st_atim, before.st_mtim};
      times[1].tv_nsec = (times[1].tv_nsec + c.nanosecondsLater) % 1000000000;
      ASSERT_EQ(utimensat(AT_FDCWD, dir.path("F.TXT").c_str(), times, 0), 0);
      s.console.pushKeys({printableKey('X'), kF2});
    });
    s.then([&] {
      EXPECT_TRUE(
          s.console.rowText(10).find("was recently modified by a foreign process.") != std::string::npos ||
          s.console.rowText(9).find("was recently modified by a foreign process.") != std::string::npos);
      s.console.pushKey(printableKey('n'));
    });
    s.then([&] {
      bool advice = false;
      for (int y = 0; y < screenHeight(); ++y)
        advice |= s.console.rowText(y).find("The recommended action") != std::string::npos;
      EXPECT_TRUE(advice);
      EXPECT_EQ(read("F.TXT"), c.rewrite);
      s.console.pushKeys({kEnter, kF2});
    });
    s.then([&] { s.console.pushKey(printableKey('y')); });
    // Written, the file is the window's own again: no more question.
    s.keys({printableKey('Y'), kF2});
    s.then([&] {
      EXPECT_EQ(read("F.TXT"), "XYoriginal\n");
      s.console.pushKey(kAltX);
    });
    EXPECT_EQ(runWithoutBanner(s, {"F.TXT"}), 0);
    EXPECT_EQ(read("F.TXT"), "XYoriginal\n");
    EXPECT_EQ(read("F.TXT.BAK"), "Xoriginal\n");
  }
}

TEST_F(EditSessionTest, ClosingAChangedWindowAsksAndActsOnTheAnswer) {
  for (char answer : {'y', 'n', 'c'}) {
    SCOPED_TRACE(answer);
    write("C.TXT", "text\n");
    ScreenSession s;
    s.keys({printableKey('Z'), kAltF3});
    s.then([&] {
      bool asked = false;
      for (int y = 0; y < screenHeight(); ++y)
        asked |= s.console.rowText(y).find("Would you like to save \"C.TXT\" ?") != std::string::npos;
      EXPECT_TRUE(asked);
      s.console.pushKey(printableKey(answer));
    });
    s.then([&] {
      if (answer == 'c') {
        ASSERT_NE(windowRing.currentWindow, nullptr) << "Cancel keeps the window";
        EXPECT_EQ(trimmed(s.console.rowText(2).substr(1, 78)), "Ztext");
        // Still changed: closing asks again.
        s.console.pushKeys({kAltF3, printableKey('n')});
      } else {
        EXPECT_EQ(windowRing.currentWindow, nullptr);
      }
    });
    runWithoutBanner(s, {"C.TXT"});
    EXPECT_EQ(read("C.TXT"), answer == 'y' ? "Ztext\n" : "text\n");
  }
}

// The menu holds the keyboard while it is entered, also over a question: an
// answer key typed then is the menu's, and the hints on the status line stay
// paired with whoever holds the keyboard.
TEST_F(EditSessionTest, TheMenuEnteredOverAQuestionKeepsItsKeysAndTheHintsInStep) {
  struct Entry {
    const char* name;
    std::function<void(MemoryConsole&)> push;
  };
  const Entry entries[] = {
      {"click on the system title",
       [](MemoryConsole& c) {
         c.pushMouse(1, 2, 0);
         c.pushMouse(0, 2, 0);
       }},
      {"F10", [](MemoryConsole& c) { c.pushKey(kF10); }},
      {"Alt-F", [](MemoryConsole& c) { c.pushKey(kAltF); }},
  };
  const std::string question = "Would you like to save \"NEW.TXT\" ?";
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    write("A.TXT", "aaa\n");
    write("B.TXT", "bbb\n");
    ScreenSession s;
    auto asked = [&] {
      for (int y = 0; y < screenHeight(); ++y)
        if (s.console.rowText(y).find(question) != std::string::npos) return true;
      return false;
    };
    s.then([&] { s.console.pushText("x"); });
    s.then([&] {
      // The close box of the top window, the third.
      s.console.pushMouse(1, 5, 3);
      s.console.pushMouse(0, 5, 3);
    });
    s.then([] {});
    s.then([&] {
      ASSERT_TRUE(asked());
      EXPECT_EQ(statusLine.text, kBaseStatusText);
      EXPECT_EQ(statusLine.depth, 0);
      entry.push(s.console);
    });
    s.then([] {});
    s.then([&] {
      EXPECT_EQ(windowRing.menuBar->menuMode, 1);
      EXPECT_EQ(statusLine.text, kMenuHint);
      // No item of the open box has Y.
      s.console.pushKey(printableKey('y'));
    });
    s.then([&] {
      EXPECT_TRUE(asked()) << "the key answered the question";
      EXPECT_EQ(windowRing.menuBar->menuMode, 1);
      EXPECT_EQ(statusLine.text, kMenuHint);
      EXPECT_EQ(statusLine.depth, 1);
      s.console.pushKey(kEsc);
    });
    s.then([&] {
      EXPECT_EQ(windowRing.menuBar->menuMode, 0);
      EXPECT_EQ(statusLine.text, kBaseStatusText);
      EXPECT_EQ(statusLine.depth, 0);
      s.console.pushKey(printableKey('n'));
    });
    s.then([&] {
      ASSERT_NE(current(), nullptr);
      EXPECT_STREQ(current()->fileName, "B.TXT");
      EXPECT_EQ(statusLine.text, kEditHint);
      EXPECT_EQ(statusLine.depth, 1);
      s.console.pushKey(kAltX);
    });
    runWithoutBanner(s, {"A.TXT", "B.TXT", "NEW.TXT"});
    EXPECT_FALSE(exists("NEW.TXT"));
  }
}

// Without changes the close box closes at once; the menu entered over the
// window beneath gives its hint back when it is left.
TEST_F(EditSessionTest, TheMenuOverTheWindowBeneathAClosedOneGivesItsHintBack) {
  write("A.TXT", "aaa\n");
  write("B.TXT", "bbb\n");
  then([&] {
    screen().pushMouse(1, 5, 3);
    screen().pushMouse(0, 5, 3);
  });
  then([] {});
  then([&] {
    ASSERT_NE(current(), nullptr);
    EXPECT_STREQ(current()->fileName, "B.TXT");
    EXPECT_EQ(statusLine.text, kEditHint);
    EXPECT_EQ(statusLine.depth, 1);
    screen().pushMouse(1, 2, 0);
    screen().pushMouse(0, 2, 0);
  });
  then([] {});
  then([&] {
    EXPECT_EQ(windowRing.menuBar->menuMode, 1);
    EXPECT_EQ(statusLine.text, kMenuHint);
    EXPECT_EQ(statusLine.depth, 1);
    screen().pushKey(kEsc);
  });
  then([&] {
    EXPECT_EQ(windowRing.menuBar->menuMode, 0);
    EXPECT_EQ(statusLine.text, kEditHint);
    EXPECT_EQ(statusLine.depth, 1);
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"A.TXT", "B.TXT", "NEW.TXT"}), 0);
}

TEST_F(EditSessionTest, ExitStopsAtACancelledQuestionAndYesSavesAndEnds) {
  write("A.TXT", "kept\n");
  type("Q");
  // Two unchanged windows above the changed one.
  keys({kAltF, printableKey('n'), kAltF, printableKey('n')});
  then([&] {
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->number, 3);
    screen().pushKey(kAltX);
  });
  then([&] {
    EXPECT_TRUE(shows("Would you like to save \"A.TXT\" ?"));
    screen().pushKey(printableKey('c'));
  });
  then([&] {
    ASSERT_NE(current(), nullptr);
    EXPECT_STREQ(current()->fileName, "A.TXT");
    EXPECT_EQ(current()->next, current()) << "the windows closed before stay closed";
    EXPECT_EQ(windowRing.editWindowList, current());
    EXPECT_EQ(windowRing.editWindowList->nextEditWindow, nullptr);
    EXPECT_FALSE(shows("noname.txt"));
    screen().pushKey(kAltX);
  });
  then([&] {
    EXPECT_TRUE(shows("Would you like to save \"A.TXT\" ?"));
    screen().pushKey(printableKey('y'));
  });
  EXPECT_EQ(run({"A.TXT"}), 0);
  EXPECT_EQ(read("A.TXT"), "Qkept\n");
}

TEST_F(EditSessionTest, WindowsAreNumberedAndStaggeredAndAFreedNumberIsReused) {
  std::vector<std::string> names;
  for (int i = 1; i <= 11; ++i) {
    names.push_back(std::to_string(i) + ".TXT");
    write(names.back(), "");
  }
  then([&] {
    ASSERT_NE(current(), nullptr);
    Window* w = windowRing.currentWindow;
    EXPECT_EQ(current()->number, 11);
    EXPECT_STREQ(current()->fileName, "11.TXT");
    EXPECT_EQ(w->x1, 0);
    EXPECT_EQ(w->y1, 1);
    expectScreen(screen(), ScreenArea{0, 1, rightColumn(), 1},
                 "╔═(≈)═══════════════════════════════11.TXT════════════════════════════════▲═11═╗");
    screen().pushKey(kF3);
  });
  then([&] {
    screen().pushText("3.TXT");
    screen().pushKey(kEnter);
  });
  then([&] {
    // Already open: its window comes to the top.
    EXPECT_EQ(current()->number, 3);
    screen().pushKeys({kAltF3, kAltF, printableKey('n')});
  });
  // The new window, numbered 3, staggered over window 11, which shows in
  // single lines now.
  const std::string staggered = R"(
  │><│  File   Edit   Window
┌─(≈)───────────────────────────────11.TXT────────────────────────────────▲────┐
│                                                                              │
│ ╔═(≈)════════════════════════════noname.txt═════════════════════════════▲═03═╗
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            ║
│ ║                                                                            █
└─╚═(00001::000)══════════════════════════════════════════════════════════════█┘
F10 Menu Alt-F3 Close Home BegOfLn End EndOfLn ^K DelLn ^B Block ^T More ^Z Undo
)";
  then([&] {
    ASSERT_NE(current(), nullptr);
    Window* w = windowRing.currentWindow;
    EXPECT_EQ(current()->number, 3);
    EXPECT_EQ(std::string(current()->fileName), "noname.txt");
    EXPECT_EQ(w->x1, 2);
    EXPECT_EQ(w->y1, 3);
    expectScreen(screen(), staggered);
    screen().pushKey(kF5);
  });
  then([&] {
    Window* w = windowRing.currentWindow;
    EXPECT_EQ(w->x1, 0);
    EXPECT_EQ(w->y1, 1);
    EXPECT_EQ(w->x2, rightColumn());
    EXPECT_EQ(w->y2, desktopBottom());
    // Zoomed: the arrow points down.
    expectScreen(screen(), R"(
  │><│  File   Edit   Window
╔═(≈)═════════════════════════════noname.txt══════════════════════════════▼═03═╗
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              ║
║                                                                              █
╚═(00001::000)════════════════════════════════════════════════════════════════█┘
F10 Menu Alt-F3 Close Home BegOfLn End EndOfLn ^K DelLn ^B Block ^T More ^Z Undo
)");
    // Back by a release of the right button on the zoom arrow.
    screen().pushMouse(2, 74, 1);
    screen().pushMouse(0, 74, 1);
  });
  then([] {});
  then([&] {
    Window* w = windowRing.currentWindow;
    EXPECT_EQ(w->x1, 2);
    EXPECT_EQ(w->y1, 3);
    // Its own rectangle again, and what the zoomed window covered shows
    // again: window 11's frame.
    expectScreen(screen(), staggered);
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run(names), 0);
}

TEST_F(EditSessionTest, TwoCutsLieInTheClipboardAndOnlyTheSecondIsPasted) {
  write("CLIP.TXT", "one\ntwo\nthree\nfour\n");
  auto cutLine = {kCtrlB, printableKey('b'), kDown, kCtrlB, printableKey('e'), kCtrlB, printableKey('k')};
  then([&, cutLine] {
    screen().pushKeys(cutLine);
    screen().pushKeys(cutLine);
  });
  then([&] {
    EXPECT_EQ(textRow(0), "three");
    EXPECT_EQ(textRow(1), "four");
    screen().pushKeys({kDown, kCtrlB, printableKey('g')});
  });
  then([&] {
    EXPECT_EQ(textRow(0), "three");
    EXPECT_EQ(textRow(1), "two");
    EXPECT_EQ(textRow(2), "four");
    EXPECT_EQ(textRow(3), "");
    // The Edit menu's Paste does the same.
    screen().pushKeys({kAltE, printableKey('p')});
  });
  then([&] {
    int twos = 0;
    for (int line = 0; line < 5; ++line) twos += textRow(line) == "two";
    EXPECT_EQ(twos, 2);
    EXPECT_EQ(textRow(4), "") << "one line more";
    screen().pushKeys({kAltE, printableKey('i')});
  });
  then([&] {
    ASSERT_EQ(windowRing.currentWindow, static_cast<Window*>(clipboardWindow()));
    EXPECT_EQ(clipboardWindow()->number, 2);
    EXPECT_EQ(windowRing.currentWindow->x1, 1);
    EXPECT_EQ(windowRing.currentWindow->y1, 2);
    EXPECT_NE(row(2).find(" CLIPBOARD "), std::string::npos) << row(2);
    EXPECT_EQ(textRow(0), "one");
    EXPECT_EQ(textRow(1), "two");
    // Only the second cut is marked.
    EXPECT_EQ(screen().attributeAt(2, 3), 0x03);
    EXPECT_NE(screen().attributeAt(2, 4), 0x03);
    screen().pushKey(kAltF3);
  });
  then([&] {
    EXPECT_EQ(current()->number, 1);
    EXPECT_FALSE(shows("CLIPBOARD"));
    EXPECT_EQ(windowRing.editWindowList->nextEditWindow, nullptr) << "the hidden clipboard left the list";
    screen().pushKeys({kAltF, printableKey('n')});
  });
  then([&] {
    EXPECT_EQ(current()->number, 2) << "the clipboard's number is free again";
    screen().pushKeys({kAltX, printableKey('n')});
  });
  EXPECT_EQ(run({"CLIP.TXT"}), 0);
  EXPECT_EQ(read("CLIP.TXT"), "one\ntwo\nthree\nfour\n");
}

TEST_F(EditSessionTest, IncludeInsertsAFileAfterTheCursorLine) {
  write("MAIN.TXT", "top\nbottom\n");
  write("INC.TXT", "included 1\nincluded 2");
  keys({kCtrlT, printableKey('i')});
  then([&] {
    EXPECT_TRUE(shows(" Include File "));
    screen().pushText("INC.TXT");
    screen().pushKey(kEnter);
  });
  then([&] {
    EXPECT_FALSE(shows(" Include File "));
    EXPECT_EQ(textRow(0), "top");
    EXPECT_EQ(textRow(1), "included 1");
    EXPECT_EQ(textRow(2), "included 2");
    EXPECT_EQ(textRow(3), "bottom");
    screen().pushKeys({kAltX, printableKey('y')});
  });
  EXPECT_EQ(run({"MAIN.TXT"}), 0);
  EXPECT_EQ(read("MAIN.TXT"), "top\nincluded 1\nincluded 2\nbottom\n");
}

// Every line a session makes, splits, joins, restores, copies, pastes or
// includes ends as the text's lines do; the included file's own ends give
// way to the text's.
TEST_F(EditSessionTest, EditsKeepTheTextsLineEnds) {
  for (const std::string end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end == "\n" ? "LF text" : "CR LF text");
    auto ended = [&end](std::string text) {
      std::string out;
      for (char c : text) out += c == '\n' ? end : std::string(1, c);
      return out;
    };
    ScreenSession s;
    write("ENDS.TXT", ended("one\ntwo\nthree\nfour\nfive\n"));
    write("INC.TXT", end == "\n" ? "inc\r\nluded" : "inc\nluded");
    // Enter and Backspace, Del at the end of a line and Enter, Ctrl-K and
    // Ctrl-U, a block copied, cut, pasted at the top, and an include.
    s.keys({kRight,
            kEnter,
            kBackspace,
            kEnd,
            kDel,
            kEnter,
            kCtrlK,
            kCtrlU,
            kDown,
            kCtrlB,
            printableKey('b'),
            kDown,
            kCtrlB,
            printableKey('e'),
            kDown,
            kCtrlB,
            printableKey('c'),
            kCtrlB,
            printableKey('k'),
            kUp,
            kUp,
            kUp,
            kUp,
            kUp,
            kUp,
            kCtrlB,
            printableKey('g'),
            kCtrlT,
            printableKey('i')});
    s.then([&] {
      s.console.pushText("INC.TXT");
      s.console.pushKey(kEnter);
    });
    s.then([&] { s.console.pushKeys({kAltX, printableKey('y')}); });
    EXPECT_EQ(runWithoutBanner(s, {"ENDS.TXT"}), 0);
    EXPECT_EQ(read("ENDS.TXT"), ended("three\none\ninc\nluded\ntwo\nthree\nfour\nfive\n"));
  }
}

// In a text of mixed line ends, a block copied and moved onto lines of the
// other end leaves those lines ending as they did, and so does a block
// deleted across lines of both ends; the lines a block makes end as the
// text's lines do.
TEST_F(EditSessionTest, BlockCommandsKeepTheEndsOfTheLinesTheyChange) {
  write("MIXED.TXT", "one\r\ntwo\nthree\r\nfour\nfive\r\nsix\n");
  keys({kCtrlB, printableKey('b'), kDown, kCtrlB, printableKey('e'), kCtrlB, printableKey('c'), kDown, kDown,
        kCtrlB, printableKey('v')});
  then([&] {
    // "one", "two", "three", "one", "four", "five", "six": from the o of
    // "four" to the v of "five".
    screen().pushKeys({kRight, kCtrlB, printableKey('b'), kDown, kRight, kCtrlB, printableKey('e'), kCtrlB,
                       printableKey('d'), kAltX, printableKey('y')});
  });
  EXPECT_EQ(run({"MIXED.TXT"}), 0);
  EXPECT_EQ(read("MIXED.TXT"), "one\r\ntwo\nthree\r\none\r\nf\nve\r\nsix\n");
}

// A one-character edit in a long file of mixed line ends changes only that
// line's bytes.
TEST_F(EditSessionTest, AnEditChangesOnlyTheLineItTouches) {
  std::string file;
  for (int i = 0; i < 1000; ++i) file += "line " + std::to_string(i) + (i % 2 == 0 ? "\r\n" : "\n");
  write("LONG.TXT", file);
  keys({kDown, kDown, printableKey('X'), kAltX, printableKey('y')});
  EXPECT_EQ(run({"LONG.TXT"}), 0);
  std::string edited = file;
  edited.insert(edited.find("line 2"), "X");
  EXPECT_TRUE(read("LONG.TXT") == edited);
}

// The final line end shows as an empty last line: Backspace there takes it
// off, Enter at the end of the text puts it back.
TEST_F(EditSessionTest, TheFinalLineEndCanBeRemovedAndAdded) {
  write("END.TXT", "a\nb\n");
  write("NOEND.TXT", "a\nb");
  keys({kDown, kDown, kBackspace, kF2, kAltF3, kDown, kEnd, kEnter, kF2, kAltX});
  EXPECT_EQ(run({"NOEND.TXT", "END.TXT"}), 0);
  EXPECT_EQ(read("END.TXT"), "a\nb");
  EXPECT_EQ(read("NOEND.TXT"), "a\nb\n");
}

// A zero byte is a character like any other: it shows marked, the cursor
// passes it, and joins, splits, typing after it, Ctrl-K and Ctrl-U, a block
// copy and a search keep every byte of the line.
TEST_F(EditSessionTest, ALineWithAZeroByteIsEditedLikeAnyOther) {
  write("ZERO.TXT", std::string("a\0b\ncd\n", 7));
  // Del at the end joins "cd"; Enter on the zero byte splits there and
  // Backspace joins again; "Y" goes in after the zero byte.
  keys({kEnd, kDel, kLeft, kLeft, kEnter, kBackspace, kRight, printableKey('Y')});
  then([&] {
    EXPECT_EQ(textRow(0),
              "a\xFE"
              "Ybcd");
    EXPECT_EQ(current()->column, 3);
    // Ctrl-K and Ctrl-U twice; the first copy is marked and copied below.
    screen().pushKeys({kCtrlK, kCtrlU, kCtrlU, kHome, kCtrlB, printableKey('b'), kDown, kCtrlB,
                       printableKey('e'), kDown, kCtrlB, printableKey('c'), kCtrlT, printableKey('f')});
  });
  then([&] {
    screen().pushText("bc");
    screen().pushKey(kEnter);
  });
  then([&] {
    EXPECT_TRUE(shows("Match found. Continue search?"));
    screen().pushKey(printableKey('n'));
  });
  then([&] {
    // The search finds "bc" behind the zero byte of the first line, and the
    // cursor stands after it.
    EXPECT_EQ(screen().rowText(desktopBottom()).substr(2, 12), "(00001::005)");
    screen().pushKeys({kAltX, printableKey('y')});
  });
  EXPECT_EQ(run({"ZERO.TXT"}), 0);
  const std::string line("a\0Ybcd\n", 7);
  EXPECT_TRUE(read("ZERO.TXT") == line + line + line) << testing::PrintToString(read("ZERO.TXT"));
}

// A long file line is one line of the text, written back whole; End
// scrolls to its end, with its column in the frame, and Home back.
TEST_F(EditSessionTest, LongLinesAreWrittenBackWhole) {
  std::string longLine;
  for (int i = 0; i < 100100; ++i) longLine += static_cast<char>('a' + i % 26);
  write("LONG.TXT", longLine + "\r\nnext\r\n");
  keys({kEnd});
  then([&] {
    EXPECT_NE(longLine.find(textRow(0).substr(0, 60)), std::string::npos) << textRow(0);
    EXPECT_EQ(textRow(1), "") << "the next line is shown from the same column";
    EXPECT_NE(row(windowRing.currentWindow->y2).find("(00001::100100)"), std::string::npos)
        << row(windowRing.currentWindow->y2);
    screen().pushKeys({kHome});
  });
  then([&] {
    EXPECT_EQ(textRow(0), longLine.substr(0, textRow(0).size()));
    EXPECT_EQ(textRow(1), "next");
    screen().pushKeys({kDown, printableKey('Z'), kAltX, printableKey('y')});
  });
  EXPECT_EQ(run({"LONG.TXT"}), 0);
  EXPECT_TRUE(read("LONG.TXT") == longLine + "\r\nZnext\r\n");
}

// The file's line numbers are the text's: in a file of three lines whose
// middle one holds 100,000 bytes, Ctrl-T L 3 goes to the third line,
// Ctrl-End shows line 3 (4 after a final line end), and the frame shows the
// column at the long line's end.
class LongLineSessionTest : public EditSessionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LongLineSessionTest, ALongLineIsOneLineOfTheFile) {
  const std::string end = GetParam();
  write("MIN.JS", "first\n" + std::string(100000, 'm') + "\nthird" + end);
  auto frame = [this] { return row(windowRing.currentWindow->y2); };
  keys({kCtrlT, printableKey('l')});
  type("3");
  keys({kEnter});
  then([&] {
    EXPECT_EQ(textRow(current()->cursorY - current()->TextView::y1), "third");
    EXPECT_NE(frame().find("(00003::000)"), std::string::npos) << frame();
    screen().pushKeys({kCtrlEnd});
  });
  then([&] {
    EXPECT_NE(frame().find(end.empty() ? "(00003::005)" : "(00004::000)"), std::string::npos) << frame();
    screen().pushKeys({kUp});
    if (!end.empty()) screen().pushKeys({kUp});
    screen().pushKeys({kEnd});
  });
  then([&] {
    EXPECT_NE(frame().find("(00002::100000)"), std::string::npos) << frame();
    EXPECT_EQ(textRow(1).back(), 'm');
    screen().pushKeys({kAltX});
  });
  EXPECT_EQ(run({"MIN.JS"}), 0);
}

INSTANTIATE_TEST_SUITE_P(FinalLineEnd, LongLineSessionTest, ::testing::Values("", "\n"));

// A paste as the terminal sends it, through the key decoder: one text.
std::string decodedPaste(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.feed("\x1b[200~" + bytes + "\x1b[201~", 0);
  EXPECT_EQ(decoder.popKey(), kPasteKey);
  return decoder.popPaste();
}

// A paste gives the text typing it gives, in typeover mode too (a paste
// always inserts): tabs kept, each of the terminal's line ends the text's.
TEST_F(EditSessionTest, APasteInsertsWhatTypingItWould) {
  const std::string file = "xy\r\nend\r\n";
  const std::string expected = "xa\tb\r\nc\r\n\r\ndy\r\nend\r\n";
  write("TYPED.TXT", file);
  write("PASTED.TXT", file);
  keys({kRight, printableKey('a'), kTab, printableKey('b'), kEnter, printableKey('c'), kEnter, kEnter,
        printableKey('d'), kF2, kAltF3});
  keys({kRight, kIns});
  then([&] { screen().pushPaste(decodedPaste("a\tb\r\nc\n\rd")); });
  keys({kF2, kAltX});
  EXPECT_EQ(run({"PASTED.TXT", "TYPED.TXT"}), 0);
  EXPECT_EQ(read("TYPED.TXT"), expected);
  EXPECT_EQ(read("PASTED.TXT"), expected);
}

// A pasted long line comes in as one line, into an empty line and into
// one with text, and is written back whole.
TEST_F(EditSessionTest, APastedLongLineArrivesWhole) {
  std::string longLine;
  for (int i = 0; i < 100500; ++i) longLine += static_cast<char>('a' + i % 26);
  write("LONG.TXT", "\nkeep\n");
  then([&] { screen().pushPaste(longLine + "\nlast"); });
  keys({kF2, kDown});
  then([&] {
    EXPECT_EQ(read("LONG.TXT"), longLine + "\nlast\nkeep\n");
    screen().pushPaste(longLine);
  });
  keys({kF2, kAltX});
  EXPECT_EQ(run({"LONG.TXT"}), 0);
  // Pasted at the end of "keep", where Down left the cursor.
  EXPECT_TRUE(read("LONG.TXT") == longLine + "\nlast\nkeep" + longLine + "\n");
}

// A paste is text, never a command: over the menu or a question it does
// nothing; an input field takes its first line and stays open.
TEST_F(EditSessionTest, APasteNeverPicksOrAnswersAndAFieldTakesItsFirstLine) {
  write("NOTES.TXT", "notes\n");
  write("A.TXT", "a\n");
  keys({kF10});
  then([&] { screen().pushPaste("x\ny\n"); });
  keys({kEsc});
  then([&] {
    EXPECT_EQ(textRow(0), "a") << "the paste went past the menu";
    screen().pushKeys({printableKey('1'), kAltF3});
  });
  then([&] {
    EXPECT_TRUE(shows("Would you like to save"));
    screen().pushPaste("y\n");
  });
  then([&] {
    EXPECT_TRUE(shows("Would you like to save")) << "the paste answered the question";
    screen().pushKey(printableKey('n'));
  });
  keys({kF3});
  then([&] { screen().pushPaste("NOTES.TXT\nother"); });
  then([&] {
    EXPECT_TRUE(shows(" Open File ")) << "the paste accepted the dialog";
    screen().pushKey(kEnter);
  });
  then([&] {
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(textRow(0), "notes");
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"A.TXT"}), 0);
  EXPECT_EQ(read("A.TXT"), "a\n");
}

// A load that runs long shows how far it has come after its hint and can be
// stopped by Esc: then no window opens. The console's clock makes every
// block of the file take 40 ms to read.
TEST_F(EditSessionTest, ALongLoadShowsItsProgressAndEscStopsIt) {
  std::string file;
  while (file.size() < 3u << 20) file += "a line of the big file, one of many alike\n";
  write("BIG.TXT", file);
  // Every text shown starts with the hint, then a share that never falls
  // and stays below 100%.
  auto checkShares = [](const std::vector<std::string>& shown, const char* hint) {
    ASSERT_FALSE(shown.empty()) << hint;
    int last = -1;
    for (const std::string& text : shown) {
      int percent = -1;
      ASSERT_EQ(std::sscanf(text.c_str(), (std::string(hint) + " %d%%").c_str(), &percent), 1) << text;
      EXPECT_GE(percent, last);
      EXPECT_LE(percent, 99);
      last = percent;
    }
  };
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "read to the end");
    ScreenSession s;
    s.console.millisecondStep = 40;
    std::vector<std::string> shown;
    bool saving = false;
    s.console.whenPolled = [&] {
      shown.push_back(trimmed(s.console.rowText(statusRow())));
      // A save runs to the end: the Esc is taken and does nothing.
      if ((stop || saving) && shown.size() == 2) s.console.pushKey(kEsc);
    };
    s.then([&] {
      checkShares(shown, "READING FILE...");
      shown.clear();
      if (stop) {
        EXPECT_EQ(windowRing.currentWindow, nullptr);
        return;
      }
      ASSERT_NE(windowRing.currentWindow, nullptr);
      EXPECT_EQ(trimmed(s.console.rowText(windowRing.currentWindow->y1 + 1).substr(1, 78)),
                "a line of the big file, one of many alike");
      saving = true;
      s.console.pushKeys({printableKey('x'), kF2});
    });
    if (!stop) {
      s.then([&] {
        EXPECT_TRUE(read("BIG.TXT") == "x" + file);
        checkShares(shown, "SAVING FILE...");
        saving = false;
        s.console.pushKey(kAltX);
      });
    }
    EXPECT_EQ(runWithoutBanner(s, {"BIG.TXT"}), 0);
  }
}

// A big file is shown as soon as its first lines fill the window, and read
// on under it: a key typed meanwhile waits for the whole text. Esc, or
// memory running out, takes the window away again, the one under it
// current as before. The console's clock makes the read slow.
TEST_F(EditSessionTest, ABigFileIsShownWhileItIsReadAndEscTakesItAway) {
  std::string file;
  while (file.size() < 5u << 20) file += "a line of the big file, one of many alike\n";
  enum Ending { kRead, kStopped, kNoMemory };
  for (Ending ending : {kRead, kStopped, kNoMemory}) {
    SCOPED_TRACE(ending == kRead ? "read to the end" : ending == kStopped ? "stopped" : "out of memory");
    write("BIG.TXT", file);
    write("SMALL.TXT", "small\n");
    ScreenSession s;
    s.console.millisecondStep = 40;
    auto interiorRow = [&](int line) {
      Window* w = windowRing.currentWindow;
      if (!w) return std::string("<no window>");
      return trimmed(s.console.rowText(w->y1 + 1 + line).substr(w->x1 + 1, w->x2 - w->x1 - 1));
    };
    int polls = 0;
    s.console.whenPolled = [&] {
      ++polls;
      Window* w = windowRing.currentWindow;
      ASSERT_NE(w, nullptr);
      EXPECT_NE(s.console.rowText(w->y1).find("BIG.TXT"), std::string::npos);
      // What is there so far is the file's: a copy written on the way out
      // now would save part of it as if it held changes.
      auto* big = dynamic_cast<FileWindow*>(w);
      ASSERT_NE(big, nullptr);
      EXPECT_EQ(big->modified, 0);
      for (int line = 0; line <= w->y2 - w->y1 - 2; ++line) {
        EXPECT_EQ(interiorRow(line), "a line of the big file, one of many alike") << line;
      }
      int percent = -1;
      EXPECT_EQ(
          std::sscanf(trimmed(s.console.rowText(statusRow())).c_str(), "READING FILE... %d%%", &percent), 1)
          << s.console.rowText(statusRow());
      if (polls == 1 && ending != kNoMemory) s.console.pushKey(printableKey('x'));
      if (ending == kStopped && polls == 2) s.console.pushKey(kEsc);
    };
    // Lines for a few polls' reading, not for the whole file.
    if (ending == kNoMemory) setLineAllocationLimit(40000);
    s.then([&] {
      s.console.whenPolled = nullptr;
      setLineAllocationLimit(-1);
      EXPECT_GE(polls, 2);
      if (ending == kNoMemory) {
        bool shown = false;
        for (int y = 0; y < screenHeight(); ++y) {
          shown = shown || s.console.rowText(y).find("Out of Memory!") != std::string::npos;
        }
        EXPECT_TRUE(shown);
        s.console.pushKey(kEsc);
      }
    });
    s.then([&] {
      if (ending == kRead) {
        EXPECT_EQ(interiorRow(0), "xa line of the big file, one of many alike");
      } else {
        ASSERT_NE(windowRing.currentWindow, nullptr);
        EXPECT_NE(s.console.rowText(windowRing.currentWindow->y1).find("SMALL.TXT"), std::string::npos);
        EXPECT_EQ(windowRing.currentWindow->next, windowRing.currentWindow) << "the big window is left";
        // A key typed during the load goes to the window that is left.
        EXPECT_EQ(interiorRow(0), ending == kStopped ? "xsmall" : "small");
        EXPECT_EQ(interiorRow(1), "");
      }
      EXPECT_NE(s.console.rowText(statusRow()).find("F10 Menu"), std::string::npos);
      s.console.pushKeys({kF2, kAltX});
    });
    EXPECT_EQ(runWithoutBanner(s, {"SMALL.TXT", "BIG.TXT"}), 0);
    EXPECT_TRUE(read("BIG.TXT") == (ending == kRead ? "x" + file : file));
    EXPECT_EQ(read("SMALL.TXT"), ending == kStopped ? "xsmall\n" : "small\n");
  }
}

// A file bigger than the memory left is refused unread, with a message,
// both as a window and as an include; a smaller one still loads.
TEST_F(EditSessionTest, AFileTooBigForTheMemoryLeftIsRefusedUnread) {
  write("BIG.TXT", std::string(100000, 'b'));
  write("SMALL.TXT", "small\n");
  setAvailableMemoryForTests(100000);
  then([&] {
    EXPECT_TRUE(shows("File too big for the memory left"));
    screen().pushKey(kEsc);
  });
  then([&] {
    EXPECT_EQ(windowRing.currentWindow, nullptr);
    screen().pushKey(kF3);
  });
  then([&] {
    screen().pushText("SMALL.TXT");
    screen().pushKey(kEnter);
  });
  keys({kCtrlT, printableKey('i')});
  then([&] {
    screen().pushText("BIG.TXT");
    screen().pushKey(kEnter);
  });
  then([&] {
    EXPECT_TRUE(shows("File too big for the memory left"));
    screen().pushKeys({kEsc});
  });
  then([&] {
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(textRow(0), "small");
    EXPECT_EQ(textRow(1), "");
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"BIG.TXT"}), 0);
  setAvailableMemoryForTests(0);
}

// A long replace-all shows how far it is and Esc stops it: what it replaced
// stays, the rest is left. The console's clock makes each match take 60 ms.
TEST_F(EditSessionTest, EscStopsALongReplaceAllAndWhatItReplacedStays) {
  std::string file;
  for (int i = 0; i < 50; ++i) file += "cat\n";
  write("CATS.TXT", file);
  std::vector<std::string> shown;
  keys({kCtrlT, printableKey('r')});
  then([&] {
    screen().pushText("cat");
    screen().pushKeys({kTab});
    screen().pushText("cow");
    screen().pushKeys({kTab, kDown, kDown, kDown, kDown, kSpace});
    screen().millisecondStep = 60;
    screen().whenPolled = [&] {
      shown.push_back(trimmed(screen().rowText(statusRow())));
      if (shown.size() == 3) screen().pushKey(kEsc);
    };
    screen().pushKey(kEnter);
  });
  then([&] {
    screen().whenPolled = nullptr;
    screen().pushKeys({kF2, kAltX});
  });
  EXPECT_EQ(run({"CATS.TXT"}), 0);
  ASSERT_EQ(shown.size(), 3u) << "the replacing went on after Esc";
  int percent = -1;
  ASSERT_GE(shown.back().size(), 4u);
  EXPECT_EQ(std::sscanf(shown.back().substr(shown.back().rfind(' ')).c_str(), " %d%%", &percent), 1)
      << shown.back();
  EXPECT_GT(percent, 0);
  EXPECT_LT(percent, 100);
  const std::string saved = read("CATS.TXT");
  const size_t cows = static_cast<size_t>(std::count(saved.begin(), saved.end(), 'w'));
  EXPECT_GT(cows, 1u);
  EXPECT_LT(cows, 50u);
  EXPECT_EQ(saved.substr(0, 4 * cows), [&] {
    std::string replaced;
    for (size_t i = 0; i < cows; ++i) replaced += "cow\n";
    return replaced;
  }());
}

// A paste of many lines, which no hint of its own goes with, takes the share
// it showed away when it ends.
TEST_F(EditSessionTest, ALongPasteLeavesNoShareOnTheStatusLine) {
  write("P.TXT", "end\n");
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line\n";
  std::string hint;
  bool shown = false;
  then([&] {
    hint = row(statusRow());
    screen().millisecondStep = 20;
    screen().whenPolled = [&] { shown = shown || row(statusRow()).find('%') != std::string::npos; };
    screen().pushPaste(text);
  });
  then([&] {
    screen().whenPolled = nullptr;
    screen().millisecondStep = 0;
    EXPECT_TRUE(shown);
    EXPECT_EQ(row(statusRow()), hint);
    screen().pushKeys({kF2, kAltX});
  });
  EXPECT_EQ(run({"P.TXT"}), 0);
  EXPECT_EQ(read("P.TXT"), text + "end\n");
}

// A block copy of many lines shows how far it has come and runs to its end;
// an Esc typed meanwhile does not stop it. The console's clock makes the copy
// look slow.
TEST_F(EditSessionTest, ALongBlockCopyShowsItsProgressAndRunsToItsEnd) {
  std::string file;
  for (int i = 0; i < 3000; ++i) file += "line\n";
  write("MANY.TXT", file);
  std::vector<std::string> shown;
  keys({kCtrlB, printableKey('b'), kCtrlT, printableKey('b'), kCtrlB, printableKey('e')});
  then([&] {
    screen().millisecondStep = 20;
    screen().whenPolled = [&] {
      shown.push_back(trimmed(screen().rowText(statusRow())));
      if (shown.size() == 1) screen().pushKey(kEsc);
    };
    screen().pushKeys({kCtrlB, printableKey('c')});
  });
  then([&] {
    screen().whenPolled = nullptr;
    screen().millisecondStep = 0;
    EXPECT_EQ(row(statusRow()).find('%'), std::string::npos) << "the share stayed: " << row(statusRow());
    screen().pushKeys({kF2, kAltX});
  });
  EXPECT_EQ(run({"MANY.TXT"}), 0);
  ASSERT_FALSE(shown.empty()) << "no progress was shown";
  int percent = -1;
  EXPECT_EQ(std::sscanf(shown.front().substr(shown.front().rfind(' ')).c_str(), " %d%%", &percent), 1)
      << shown.front() << " / " << shown.size();
  EXPECT_GE(percent, 0);
  EXPECT_LT(percent, 100);
  std::string copied;
  for (int i = 0; i < 3000; ++i) copied += "line\n";
  EXPECT_TRUE(read("MANY.TXT") == copied + file) << "the copy stopped short";
}

// A new text is written with LF line ends and no end after its last line.
TEST_F(EditSessionTest, ANewTextHasLfLineEnds) {
  keys({printableKey('a'), kEnter, printableKey('b'), kEnter, printableKey('c'), kF2, kAltX});
  EXPECT_EQ(run({"NEWLF.TXT"}), 0);
  EXPECT_EQ(read("NEWLF.TXT"), "a\nb\nc");
}

TEST_F(EditSessionTest, FindAsksToContinueAndMovesFromMatchToMatch) {
  write("FIND.TXT", "apple pie\nbanana apple\ncherry\n");
  keys({kCtrlT, printableKey('f')});
  then([&] {
    EXPECT_TRUE(shows("SEARCH TEXT"));
    screen().pushText("apple");
    screen().pushKey(kEnter);
  });
  then([&] {
    EXPECT_FALSE(shows("SEARCH TEXT"));
    EXPECT_TRUE(shows("Match found. Continue search?"));
    // The match is highlighted in the block colour.
    EXPECT_NE(screen().attributeAt(1, 2), 0x03);
    EXPECT_EQ(screen().attributeAt(6, 2), 0x03);
    screen().pushKey(printableKey('y'));
  });
  then([&] {
    EXPECT_TRUE(shows("Match found. Continue search?"));
    EXPECT_EQ(screen().attributeAt(1, 2), 0x03);
    EXPECT_NE(screen().attributeAt(8, 3), 0x03);
    screen().pushKey(printableKey('y'));
  });
  then([&] {
    EXPECT_FALSE(shows("Match found")) << "no third match";
    EXPECT_EQ(screen().rowText(desktopBottom()).substr(2, 12), "(00002::012)");
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"FIND.TXT"}), 0);
}

// The search field takes 39 characters of two bytes each, and the search
// looks for all of them: the line with only 38 of them does not match.
TEST_F(EditSessionTest, ASearchTextOf39AccentedLettersIsFoundWhole) {
  std::string accents;
  for (int i = 0; i < 39; ++i) accents += "\xC3\xA9";
  write("ACCENTS.TXT", accents.substr(2) + "z\nab" + accents + "\n");
  keys({kCtrlT, printableKey('f')});
  then([&] {
    EXPECT_TRUE(shows("SEARCH TEXT"));
    screen().pushUnicodeText(accents);
    screen().pushKey(kEnter);
  });
  then([&] {
    EXPECT_TRUE(shows("Match found. Continue search?"));
    // The match is highlighted: all 39 cells, nothing before or after.
    EXPECT_EQ(screen().attributeAt(1, 2), 0x03);
    EXPECT_EQ(screen().attributeAt(2, 3), 0x03);
    EXPECT_NE(screen().attributeAt(3, 3), 0x03);
    EXPECT_NE(screen().attributeAt(41, 3), 0x03);
    EXPECT_EQ(screen().attributeAt(42, 3), 0x03);
    screen().pushKey(printableKey('n'));
  });
  then([&] {
    EXPECT_EQ(screen().rowText(desktopBottom()).substr(2, 12), "(00002::041)");
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"ACCENTS.TXT"}), 0);
}

TEST_F(EditSessionTest, ReplaceWithAndWithoutPrompting) {
  write("REP.TXT", "cat dog cat cat\n");
  keys({kCtrlT, printableKey('r')});
  then([&] {
    EXPECT_TRUE(shows("SEARCH/REPLACE TEXT"));
    screen().pushText("cat");
    screen().pushKey(kTab);
    screen().pushText("cow");
    screen().pushKey(kEnter);
  });
  for (char answer : {'y', 'n', 'y'}) {
    then([&, answer] {
      EXPECT_TRUE(shows("Match found. Replace?"));
      screen().pushKey(printableKey(answer));
    });
  }
  then([&] {
    EXPECT_FALSE(shows("Match found"));
    EXPECT_EQ(textRow(0), "cow dog cat cow");
    // Now every o, without asking: the prompt box is the fifth option.
    screen().pushKeys({kCtrlT, printableKey('r')});
    screen().pushText("o");
    screen().pushKeys({kTab, printableKey('0'), kTab, kDown, kDown, kDown, kDown, kSpace, kEnter});
  });
  then([&] {
    EXPECT_FALSE(shows("Match found"));
    EXPECT_FALSE(shows("SEARCH/REPLACE"));
    EXPECT_EQ(textRow(0), "c0w d0g cat c0w");
    screen().pushKeys({kAltX, printableKey('y')});
  });
  EXPECT_EQ(run({"REP.TXT"}), 0);
  EXPECT_EQ(read("REP.TXT"), "c0w d0g cat c0w\n");
}

// A replace-all long enough to show how far it is (the console's clock makes
// each match take 60 ms) ends with the count of replacements on the status
// line, which the next key takes away with every trace of the share shown;
// the window shows the cursor's place as a jump there would, not scrolled
// sideways by the long lines passed on the way.
TEST_F(EditSessionTest, ALongReplaceAllEndsWithItsCountAndLeavesNoProgressBehind) {
  std::string file;
  for (int i = 0; i < 6; ++i) file += std::string(85, 'a') + " cat\nbbbbbbbbbb cat\n";
  write("CATS.TXT", file);
  std::string hint;
  bool progressShown = false;
  then([&] {
    hint = row(statusRow());
    screen().pushKeys({kCtrlT, printableKey('r')});
    screen().pushText("cat");
    screen().pushKeys({kTab});
    screen().pushText("cow");
    screen().pushKeys({kTab, kDown, kDown, kDown, kDown, kSpace});
    screen().millisecondStep = 60;
    screen().whenPolled = [&] {
      progressShown = progressShown || row(statusRow()).find('%') != std::string::npos;
    };
    screen().pushKey(kEnter);
  });
  then([&] {
    screen().whenPolled = nullptr;
    screen().millisecondStep = 0;
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(row(statusRow()), "12 replaced");
    EXPECT_EQ(screen().cursorColumn(), 1 + 14);
    EXPECT_EQ(screen().rowText(screen().cursorRow()).substr(1, 14), "bbbbbbbbbb cow");
    screen().pushKey(kHome);
  });
  then([&] {
    EXPECT_EQ(row(statusRow()), hint);
    screen().pushKeys({kF2, kAltX});
  });
  EXPECT_EQ(run({"CATS.TXT"}), 0);
  std::string replaced = file;
  for (size_t at = 0; (at = replaced.find("cat", at)) != std::string::npos;) replaced.replace(at, 3, "cow");
  EXPECT_EQ(read("CATS.TXT"), replaced);
}

// Esc closes each dialog and box the editor opens over a text, as its close
// box does: the screen is as before it opened, and a question so closed is
// answered Cancel (the program goes on with the text unsaved).
TEST_F(EditSessionTest, EscClosesEachDialogAndBoxAsItsCloseBoxDoes) {
  write("ESC.TXT", "text\n");
  const struct {
    const char* name;
    std::vector<uint16_t> opens;
    const char* shows;
  } cases[] = {
      {"search", {kCtrlT, printableKey('f')}, "Search for:"},
      {"replace", {kCtrlT, printableKey('r')}, "Replace with:"},
      {"go to line", {kCtrlT, printableKey('l')}, nullptr},
      {"include", {kCtrlT, printableKey('i')}, nullptr},
      {"open", {kF3}, nullptr},
      {"question", {kAltX}, "Would you like to save"},
  };
  keys({printableKey('X')});
  for (const auto& c : cases) {
    auto before = std::make_shared<std::string>();
    then([&, before] {
      *before = screenBytes(screen());
      for (uint16_t key : c.opens) screen().pushKey(key);
    });
    then([&, before] {
      SCOPED_TRACE(c.name);
      EXPECT_NE(screenBytes(screen()), *before);
      if (c.shows) {
        EXPECT_TRUE(shows(c.shows));
      }
      EXPECT_EQ(dynamic_cast<FileWindow*>(windowRing.currentWindow), nullptr) << "a dialog is current";
      screen().pushKey(kEsc);
    });
    then([&, before] {
      SCOPED_TRACE(c.name);
      ASSERT_NE(current(), nullptr);
      EXPECT_EQ(screenBytes(screen()), *before);
    });
  }
  keys({kAltX, printableKey('n')});
  EXPECT_EQ(run({"ESC.TXT"}), 0);
  EXPECT_EQ(read("ESC.TXT"), "text\n");
}

TEST_F(EditSessionTest, CtrlTDTogglesThePositionAndCtrlTKTypesOver) {
  write("POS.TXT", "abc\n");
  const ScreenArea bottom{0, desktopBottom(), rightColumn(), desktopBottom()};
  then([&] {
    expectScreen(screen(), bottom,
                 "╚═(00001::000)════════════════════════════════════════════════════════════════█┘");
    screen().pushKeys({kCtrlT, printableKey('d')});
  });
  then([&] {
    expectScreen(screen(), bottom,
                 "╚═════════════════════════════════════════════════════════════════════════════█┘");
    screen().pushKeys({kCtrlT, printableKey('k')});
  });
  then([&] {
    expectScreen(screen(), bottom,
                 "╚══════════════════════════════════════════════════════════════════[Typeover]═█┘",
                 "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffll",
                 {{'f', 0x1F}, {'l', 0x1A}});
    screen().pushText("Z");
    screen().pushKeys({kCtrlT, printableKey('d'), kCtrlT, printableKey('k')});
  });
  then([&] {
    EXPECT_EQ(textRow(0), "Zbc");
    expectScreen(screen(), bottom,
                 "╚═(00001::001)════════════════════════════════════════════════════════════════█┘");
    // Changed only by overtyping: closing asks all the same.
    screen().pushKey(kAltF3);
  });
  then([&] {
    EXPECT_TRUE(shows("Would you like to save"));
    screen().pushKey(printableKey('n'));
  });
  EXPECT_EQ(run({"POS.TXT"}), 0);
  EXPECT_EQ(read("POS.TXT"), "abc\n");
}

// The question box of a close request sent behind another window with F6:
// its key still answers it, and goes no further, so that the text about to
// be saved does not take the answer in.
TEST_F(EditSessionTest, AnAnswerKeyForAQuestionBehindTheWindowIsNotTypedIntoIt) {
  for (char answer : {'y', 'c'}) {
    SCOPED_TRACE(answer);
    write("A.TXT", "aaa\n");
    write("B.TXT", "bbb\n");
    ScreenSession s;
    // B on top; then A, changed, asks on Alt-F3; F6 sends the box behind.
    s.keys({kF6, printableKey('2'), kAltF3});
    s.keys({kF6});
    s.then([&] {
      bool boxShown = false;
      for (int y = 0; y < screenHeight(); ++y)
        boxShown |= s.console.rowText(y).find("Would you like") != std::string::npos;
      EXPECT_FALSE(boxShown);
      s.console.pushKey(printableKey(answer));
    });
    s.then([] {});
    s.then([&] {
      if (answer == 'y') {
        EXPECT_EQ(read("A.TXT"), "2aaa\n");
        ASSERT_NE(current(), nullptr);
        EXPECT_STREQ(current()->fileName, "B.TXT");
        EXPECT_EQ(trimmed(s.console.rowText(3).substr(2, 77)), "bbb");
        s.console.pushKey(kAltX);
      } else {
        ASSERT_NE(current(), nullptr);
        EXPECT_STREQ(current()->fileName, "A.TXT");
        EXPECT_EQ(trimmed(s.console.rowText(2).substr(1, 78)), "2aaa");
        s.console.pushKeys({kAltX, printableKey('n')});
      }
    });
    runWithoutBanner(s, {"A.TXT", "B.TXT"});
    EXPECT_EQ(read("B.TXT"), "bbb\n");
  }
}

// A click on the cells of a question box's button while the box lies behind
// another window concerns that window, not the question.
TEST_F(EditSessionTest, AClickWhereAQuestionBehindTheWindowHasItsButtonDoesNotAnswer) {
  write("A.TXT", "aaa\n");
  write("B.TXT", "bbb\n");
  keys({kF6, printableKey('2'), kAltF3});
  keys({kF6});
  then([&] {
    EXPECT_EQ(screen().rowText(12).substr(20, 30), std::string(30, ' ')) << "the box is behind";
    // Its Yes button's cells.
    screen().pushMouse(1, 23, 12);
    screen().pushMouse(0, 23, 12);
  });
  then([] {});
  then([&] {
    ASSERT_NE(current(), nullptr);
    EXPECT_STREQ(current()->fileName, "A.TXT");
    EXPECT_EQ(read("A.TXT"), "aaa\n");
    // The question is still there to be answered.
    screen().pushKey(printableKey('n'));
  });
  then([] {});
  then([&] {
    EXPECT_STREQ(current()->fileName, "B.TXT");
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"A.TXT", "B.TXT"}), 0);
  EXPECT_EQ(read("A.TXT"), "aaa\n");
}

// A name that does not exist yet opens an empty window under that name; F2
// creates the file without asking for a name or checking for changes by
// others, and has nothing to back up.
TEST_F(EditSessionTest, AMissingFileOpensEmptyAndF2CreatesIt) {
  then([&] {
    ASSERT_NE(current(), nullptr);
    EXPECT_NE(row(1).find("FRESH.TXT"), std::string::npos);
    EXPECT_EQ(textRow(0), "");
    screen().pushText("new");
    screen().pushKey(kF2);
  });
  then([&] {
    EXPECT_FALSE(shows("Save New File As"));
    EXPECT_EQ(read("FRESH.TXT"), "new");
    EXPECT_FALSE(exists("FRESH.TXT.BAK"));
    // Changed behind the window's back: a window that created its file
    // does not look, but the backup keeps the other text.
    write("FRESH.TXT", "someone else\n");
    screen().pushKeys({printableKey('!'), kF2});
  });
  then([&] {
    EXPECT_FALSE(shows("foreign process"));
    screen().pushKey(kAltX);
  });
  EXPECT_EQ(run({"FRESH.TXT"}), 0);
  EXPECT_EQ(read("FRESH.TXT"), "new!");
  EXPECT_EQ(read("FRESH.TXT.BAK"), "someone else\n");
}

}  // namespace

// Ctrl-T A: Enter starts the new line with the blanks the split line begins
// with, tabs and spaces as they are and only those before the split, and
// one Ctrl-Z takes the Enter and the blanks back. Off again, Enter is as it
// was. The mark stands left of the view-only mark's place and moves neither
// that mark nor the typeover mark.
TEST_F(EditSessionTest, AutoIndentStartsTheNewLineWithTheSplitLinesBlanks) {
  const std::vector<std::string> text = {"\tone", "    two", " \t three", "four"};
  write("I.TXT", "\tone\n    two\n \t three\nfour");
  auto lines = [&] { return current() ? lineTexts(*current()) : std::vector<std::string>{}; };
  auto bottom = [&] {
    Window* w = windowRing.currentWindow;
    return ScreenArea{w->x1, w->y2, w->x2, w->y2};
  };
  then([&] {
    ASSERT_NE(current(), nullptr);
    EXPECT_FALSE(current()->autoIndent);
    screen().pushKeys({kCtrlT, printableKey('a')});
  });
  then([&] {
    EXPECT_TRUE(current()->autoIndent);
    expectScreen(screen(), bottom(),
                 "╚═(00001::000)═════════════════════════════════════[Indent]═══════════════════█┘");
    screen().pushKey(kIns);
  });
  then([&] {
    expectScreen(screen(), bottom(),
                 "╚═(00001::000)═════════════════════════════════════[Indent]════════[Typeover]═█┘");
    screen().pushKey(kIns);
  });
  const struct {
    int line;
    std::vector<uint16_t> keys;  // on that line, before Enter
    std::string head, rest;
    int32_t column;  // of the cursor after Enter
  } cases[] = {
      {0, {kEnd}, "\tone", "\t", 8},
      {1, {kEnd}, "    two", "    ", 4},
      {2, {kEnd}, " \t three", " \t ", 10},
      // The split within the blanks: those before it, so the indent stays.
      {1, {kHome, kRight}, " ", "    two", 1},
      {2, {kEnd, kLeft, kLeft}, " \t thr", " \t ee", 10},
      // Beyond the end of the line, the blanks all the same.
      {3, {kEnd, kRight, kRight}, "four", "", 0},
  };
  for (const auto& c : cases) {
    then([&] {
      screen().pushKeys({kCtrlHome});
      for (int i = 0; i < c.line; ++i) screen().pushKey(kDown);
      for (uint16_t key : c.keys) screen().pushKey(key);
      screen().pushKey(kEnter);
    });
    then([&] {
      std::vector<std::string> split = text;
      split[static_cast<size_t>(c.line)] = c.head;
      split.insert(split.begin() + c.line + 1, c.rest);
      EXPECT_EQ(lines(), split) << "line " << c.line;
      EXPECT_EQ(current()->lineNumber, c.line + 1);
      EXPECT_EQ(current()->column, c.column) << "line " << c.line;
      screen().pushKey(kCtrlZ);
    });
    then([&] {
      EXPECT_EQ(lines(), text) << "one undo takes the Enter and the blanks back, line " << c.line;
      EXPECT_EQ(current()->modifiedMark(), 0);
    });
  }
  then([&] { screen().pushKeys({kCtrlHome, kEnd, kCtrlT, printableKey('a'), kEnter}); });
  then([&] {
    EXPECT_FALSE(current()->autoIndent);
    EXPECT_EQ(lines(), (std::vector<std::string>{"\tone", "", "    two", " \t three", "four"}));
    screen().pushKeys({kCtrlZ, kAltX});
  });
  EXPECT_EQ(run({"I.TXT"}), 0);
}
