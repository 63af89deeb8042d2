#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "LineTexts.h"
#include "ScratchDirectory.h"
#include "ScreenPicture.h"
#include "core/EventQueue.h"
#include "core/Messages.h"
#include "filedialog/FileDialog.h"
#include "platform/KeyWords.h"
#include "text/LineBuffer.h"
#include "windows/StatusLine.h"

namespace {

class FileDialogTest : public ConsoleFixture {
 protected:
  // The working directory, whose name is long enough to be shortened:
  //   <scratch>/a-long-directory-name/
  //     B.TXT (120)  a.c (7)  notes.txt (3)  "my notes.txt" (2)  "A rather long name.txt" (9)
  //     SRC/ main.c  Util.C      empty/      .hidden (1)
  void SetUp() override {
    ConsoleFixture::SetUp();
    tree.directory("a-long-directory-name");
    work = tree.path("a-long-directory-name");
    for (auto [name, size] : std::vector<std::pair<const char*, int>>{{"B.TXT", 120},
                                                                      {"a.c", 7},
                                                                      {"notes.txt", 3},
                                                                      {"my notes.txt", 2},
                                                                      {"A rather long name.txt", 9}}) {
      tree.file(std::string("a-long-directory-name/") + name, size);
    }
    tree.file("a-long-directory-name/.hidden", 1);
    tree.directory("a-long-directory-name/SRC");
    tree.file("a-long-directory-name/SRC/main.c", 10);
    tree.file("a-long-directory-name/SRC/Util.C", 20);
    tree.directory("a-long-directory-name/empty");
    // The working directory belongs to the whole process, so it is noted here and set back in
    // TearDown.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    savedCwd = cwd;
    ASSERT_EQ(chdir(work.c_str()), 0);
    // Built here rather than as a plain member, so that the console and the directory are in place
    // first and TearDown decides when it goes.
    dialog.emplace();
    // openFileDialog takes no dialog; the window ring is where the fixture's one is made known.
    windowRing.fileDialog = &*dialog;
  }

  void TearDown() override {
    setLineAllocationLimit(-1);
    FailingAllocator::reset();
    // Closes and deletes the windows a test made with new. The dialog belongs to the optional, so
    // the loop stops at it rather than delete it. close has to come first, as the loop goes on
    // until the ring names another current window or none.
    while (windowRing.currentWindow && windowRing.currentWindow != &*dialog) {
      Window* w = windowRing.currentWindow;
      w->close();
      delete w;
    }
    windowRing.fileDialog = nullptr;
    dialog.reset();
    EXPECT_EQ(windowRing.currentWindow, nullptr);
    EXPECT_EQ(chdir(savedCwd.c_str()), 0);
    ConsoleFixture::TearDown();
  }

  // Every event a handler posted, in order, as text; keys are left out.
  std::string describe(const Event& e) const {
    std::string param = e.param == paramOf(dialog->self) ? "dialog" : "?";
    if (e.code == evError) param = paramAs<const char>(e.param);
    return std::to_string(e.code) + " " + std::to_string(e.value) + " " + param;
  }

  // The paths the dialog answers with, as "<tag> <path>", in the order
  // taken; the Open command's reply is tagged "chosen".
  Reply<const char*> reply(const char* tag = "chosen") {
    return {nullptr, [this, tag](const char* path) { taken.push_back(std::string(tag) + " " + path); }};
  }

  // Runs passes until the queue is empty, noting each event fetched and,
  // after it, each path its handling answered with.
  std::vector<std::string> settle() {
    std::vector<std::string> seen;
    while (fetchEvent(dispatch.currentEvent)) {
      if (dispatch.currentEvent.code != evKey && dispatch.currentEvent.code != evMouseUp)
        seen.push_back(describe(dispatch.currentEvent));
      dispatchCurrentEvent();
      seen.insert(seen.end(), taken.begin(), taken.end());
      taken.clear();
    }
    return seen;
  }

  // Each key as its own event, then the events that followed them.
  std::vector<std::string> press(std::initializer_list<uint16_t> keys) {
    std::vector<std::string> seen;
    for (uint16_t key : keys) {
      // One key is worked off completely before the next is posted, so each meets the focus and
      // text the last one left.
      postOrDrop(evKey, key, uintptr_t{0});
      for (const std::string& s : settle()) seen.push_back(s);
    }
    return seen;
  }

  std::vector<std::string> type(const std::string& text) {
    std::vector<std::string> seen;
    // Unsigned, so that a byte of a UTF-8 character, such as 0xC3, stays 195 and does not turn
    // negative before it becomes a key.
    for (unsigned char c : text) {
      for (const std::string& s : press({printableKey(c)})) seen.push_back(s);
    }
    return seen;
  }

  // Opens as the Open command does and takes the events of the opening.
  std::vector<std::string> openDialog(const char* pattern = "*.*") {
    EXPECT_TRUE(openFileDialog(" Open File ", pattern, reply()));
    return settle();
  }

  std::string chosen(const std::string& path) const { return "chosen " + path; }
  static std::string error(const char* message) { return std::string("1 0 ") + message; }

  std::vector<std::string> listLines() const { return lineTexts(dialog->list); }

  bool shown() const { return dialog->flags & kViewShown; }

  // One letter per cell: F frame, i interior, h highlight (labels, bar),
  // l list, p path field, s selection, g and r the close box.
  std::string attributeGrid(int x1, int y1, int x2, int y2) const {
    std::string out;
    for (int row = y1; row <= y2; ++row) {
      for (int column = x1; column <= x2; ++column) {
        switch (console.attributeAt(column, row)) {
          case 0x34:
            out += 'F';
            break;
          case 0x30:
            out += 'i';
            break;
          case 0x71:
            out += 'h';
            break;
          case 0x1F:
            out += 'l';
            break;
          case 0x07:
            out += 'p';
            break;
          case 0x70:
            out += 's';
            break;
          case 0x1A:
            out += 'g';
            break;
          case 0x1C:
            out += 'r';
            break;
          default:
            out += '?';
        }
      }
      out += '\n';
    }
    return out;
  }

  // The choice is posted between the two events of the closing, and this order is part of the
  // check.
  const std::vector<std::string> closedByChoice(const std::string& path) const {
    return {"40 1 dialog", chosen(path), "40 2 dialog"};
  }
  const std::vector<std::string> kClosed = {"40 1 dialog", "40 2 dialog"};

  std::vector<std::string> taken;
  ScratchDirectory tree;
  std::string work;
  std::string savedCwd;
  std::optional<FileDialog> dialog;
};

TEST_F(FileDialogTest, OpensWithLabelsFieldListAndShortenedDirectory) {
  int depth = statusLine.depth;
  EXPECT_TRUE(openDialog().empty());
  // Column 27 and row 3 are the corner of the frame. The path field is row 5, the list rows 7 to
  // 18 and the directory row 19, numbers the other tests use. The directory is shortened to 23
  // cells: 4 from the start, 3 dots and 16 from the end.
  EXPECT_EQ(picture(console, 27, 3, 53, 20),
            "#=(x)=== Open File =======#\n"
            "HPath                     H\n"
            "H*.*                      H\n"
            "HFiles                    H\n"
            "H A rather ... name.txt 9 H\n"
            "H a.c                   7 H\n"
            "H B.TXT               120 H\n"
            "H my notes.txt          2 H\n"
            "H notes.txt             3 H\n"
            "H/.                       H\n"
            "H/..                      H\n"
            "H/empty                   H\n"
            "H/SRC                     H\n"
            "H                         H\n"
            "H                         H\n"
            "H                         H\n"
            "H/tmp...g-directory-name  H\n"
            "#=========================#\n");
  // The three s cells are the proposed *.*, selected, so the first typed character replaces it.
  // The highlighted t of Path is the letter of Ctrl-T, which brings the focus back there from the
  // list. The list has no bar while the path field has the focus.
  EXPECT_EQ(attributeGrid(27, 3, 53, 20),
            "FFgrgFFFFFFFFFFFFFFFFFFFFFF\n"
            "FiihiiiiiiiiiiiiiiiiiiiiiiF\n"
            "FsssppppppppppppppppppppppF\n"
            "FhiiiiiiiiiiiiiiiiiiiiiiiiF\n"
            "FlllllllllllllllllllllllllF\n"
            "FlllllllllllllllllllllllllF\n"
            "FlllllllllllllllllllllllllF\n"
            "FlllllllllllllllllllllllllF\n"
            "FlllllllllllllllllllllllllF\n"
            "FlllllllllllllllllllllllllF\n"
            "FlllllllllllllllllllllllllF\n"
            "FlllllllllllllllllllllllllF\n"
            "FlllllllllllllllllllllllllF\n"
            "FlllllllllllllllllllllllllF\n"
            "FlllllllllllllllllllllllllF\n"
            "FlllllllllllllllllllllllllF\n"
            "FiiiiiiiiiiiiiiiiiiiiiiiiiF\n"
            "FFFFFFFFFFFFFFFFFFFFFFFFFFF\n");
  EXPECT_EQ(windowRing.currentWindow, dialog->self);
  EXPECT_EQ(dialog->focus, kFocusPath);
  EXPECT_EQ(console.cursorColumn(), 28);
  EXPECT_EQ(console.cursorRow(), 5);
  EXPECT_STREQ(statusLine.text, kFileDialogHint);
  EXPECT_EQ(statusLine.depth, depth + 1);
}

// A proposed name longer than the field takes opens the dialog with as many
// whole characters as fit, never half of one (a letter without its mark).
TEST_F(FileDialogTest, AnOverlongUtf8PatternIsCutAfterAWholeCharacter) {
  // The e alone might still fit after the x characters, but its accent is a separate code point of
  // two more bytes, so both are dropped along with the star.
  std::string pattern = std::string(kInputLineLength - 1, 'x') + "e\xCC\x81*";
  openDialog(pattern.c_str());
  EXPECT_TRUE(shown());
  EXPECT_EQ(std::string(dialog->pathField.currentText()), std::string(kInputLineLength - 1, 'x'));
  press({kEsc});
}

TEST_F(FileDialogTest, ATypedNameIsChosenInTheListedDirectory) {
  setenv("HOME", (work + "/SRC").c_str(), 1);
  struct Case {
    std::string typed, path;
  };
  // A name without a wildcard is chosen whether or not the file exists, as long as its directory
  // does. Its spelling is kept: b.txt is not turned into B.TXT, although patterns match without
  // case.
  const std::vector<Case> cases = {
      {"notes.txt", work + "/notes.txt"},
      {"b.txt", work + "/b.txt"},  // names compare exactly: not B.TXT
      {"B.TXT", work + "/B.TXT"},
      {"new.txt", work + "/new.txt"},
      {"my notes.txt", work + "/my notes.txt"},
      {"A rather long name.txt", work + "/A rather long name.txt"},
      {"SRC/util.c", work + "/SRC/util.c"},
      {"SRC/Util.C", work + "/SRC/Util.C"},
      {"empty/new.c", work + "/empty/new.c"},
      {"~/x.c", work + "/SRC/x.c"},
      {tree.root + "/made.txt", tree.root + "/made.txt"},
  };
  for (const Case& c : cases) {
    openDialog();
    type(c.typed);
    EXPECT_EQ(press({kEnter}), closedByChoice(c.path)) << c.typed;
    EXPECT_FALSE(shown()) << c.typed;
  }
}

// A typed name is taken whole, however many bytes its characters take: one
// that fits a file name is chosen, a longer one is refused, never cut.
TEST_F(FileDialogTest, AUtf8NameIsTakenWholeOrRefused) {
  std::string fitting;
  for (int i = 0; i < 84; ++i) fitting += "\xE6\x97\xA5";  // 252 bytes
  std::string tooLong = fitting + fitting;
  openDialog();
  dialog->pathField.setText(fitting.c_str());
  EXPECT_EQ(press({kEnter}), closedByChoice(work + "/" + fitting));
  openDialog();
  dialog->pathField.setText(tooLong.c_str());
  EXPECT_EQ(press({kEnter}), std::vector<std::string>{error(kPathCouldNotBeRead)});
  EXPECT_EQ(std::string(dialog->pathField.currentText()), tooLong);
  press({kEsc});
}

TEST_F(FileDialogTest, AWildcardListsAndFocusesTheList) {
  openDialog();
  type("*.TXT");
  // *.TXT lists the .txt files too. The list takes the focus with the bar on its first line, so
  // Down and Enter below choose the second, B.TXT.
  EXPECT_TRUE(press({kEnter}).empty());
  EXPECT_EQ(dialog->focus, kFocusList);
  EXPECT_EQ(listLines(),
            (std::vector<std::string>{" A rather long name.txt          9", " B.TXT               120",
                                      " my notes.txt          2", " notes.txt             3", "/.", "/..",
                                      "/empty", "/SRC"}));
  EXPECT_EQ(console.rowText(5).substr(28, 6), "*.TXT ");
  EXPECT_EQ(attributeGrid(28, 7, 52, 8),
            "hhhhhhhhhhhhhhhhhhhhhhhhh\n"
            "lllllllllllllllllllllllll\n");
  EXPECT_EQ(press({kDown, kEnter}), closedByChoice(work + "/B.TXT"));
}

TEST_F(FileDialogTest, EnterOnADirectoryKeepsTheWildcard) {
  openDialog();
  type("*.c");
  press({kEnter, kDown, kDown, kDown, kDown, kEnter});  // a.c, ., .., empty, SRC
  EXPECT_EQ(dialog->list.directory, work + "/SRC");
  EXPECT_EQ(listLines()[1], " Util.C               20");
  EXPECT_EQ(console.rowText(19).substr(28, 25), "/tmp...rectory-name/SRC  ");
  // Typing a directory's name enters it as well, with every name listed.
  press({kCtrlT});
  // The typed .. replaces the whole field. It names a directory and no pattern, so *.c gives way
  // to *.*.
  type("..");
  EXPECT_TRUE(press({kEnter}).empty());
  EXPECT_EQ(dialog->list.directory, work);
  EXPECT_EQ(dialog->focus, kFocusList);
  press({kCtrlT});
  type("SRC");
  EXPECT_TRUE(press({kEnter}).empty());
  EXPECT_EQ(dialog->list.directory, work + "/SRC");
  EXPECT_STREQ(dialog->list.pattern, "*.*");
  EXPECT_EQ(console.rowText(5).substr(28, 4), "*.* ");
  // The root is shown whole, over what stood there before.
  press({kTab});
  type("/");
  press({kEnter});
  EXPECT_EQ(picture(console, 27, 19, 53, 19), "H/                        H\n");
}

TEST_F(FileDialogTest, NothingMatchingAWildcardOrABlankNameKeepsThePathField) {
  openDialog();
  type("*.zzz");
  press({kEnter});
  EXPECT_EQ(dialog->focus, kFocusList);  // the subdirectories are listed

  press({kCtrlT});
  type("empty/*.zzz");
  // The directory empty has no subdirectory, and . and .. do not count as something to pick from,
  // so this time the list gets no focus and an error is posted. The directory has still been
  // entered: the field now shows just *.zzz.
  EXPECT_EQ(press({kEnter}), std::vector<std::string>{error(kNoMatchingFiles)});
  EXPECT_EQ(dialog->focus, kFocusPath);
  EXPECT_EQ(console.rowText(5).substr(28, 6), "*.zzz ");
  EXPECT_TRUE(shown());

  type("   ");
  EXPECT_EQ(press({kEnter}), std::vector<std::string>{error(kNoMatchingFiles)});
  EXPECT_EQ(dialog->focus, kFocusPath);

  // With subdirectories, blanks only are still no name to choose.
  type("../   ");
  EXPECT_TRUE(press({kEnter}).empty());
  EXPECT_EQ(dialog->focus, kFocusList);
  EXPECT_TRUE(shown());
}

TEST_F(FileDialogTest, APathIntoAMissingDirectoryCannotBeRead) {
  openDialog();
  type("nothere/new.txt");
  // The directory has to be readable before a name in it is chosen, so a new file cannot be named
  // in one that is missing. The list is emptied and the focus stays on the field.
  EXPECT_EQ(press({kEnter}), std::vector<std::string>{error(kPathCouldNotBeRead)});
  EXPECT_TRUE(shown());
  EXPECT_EQ(dialog->focus, kFocusPath);
  EXPECT_EQ(listLines(), std::vector<std::string>{""});
  EXPECT_EQ(console.cursorRow(), 5);
  // The user can go on from there.
  press({kCtrlK, kHome});
  type(work + "/a.c");
  EXPECT_EQ(press({kEnter}), closedByChoice(work + "/a.c"));
}

TEST_F(FileDialogTest, AnInitialPatternInAMissingDirectoryLeavesTheDialogOpen) {
  EXPECT_EQ(openDialog("nothere/*.c"), std::vector<std::string>{error(kPathCouldNotBeRead)});
  EXPECT_TRUE(shown());
  EXPECT_EQ(windowRing.currentWindow, dialog->self);
  EXPECT_EQ(dialog->focus, kFocusPath);
  EXPECT_EQ(console.rowText(5).substr(28, 12), "nothere/*.c ");
  EXPECT_EQ(press({kEsc}), kClosed);
}

// A failed listing leaves the list's directory as the one shown on row 19,
// so what is typed next is taken from there.
TEST_F(FileDialogTest, AfterAPathThatCannotBeReadNamesAreTakenFromTheShownDirectory) {
  struct Case {
    std::string typed, directory;
  };
  const std::vector<Case> cases = {
      {"*.*", work},
      {"..", tree.root},
      {"SRC/*.c", work + "/SRC"},
  };
  for (const Case& c : cases) {
    // Each opening starts from the working directory again: the case .. leaves the list in its
    // parent, yet the next one finds work.
    openDialog();
    type("nothere/deeper/*.c");
    EXPECT_EQ(press({kEnter}), std::vector<std::string>{error(kPathCouldNotBeRead)}) << c.typed;
    EXPECT_EQ(dialog->list.directory, work) << c.typed;
    dialog->pathField.setText("*");  // selected: typing replaces it
    type(c.typed);
    EXPECT_TRUE(press({kEnter}).empty()) << c.typed;
    EXPECT_EQ(dialog->list.directory, c.directory) << c.typed;
    EXPECT_EQ(dialog->focus, kFocusList) << c.typed;
    press({kEsc});
  }
  // A proposed pattern whose directory is missing names that directory
  // again when it is tried once more.
  EXPECT_EQ(openDialog("later/*.c"), std::vector<std::string>{error(kPathCouldNotBeRead)});
  tree.directory("a-long-directory-name/later");
  tree.file("a-long-directory-name/later/x.c", 1);
  EXPECT_TRUE(press({kEnter}).empty());
  EXPECT_EQ(dialog->list.directory, work + "/later");
  EXPECT_EQ(listLines()[0], " x.c                   1");
  press({kEsc});

  // So does a directory of the list that is gone when it is entered.
  tree.directory("a-long-directory-name/gone");
  openDialog("*.zzz");
  press({kEnter});  // the list: ., .., empty, gone, later, SRC
  // Removed after it was listed, so its line is still there to be entered; three steps down from .
  // reach it.
  ASSERT_EQ(rmdir((work + "/gone").c_str()), 0);
  EXPECT_EQ(press({kDown, kDown, kDown, kEnter}), std::vector<std::string>{error(kPathCouldNotBeRead)});
  EXPECT_EQ(dialog->list.directory, work);
  EXPECT_STREQ(dialog->list.pattern, "*.zzz");
}

// Every file's size is shown whole at the right of the list, however long
// its name: a name that leaves no room is shortened in the middle.
TEST_F(FileDialogTest, LongNamesLeaveTheSizeShown) {
  tree.directory("a-long-directory-name/long");
  tree.file("a-long-directory-name/long/thirteen-char", 123);
  tree.file("a-long-directory-name/long/fourteen-chars", 123);
  tree.file("a-long-directory-name/long/nineteen-characters", 4567);
  tree.file("a-long-directory-name/long/a-name-of-thirty-characters", 123456);
  openDialog("long/*.*");
  // A name gets 22 cells less the digits of the size: 16 beside 123456, so 7 from the start, 3
  // dots and 6 from the end. 4567 leaves 18, one too few for nineteen-characters; 123 leaves 19,
  // enough for both shorter names.
  EXPECT_EQ(picture(console, 28, 7, 52, 10),
            " a-name-...acters 123456 \n"
            " fourteen-chars      123 \n"
            " nineteen...racters 4567 \n"
            " thirteen-char       123 \n");
  // The name is still the whole one.
  type("*.*");
  press({kEnter});
  EXPECT_EQ(press({kEnter}), closedByChoice(work + "/long/a-name-of-thirty-characters"));
}

TEST_F(FileDialogTest, AnUnreadableDirectoryReturnsTheFocusToThePathField) {
  if (ScratchDirectory::runningAsRoot()) GTEST_SKIP() << "permissions do not hold for root";
  tree.directory("a-long-directory-name/locked");
  tree.permissions("a-long-directory-name/locked", 0);
  openDialog();
  type("locked/*.*");
  EXPECT_EQ(press({kEnter}), std::vector<std::string>{error(kPathCouldNotBeRead)});
  EXPECT_EQ(dialog->focus, kFocusPath);
}

TEST_F(FileDialogTest, EscAndTheCloseBoxDeliverNothing) {
  std::string before = screenBytes(console);
  int depth = statusLine.depth;
  openDialog();
  EXPECT_EQ(press({kEsc}), kClosed);
  EXPECT_FALSE(shown());
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  // Two bytes per cell, for the rows above the status line: closing must put back what the dialog
  // covered. The status line is left out and checked by its depth.
  EXPECT_EQ(screenBytes(console).substr(0, statusRow() * screenWidth() * 2),
            before.substr(0, statusRow() * screenWidth() * 2));
  EXPECT_EQ(statusLine.depth, depth);

  openDialog();
  type("*.c");
  press({kEnter});  // focus on the list
  postOrDrop(evMouseUp, 1, packPosition(dialog->closeBoxColumn, dialog->closeBoxRow));
  EXPECT_EQ(settle(), kClosed);
  EXPECT_EQ(screenBytes(console).substr(0, statusRow() * screenWidth() * 2),
            before.substr(0, statusRow() * screenWidth() * 2));

  // The next opening starts afresh in the path field with its own pattern.
  openDialog("*.txt");
  EXPECT_EQ(dialog->focus, kFocusPath);
  EXPECT_EQ(console.rowText(5).substr(28, 6), "*.txt ");
  EXPECT_EQ(console.cursorRow(), 5);
}

TEST_F(FileDialogTest, ASecondOpenOnlyBringsItToTheFront) {
  openDialog();
  Window* other = new Window;
  other->setTitle(" Other ");
  ASSERT_TRUE(other->setBounds(20, 8, 60, 14));
  other->open();
  ASSERT_EQ(windowRing.currentWindow, other);

  EXPECT_TRUE(openFileDialog(" Save as... ", "x*", reply("save as")));
  EXPECT_TRUE(settle().empty());
  EXPECT_EQ(windowRing.currentWindow, dialog->self);
  EXPECT_EQ(picture(console, 27, 3, 53, 3), "#=(x)=== Open File =======#\n");
  EXPECT_EQ(console.rowText(5).substr(28, 4), "*.* ");
  type("picked.txt");
  EXPECT_EQ(press({kEnter}), closedByChoice(work + "/picked.txt"));
  EXPECT_EQ(windowRing.currentWindow, other);
}

TEST_F(FileDialogTest, WithoutMemoryTheDialogIsNotShown) {
  std::string before = screenBytes(console);
  FailingAllocator::failNext();  // the save area
  EXPECT_FALSE(openFileDialog(" Open File ", "*.*", reply()));
  FailingAllocator::reset();
  EXPECT_EQ(settle(), std::vector<std::string>{error(kNotEnoughMemory)});
  EXPECT_FALSE(shown());

  setLineAllocationLimit(0);  // the list's lines
  EXPECT_FALSE(openFileDialog(" Open File ", "*.*", reply()));
  setLineAllocationLimit(-1);
  EXPECT_EQ(settle(), std::vector<std::string>{error(kNotEnoughMemory)});  // reported once
  EXPECT_FALSE(shown());
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(screenBytes(console).substr(screenWidth() * 2, screenWidth() * 2 * desktopBottom()),
            before.substr(screenWidth() * 2, screenWidth() * 2 * desktopBottom()));
  EXPECT_TRUE(openDialog().empty());
}

}  // namespace
