/*
 * Tests edit windows from the outside, by keys, events and direct calls, and checks their lines,
 * cursor, list and picture on the console. A search starts with the search helper or a dialog;
 * when a match brings up a question box, the next key answers it and the window goes on from
 * there. IncludeFileTest adds a file dialog, registered in the window ring, and a small file to
 * include. Many tests open a second window in between, because a dialog's result or an answer must
 * reach the window that asked and not the one that happens to be current.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "EditWindowFixture.h"
#include "core/Messages.h"
#include "filedialog/FileDialog.h"
#include "files/FileServices.h"
#include "screen/Screen.h"

namespace {

// A line limit for the replacements refused at it.
constexpr int kLimit = 300;

class EditWindowTest : public EditWindowFixture {
 protected:
  void SetUp() override { EditWindowFixture::SetUp(); }

  // The request a search dialog gives on Enter (a replace dialog's with a
  // replacement), and the events that follow it.
  std::vector<Posted> search(EditWindow* w, uint16_t options, const char* what,
                             const char* replacement = nullptr) {
    // A null replacement makes this a plain search, which asks whether to continue after a match.
    // An empty string is a replacement too: it deletes the matches.
    w->search({options, what, replacement});
    return settleQueue();
  }
  // What the file dialog gives on a choice, and the events that follow.
  static std::vector<Posted> include(EditWindow* w, const char* name) {
    w->includeFile(name);
    return settleQueue();
  }

  bool questionShown(const char* question) {
    // Looks only at the window on top, in the third row of its box, so a question lying under
    // another window does not count as shown.
    return windowRing.currentWindow != nullptr &&
           console.rowText(windowRing.currentWindow->y1 + 2).find(question) != std::string::npos;
  }

  // Line and column both count from 0, unlike the frame, whose line number starts at 1: "1:5" here
  // is "(00002::005)" there.
  static std::string position(const EditWindow* w) {
    return std::to_string(w->lineNumber) + ":" + std::to_string(w->column);
  }

  std::string bottomRow(const EditWindow* w) { return text(w->View::y2, w->View::x1, w->View::x2); }
};

// ---- numbers, places, the list ------------------------------------------------

TEST_F(EditWindowTest, NumbersAreStaggeredAndAFreedNumberIsTakenAgain) {
  EditWindow* w[4];
  // Window n stands at column n - 1 and row n, while the right and bottom edges stay the same, so
  // each window leaves the title row and left edge of those below it in view.
  for (int i = 0; i < 4; ++i) w[i] = openWindow("a.txt");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w[i]->number, i + 1);
    EXPECT_EQ(w[i]->View::x1, i);
    EXPECT_EQ(w[i]->View::y1, i + 1);
    EXPECT_EQ(w[i]->View::x2, rightColumn());
    EXPECT_EQ(w[i]->View::y2, desktopBottom());
  }
  // The text fills the interior.
  EXPECT_EQ(w[0]->TextView::x1, 1);
  EXPECT_EQ(w[0]->TextView::y1, 2);
  EXPECT_EQ(w[0]->TextView::x2, 78);
  EXPECT_EQ(w[0]->TextView::y2, 22);

  w[2]->select();
  send(evWindow, wvCloseRequest, w[2]->self);
  EXPECT_EQ(numbers(), (std::vector<int>{4, 2, 1}));

  EditWindow* third = openWindow("b.txt");
  // The lowest free number is taken, not the one after the highest, and the place follows from the
  // number: 3 gives column 2 and row 3 again.
  EXPECT_EQ(third->number, 3);
  EXPECT_EQ(third->View::x1, 2);
  EXPECT_EQ(third->View::y1, 3);

  EditWindow* last = nullptr;
  for (int n = 5; n <= 11; ++n) last = openWindow("c.txt");
  EXPECT_EQ(last->number, 11);
  // The stagger does not go on for ever: window 11 is back at column 0 and row 1, the place of
  // window 1.
  EXPECT_EQ(last->View::x1, 0);
  EXPECT_EQ(last->View::y1, 1);
}

TEST_F(EditWindowTest, NumberingStartsAgainAfterNinetyNine) {
  // A window gets its number and its entry in the list when it is made, not when it is opened, so
  // these 99 need never be shown. The next one gets 1 although that number is still in use.
  for (int i = 0; i < kMaxWindowNumber; ++i) makeWindow();
  EXPECT_EQ(windowRing.editWindowList->number, 99);
  EXPECT_EQ(makeWindow()->number, 1);
}

TEST_F(EditWindowTest, WindowWithoutMemoryStaysClosed) {
  EditWindow* w = makeWindow({"text"});
  FailingAllocator::failNext();
  bool opened = w->openWithName("a.txt");
  FailingAllocator::reset();
  EXPECT_FALSE(opened);
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_FALSE(w->flags & kViewShown);
  // The event is fetched by hand instead of letting the queue settle, so that the error is seen
  // exactly as posted, and as the only one.
  Event e;
  ASSERT_TRUE(fetchEvent(e));
  EXPECT_EQ((Posted{e.code, e.value, e.param}), posted(evError, 0, kOutOfMemory));
  EXPECT_EQ(pendingEvents(), 0);
}

// ---- the frame ----------------------------------------------------------------

TEST_F(EditWindowTest, FrameShowsTitleNumberAndPosition) {
  EditWindow* w = openWindow("/home/user/notes.txt", {"hello", "world"});
  EXPECT_EQ(picture(console, 0, 1, rightColumn(), 1),
            "#=(x)========================/home/user/notes.txt=========================^=01=#\n");
  EXPECT_EQ(picture(console, 0, desktopBottom(), rightColumn(), desktopBottom()),
            "#=(00001::000)================================================================@+\n");
  EXPECT_EQ(text(2, 1, 6), "hello ");
  EXPECT_EQ(console.attributeAt(0, 1), attr(palette.blue, palette.white));
  EXPECT_EQ(console.attributeAt(76, 1), attr(palette.blue, palette.lightGreen));
  EXPECT_EQ(console.attributeAt(2, desktopBottom()), attr(palette.blue, palette.white));
  EXPECT_EQ(console.attributeAt(1, 2), attr(palette.black, palette.cyan));

  keys({kDown, kEnd});
  EXPECT_EQ(text(desktopBottom(), 2, 13), "(00002::005)");
  EXPECT_EQ(position(w), "1:5");
}

TEST_F(EditWindowTest, LongTitleIsShortenedToTheFrame) {
  std::string name = "/" + std::string(70, 'd') + "/file.txt";
  // The 80-character name shows as 4 + 3 + 58 = 65 characters. Only titleText is shortened;
  // fileName keeps the whole path.
  EditWindow* w = openWindow(name.c_str());
  // Width 79 - 13 = 66: the first four characters, "...", the last 58.
  EXPECT_EQ(std::string(w->titleText), name.substr(0, 4) + "..." + name.substr(name.size() - 58));
  EXPECT_EQ(std::string(w->fileName), name);
}

TEST_F(EditWindowTest, PositionShowsTheWholeLineNumber) {
  EditWindow* w = makeWindow();
  // More lines than 16 bits can count. A line number cut to 16 bits would show 70000 - 65536 =
  // 4464 here.
  for (int i = 0; i < 70000; ++i) w->appendString("");
  ASSERT_TRUE(w->openWithName("big.txt"));
  keys({kCtrlT, printableKey('B')});
  EXPECT_EQ(w->lineNumber, 69999);
  EXPECT_EQ(text(desktopBottom(), 2, 13), "(70000::000)");
}

TEST_F(EditWindowTest, PositionLosingADigitLeavesNoRestBehind) {
  EditWindow* w = makeWindow();
  for (int i = 0; i < 100000; ++i) w->appendString("");
  ASSERT_TRUE(w->openWithName("big.txt"));
  keys({kCtrlT, printableKey('B')});
  EXPECT_EQ(picture(console, 1, desktopBottom(), 16, desktopBottom()), "=(100000::000)==\n");
  // Going from 100000 to 99999 makes the position one character shorter, so the cell its closing
  // bracket had must be drawn as frame again.
  keys({kUp});
  EXPECT_EQ(picture(console, 1, desktopBottom(), 16, desktopBottom()), "=(99999::000)===\n");
}

TEST_F(EditWindowTest, InactiveWindowShowsOnlyFrameAndTitle) {
  EditWindow* first = openWindow("one.txt", {"text"});
  openWindow("two.txt");
  // Single line, no number, no position; the title stays.
  EXPECT_EQ(picture(console, 0, 1, rightColumn(), 1),
            "+-(x)-------------------------------one.txt-------------------------------^----+\n");
  // The second window starts one column further right, so the bottom row shows the first window's
  // corner in column 0 and then the second's in column 1.
  EXPECT_EQ(picture(console, 0, desktopBottom(), 1, desktopBottom()), "+#\n");
  EXPECT_EQ(console.attributeAt(0, 1), attr(palette.blue, palette.lightGray));
  EXPECT_EQ(first->frameAttr, attr(palette.blue, palette.lightGray));
  // The text keeps its colour.
  EXPECT_EQ(first->colour, attr(palette.black, palette.cyan));
}

TEST_F(EditWindowTest, TypeoverMarkFollowsTheInsertMode) {
  EditWindow* w = openWindow("a.txt");
  const std::string mark = "[Typeover]";
  // Starts in insert mode, so the first toggle turns typeover on. Ins and Ctrl-T K switch the same
  // state, and the mark must follow whichever was used.
  keys({kCtrlT, printableKey('K')});
  EXPECT_EQ(w->insertMode, 0);
  EXPECT_EQ(text(desktopBottom(), 67, 76), mark);  // 12 columns left of the corner
  key(kIns);
  EXPECT_EQ(w->insertMode, 1);
  EXPECT_EQ(bottomRow(w).find(mark), std::string::npos);
  keys({kCtrlT, kCtrlK});
  EXPECT_EQ(text(desktopBottom(), 67, 76), mark);
  keys({kCtrlT, printableKey('k')});
  EXPECT_EQ(bottomRow(w).find(mark), std::string::npos);
}

TEST_F(EditWindowTest, PositionDisplayIsSharedByAllWindows) {
  EditWindow* first = openWindow("one.txt");
  EditWindow* second = openWindow("two.txt");
  keys({kCtrlT, printableKey('d')});
  EXPECT_EQ(windowRing.positionDisplay, 0);
  EXPECT_EQ(bottomRow(second).find("(0"), std::string::npos);
  // Typing moves the cursor, which would update the position; while the display is off this must
  // not draw it again. Searching for "(0" is enough because a small line number is padded with
  // zeros.
  typeText("abc");
  EXPECT_EQ(bottomRow(second).find("(0"), std::string::npos);

  first->select();
  EXPECT_EQ(bottomRow(first).find("(0"), std::string::npos);
  keys({kCtrlT, kCtrlD});
  EXPECT_EQ(text(desktopBottom(), 2, 13), "(00001::000)");
}

TEST_F(EditWindowTest, CtrlTCommandsTakeLettersInEitherCaseAndTheirControlKeys) {
  EditWindow* w = openWindow("a.txt");
  struct Case {
    uint16_t key;
    // Reads the state that the key is meant to switch. The window is passed because insertMode
    // belongs to it, while the position display and the scroll mode are shared by all windows.
    int (*state)(EditWindow*);
  };
  auto insert = [](EditWindow* e) { return static_cast<int>(e->insertMode); };
  auto position = [](EditWindow*) { return static_cast<int>(windowRing.positionDisplay); };
  auto scroll = [](EditWindow*) { return static_cast<int>(viewState.scrollMode); };
  const Case cases[] = {
      {printableKey('k'), insert},
      {printableKey('K'), insert},
      {kCtrlK, insert},
      {printableKey('d'), position},
      {kCtrlD, position},
      {printableKey('g'), scroll},
      {printableKey('G'), scroll},
      {kCtrlG, scroll},
  };
  for (const Case& c : cases) {
    // Only a change is checked, not a value: the cases run in one window, so each toggle starts
    // from what the one before it left.
    int before = c.state(w);
    keys({kCtrlT, c.key});
    EXPECT_NE(c.state(w), before) << std::hex << c.key;
    EXPECT_EQ(w->prefixState, kNoPrefix) << std::hex << c.key;
  }
}

TEST_F(EditWindowTest, UnlistedKeyAfterCtrlTOnlyEndsThePrefix) {
  EditWindow* w = openWindow("a.txt", {"abc"});
  keys({kCtrlT, printableKey('x')});
  EXPECT_EQ(w->prefixState, kNoPrefix);
  // The key is swallowed together with the prefix; were it passed on, the line would now read
  // "xabc".
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(std::string(statusLine.text), kEditHint);
}

// ---- status hints -------------------------------------------------------------

TEST_F(EditWindowTest, HintsOfTheWindowAndItsPrefixes) {
  std::string base = console.rowText(statusRow());
  EditWindow* w = openWindow("a.txt");
  EXPECT_EQ(console.rowText(statusRow()).substr(0, 16), "F10 Menu Alt-F3 ");
  EXPECT_EQ(std::string(statusLine.text), kEditHint);
  key(kCtrlB);
  EXPECT_EQ(std::string(statusLine.text), kBlockHint);
  key(printableKey('b'));
  EXPECT_EQ(std::string(statusLine.text), kEditHint);
  key(kCtrlT);
  EXPECT_EQ(std::string(statusLine.text), kViewHint);
  key(printableKey('t'));
  EXPECT_EQ(std::string(statusLine.text), kEditHint);

  // A pending Ctrl-B prefix ends when the window loses the keyboard.
  key(kCtrlB);
  // Opening another window takes the keyboard from the first, which must then take away both its
  // prefix and the hint for it. A depth of 1 means that only the new window's hint is left on the
  // status line.
  EditWindow* other = openWindow("b.txt");
  EXPECT_FALSE(w->inBlockPrefix());
  EXPECT_EQ(statusLine.depth, 1);
  send(evWindow, wvCloseRequest, other->self);
  EXPECT_EQ(std::string(statusLine.text), kEditHint);
  send(evWindow, wvCloseRequest, w->self);
  EXPECT_EQ(statusLine.depth, 0);
  EXPECT_EQ(console.rowText(statusRow()), base);
}

TEST_F(EditWindowTest, PendingCtrlTSurvivesDeactivationAndLeavesNoHintBehind) {
  EditWindow* w = openWindow("a.txt", {"one", "two"});
  key(printableKey('x'));
  key(kCtrlT);
  EditWindow* other = openWindow("b.txt");
  EXPECT_EQ(statusLine.depth, 1);  // only the other window's hint
  send(evWindow, wvCloseRequest, other->self);
  // Unlike Ctrl-B, a pending Ctrl-T is kept while the window is inactive. Its hint goes away with
  // the window's own and comes back with it, so the next key still completes the prefix.
  EXPECT_EQ(std::string(statusLine.text), kViewHint);
  key(printableKey('b'));  // completes the prefix: to the end of the text
  EXPECT_EQ(w->lineNumber, 1);
  EXPECT_EQ(std::string(statusLine.text), kEditHint);

  // Closing with the prefix pending leaves the stack as it was.
  key(kCtrlT);
  // Two hints are up at this point, the window's own and the prefix's. Closing must take both, or
  // the status line would keep the hint of a window that is gone.
  send(evWindow, wvCloseRequest, w->self);
  EXPECT_EQ(statusLine.depth, 0);
  EXPECT_EQ(std::string(statusLine.text), "base");
}

// ---- zoom and size --------------------------------------------------------------

TEST_F(EditWindowTest, ZoomRedrawsTheTextInTheNewInterior) {
  openWindow("one.txt", {"first window"});
  EditWindow* w = openWindow("two.txt", {"alpha", "beta"});
  EXPECT_EQ(text(3, 2, 6), "alpha");
  // The second window moves from column 1, row 2 to column 0, row 1, so its text moves one column
  // left and one row up: "alpha" goes from row 3, column 2 to row 2, column 1. The same event sent
  // again brings the old place back.
  send(evZoom, 0, w->self);
  EXPECT_EQ(w->View::x1, 0);
  EXPECT_EQ(w->View::y1, 1);
  EXPECT_EQ(text(2, 1, 5), "alpha");
  EXPECT_EQ(text(3, 1, 4), "beta");
  EXPECT_EQ(console.characterAt(74, 1), 0x1F);  // the arrow points down
  EXPECT_EQ(text(1, 76, 77), "02");

  send(evZoom, 0, w->self);
  EXPECT_EQ(w->View::x1, 1);
  EXPECT_EQ(w->View::y1, 2);
  EXPECT_EQ(text(3, 2, 6), "alpha");
  // The window below shows again where the zoomed one covered it.
  EXPECT_EQ(text(1, 36, 42), "one.txt");
  // In row 2 the first window's left edge is in view again beside the corner of the second, which
  // no longer covers column 0.
  EXPECT_EQ(picture(console, 0, 2, 1, 2), "|#\n");
}

TEST_F(EditWindowTest, MoveResizeKeepsTheMinimumSizeAndTheCursorInside) {
  EditWindow* w = makeWindow();
  for (int i = 0; i < 30; ++i) w->appendString(("line" + std::to_string(i)).c_str());
  ASSERT_TRUE(w->openWithName("a.txt"));
  for (int i = 0; i < 20; ++i) key(kDown);
  for (int i = 0; i < 5; ++i) key(kRight);
  // The corners asked for give a window of 11 by 2 cells. The left and top edges are kept and the
  // others pushed out to the smallest size, 26 by 5, which leaves text rows 6 to 8. The cursor is
  // on line20 at column 5, so the text must scroll to put it on row 8, at screen column 11 + 5 =
  // 16.
  ASSERT_TRUE(w->moveResize(10, 5, 20, 6));
  EXPECT_EQ(w->View::x2, 35);
  EXPECT_EQ(w->View::y2, 9);
  // Three text rows, the cursor line on the last of them.
  EXPECT_EQ(text(6, 11, 16), "line18");
  EXPECT_EQ(text(8, 11, 16), "line20");
  EXPECT_EQ(w->TextView::cursorY, 8);
  EXPECT_EQ(w->TextView::cursorX, 16);
}

// ---- include file -----------------------------------------------------------------

class IncludeFileTest : public EditWindowTest {
 protected:
  void SetUp() override {
    EditWindowTest::SetUp();
    // The process number in the name keeps test programs running at the same time from using each
    // other's file.
    std::snprintf(path, sizeof path, "/tmp/tiva-include-%d.txt", static_cast<int>(getpid()));
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    // Written with CR LF line ends, so the tests also see that neither byte ends up in the
    // included lines.
    std::fputs("alpha\r\nbeta\r\n", f);
    std::fclose(f);
    dialog.emplace();
    windowRing.fileDialog = &*dialog;
  }
  void TearDown() override {
    std::remove(path);
    if (dialog->flags & kViewShown) dialog->close();
    // The ring holds a plain pointer to the dialog, so it is cleared before the dialog is
    // destroyed. Closing comes first, while the dialog is still registered.
    windowRing.fileDialog = nullptr;
    dialog.reset();
    EditWindowTest::TearDown();
  }
  char path[64] = {};
  std::optional<FileDialog> dialog;
};

TEST_F(IncludeFileTest, ChosenFileIsInsertedAfterTheCursorLine) {
  EditWindow* w = openWindow("a.txt", {"first", "second"});
  key(kRight);
  EXPECT_TRUE(include(w, path).empty());
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"first", "alpha", "beta", "second"}));
  // The lines go in below the cursor line and the cursor does not follow them: it stays at column
  // 1 of "first".
  EXPECT_EQ(position(w), "0:1");
  EXPECT_EQ(text(3, 1, 5), "alpha");
  EXPECT_EQ(text(5, 1, 6), "second");
}

// A name chosen for someone else (the Open command) is not included.
TEST_F(IncludeFileTest, OnlyTheIncludeDialogsChoiceIsTaken) {
  EditWindow* w = openWindow("a.txt", {"first"});
  // Opened directly and not through the window's Ctrl-T I. The edit window is current again once
  // the dialog has closed, and still must not take the name as meant for it.
  ASSERT_TRUE(openFileDialog(" Open File ", nullptr, {}));
  typeText(path);
  key(kEnter);
  EXPECT_EQ(windowRing.currentWindow, w->self);
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"first"}));
}

TEST_F(IncludeFileTest, UnreadableFileIsReported) {
  EditWindow* w = openWindow("a.txt", {"first"});
  std::vector<Posted> events = include(w, "/nonexistent/dir/file.txt");
  EXPECT_EQ(events, (std::vector<Posted>{posted(evError, 0, kCannotReadInclude)}));
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"first"}));
}

// A file that runs out of memory part way is not included in part.
TEST_F(IncludeFileTest, AnIncludeThatRunsOutOfMemoryInsertsNothing) {
  EditWindow* w = openWindow("a.txt", {"first", "second"});
  // One line can be allocated and the file has two, so memory runs out after "alpha" has been
  // read. That line must not stay behind in the text. The limit is put back before the checks run.
  setLineAllocationLimit(1);
  std::vector<Posted> events = include(w, path);
  setLineAllocationLimit(-1);
  EXPECT_EQ(events, (std::vector<Posted>{posted(evError, 0, kNotEnoughMemoryMessage)}));
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"first", "second"}));
}

TEST_F(IncludeFileTest, CtrlTIIncludesTheFileChosenInTheFileDialog) {
  EditWindow* w = openWindow("a.txt", {"first", "second"});
  // Posted and passed one at a time instead of through keys, because the state of the event right
  // after its own pass is what is checked here.
  postOrDrop(evKey, kCtrlT, uintptr_t{0});
  pass();
  postOrDrop(evKey, printableKey('i'), uintptr_t{0});
  pass();
  // The key is taken: the file dialog behind in the chain does not type it.
  EXPECT_EQ(dispatch.currentEvent.code, evNothing);
  ASSERT_EQ(windowRing.currentWindow, dialog->self);
  EXPECT_STREQ(dialog->title, kIncludeTitle);
  EXPECT_EQ(w->prefixState, kNoPrefix);

  typeText(path);
  std::vector<Posted> events = key(kEnter);
  EXPECT_EQ(events, (std::vector<Posted>{posted(evWindow, wvCloseRequest, dialog->self),
                                         posted(evWindow, wvClosed, dialog->self)}));
  EXPECT_EQ(windowRing.currentWindow, w->self);
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"first", "alpha", "beta", "second"}));
  EXPECT_EQ(std::string(statusLine.text), kEditHint);
}

TEST_F(IncludeFileTest, TheFileIsIncludedInTheWindowThatAskedForIt) {
  EditWindow* asker = openWindow("a.txt", {"first"});
  keys({kCtrlT, printableKey('i')});
  // This window is newer than the asker and lies above it, so an include that went to the current
  // or the newest window would show in its lines.
  EditWindow* other = openWindow("b.txt", {"other"});
  dialog->select();
  typeText(path);
  key(kEnter);
  EXPECT_EQ(lines(*asker), (std::vector<std::string>{"first", "alpha", "beta"}));
  EXPECT_EQ(lines(*other), std::vector<std::string>{"other"});
  EXPECT_EQ(windowRing.currentWindow, asker->self);
}

// An include is one change: one undo takes the whole file out again.
TEST_F(IncludeFileTest, AnIncludeIsUndoneAsOneChange) {
  EditWindow* w = openWindow("a.txt", {"first", "second"});
  keys({kCtrlT, printableKey('i')});
  typeText(path);
  key(kEnter);
  ASSERT_EQ(lines(*w), (std::vector<std::string>{"first", "alpha", "beta", "second"}));
  send(evUndo, 0, w->self);
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"first", "second"}));
}

// Once the window that asked has closed, the name chosen is for nobody.
TEST_F(IncludeFileTest, AChoiceForAWindowThatHasClosedIsDropped) {
  EditWindow* asker = openWindow("a.txt", {"first"});
  keys({kCtrlT, printableKey('i')});
  asker->select();
  // The asker goes away while its dialog is still open. From here on its pointer must not be used;
  // the test looks only at the window opened later, which may not receive the file in its place.
  send(evWindow, wvCloseNow, asker->self);
  EditWindow* later = openWindow("b.txt", {"other"});
  dialog->select();
  typeText(path);
  key(kEnter);
  EXPECT_EQ(windowRing.currentWindow, later->self);
  EXPECT_EQ(lines(*later), std::vector<std::string>{"other"});
}

// ---- find and replace -------------------------------------------------------------

TEST_F(EditWindowTest, FindAsksToContinueAndSearchesOnWhileYes) {
  EditWindow* w = openWindow("a.txt", {"cat dog", "a cat", "cat"});
  EXPECT_TRUE(search(w, 0, "cat").empty());
  EXPECT_EQ(position(w), "0:3");
  ASSERT_TRUE(questionShown(kContinueSearchText));
  // Cursor row 2: the box is centred six rows below.
  EXPECT_EQ(windowRing.currentWindow->y1, 8 - 0 - 2);

  // Kept before the key is sent, since the answer event carries the box as its parameter. That is
  // how a window tells its own question's answer from another's.
  Window* box = windowRing.currentWindow;
  EXPECT_EQ(key(printableKey('y')), (std::vector<Posted>{posted(evYes, 0, box)}));
  EXPECT_EQ(position(w), "1:5");
  ASSERT_TRUE(questionShown(kContinueSearchText));
  key(printableKey('Y'));
  EXPECT_EQ(position(w), "2:3");
  key(printableKey('y'));
  // Nothing more: no question, the cursor stays.
  EXPECT_EQ(windowRing.currentWindow, w->self);
  EXPECT_EQ(position(w), "2:3");
}

TEST_F(EditWindowTest, NoOrCancelEndsTheSearch) {
  // Each round opens its own window and closes it again, so the second answer starts from an
  // untouched line and cursor.
  for (char answer : {'n', 'c'}) {
    EditWindow* w = openWindow("a.txt", {"cat cat"});
    search(w, 0, "cat");
    key(printableKey(static_cast<uint8_t>(answer)));
    EXPECT_EQ(windowRing.currentWindow, w->self) << answer;
    EXPECT_EQ(position(w), "0:3") << answer;
    send(evWindow, wvCloseRequest, w->self);
  }
}

TEST_F(EditWindowTest, SearchThatFindsNothingSaysNothing) {
  EditWindow* w = openWindow("a.txt", {"cat", "dog"});
  key(kDown);
  EXPECT_TRUE(search(w, 0, "cow").empty());
  EXPECT_EQ(windowRing.currentWindow, w->self);
  EXPECT_EQ(position(w), "1:0");
}

TEST_F(EditWindowTest, AnswerEventsOfAnotherBoxAreIgnored) {
  EditWindow* w = openWindow("a.txt", {"cat"});
  int other = 0;
  search(w, 0, "cat");
  key(printableKey('c'));
  // The cursor goes back to the start so that a search wrongly carried on would be seen: it would
  // move to 0:3. The address of a local variable stands for a box that this window never opened.
  key(kHome);
  send(evYes, 0, &other);
  EXPECT_EQ(position(w), "0:0");
  EXPECT_EQ(windowRing.currentWindow, w->self);
}

TEST_F(EditWindowTest, SearchStopsQuietlyWithoutMemoryForTheQuestion) {
  EditWindow* w = openWindow("a.txt", {"cat cat"});
  FailingAllocator::failNext();
  // Called directly, because the helper would settle the queue while the allocator is still set to
  // fail. The match counts, so the cursor stands behind it, but the missing question brings no
  // error event.
  w->search({0, "cat", nullptr});
  FailingAllocator::reset();
  EXPECT_EQ(pendingEvents(), 0);
  EXPECT_EQ(windowRing.currentWindow, w->self);
  EXPECT_EQ(position(w), "0:3");
}

// Accepted while another window lies under it, a search or replace dialog
// still searches the window that opened it, and that window comes up.
TEST_F(EditWindowTest, SearchDialogsSendTheirTextsToTheWindowThatOpenedThem) {
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    EditWindow* asker = openWindow("a.txt", {"dog cat"});
    if (replace) {
      asker->openReplaceDialog();
    } else {
      asker->openSearchDialog();
    }
    Window* dialog = windowRing.currentWindow;
    // Holds a match as well, so a search that went to the wrong window would change its cursor and
    // searchText, and a replacement its line.
    EditWindow* other = openWindow("b.txt", {"cat"});
    dialog->select();
    typeText("cat");
    if (replace) {
      // Tab leads from the search text to the replacement. Two more Tabs move on past it, so Enter
      // is also shown to accept from further down the dialog.
      key(kTab);
      typeText("cow");
      key(kTab);
      key(kTab);
    }
    key(kEnter);
    EXPECT_STREQ(asker->searchText, "cat");
    EXPECT_STREQ(other->searchText, "");
    EXPECT_EQ(position(asker), "0:7");
    EXPECT_EQ(position(other), "0:0");
    ASSERT_TRUE(questionShown(replace ? kReplaceText : kContinueSearchText));
    key(printableKey('y'));
    // The "y" means different things: after a replace question it changes the match, after a plain
    // search it only looks for the next one, and there is none.
    EXPECT_EQ(lines(*asker), std::vector<std::string>{replace ? "dog cow" : "dog cat"});
    EXPECT_EQ(lines(*other), std::vector<std::string>{"cat"});
    EXPECT_EQ(windowRing.currentWindow, asker->self);
    // Leaves the next round an empty screen, so that currentWindow and the window numbers start
    // afresh.
    closeOpenWindows();
  }
}

TEST_F(EditWindowTest, AnAnswerGivenFromAnotherWindowReachesTheWindowThatAsked) {
  EditWindow* other = openWindow("b.txt", {"cat"});
  EditWindow* asker = openWindow("a.txt", {"cat cat"});
  search(asker, 0, "cat");
  ASSERT_TRUE(questionShown(kContinueSearchText));
  // Brings the other window in front of the question. The "y" must still count as the answer, and
  // must not be typed into this window, whose line stays "cat".
  other->select();
  key(printableKey('y'));
  EXPECT_EQ(position(asker), "0:7");
  EXPECT_EQ(lines(*other), std::vector<std::string>{"cat"});
  // The search goes on in the window that asked, which is under the next question.
  ASSERT_TRUE(questionShown(kContinueSearchText));
  // next leads to the window below, so this says that the asker lies directly under its new
  // question.
  EXPECT_EQ(windowRing.currentWindow->next, asker->self);
}

TEST_F(EditWindowTest, QuestionStandsAboveAMatchLowOnTheScreen) {
  EditWindow* w = makeWindow();
  for (int i = 0; i < 20; ++i) w->appendString(i == 12 ? "cat" : "x");
  ASSERT_TRUE(w->openWithName("a.txt"));
  ASSERT_TRUE(w->moveResize(0, 14, rightColumn(), desktopBottom()));
  search(w, 0, "cat");
  ASSERT_TRUE(questionShown(kContinueSearchText));
  ASSERT_GE(w->TextView::cursorY, 17);
  // Below row 17 or so there is no room for the box under the match, so it goes above: with the
  // cursor on row 20, for example, its top would be row 10, and the match stays in view.
  EXPECT_EQ(windowRing.currentWindow->y1, w->TextView::cursorY - 8 - 2);
}

TEST_F(EditWindowTest, QuestionBelowAMatchOnRowSixteenStaysAboveTheStatusLine) {
  EditWindow* w = makeWindow();
  for (int i = 0; i < 20; ++i) w->appendString(i == 2 ? "cat" : "x");
  ASSERT_TRUE(w->openWithName("a.txt"));
  ASSERT_TRUE(w->moveResize(0, 13, 79, 23));
  search(w, kSearchPromptOnReplace, "cat", "dog");
  ASSERT_EQ(w->TextView::cursorY, 16);
  ASSERT_TRUE(questionShown(kReplaceText));
  // The box has to end on the last desktop row, 23. Row 24 is the status line, and no part of the
  // box's frame or buttons may be drawn there.
  EXPECT_EQ(windowRing.currentWindow->y2, 23);
  EXPECT_GT(windowRing.currentWindow->y1, 16);
  EXPECT_EQ(console.rowText(24).find_first_of("\xBA\xCD[]"), std::string::npos) << console.rowText(24);
}

TEST_F(EditWindowTest, ReplaceWithPromptingAsksForEveryMatch) {
  EditWindow* w = openWindow("a.txt", {"cat cat", "cat"});
  search(w, kSearchPromptOnReplace, "cat", "dog");
  ASSERT_TRUE(questionShown(kReplaceText));
  EXPECT_EQ(key(printableKey('y')), (std::vector<Posted>{posted(evYes, 0, windowRing.currentWindow)}));
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"dog cat", "cat"}));
  ASSERT_TRUE(questionShown(kReplaceText));
  // "No" leaves this match as it is and goes on to the next, on the second line; only Cancel ends
  // the replacing. After the last match no further question comes, and the edit window is current
  // again.
  EXPECT_EQ(key(printableKey('n')), (std::vector<Posted>{posted(evNo, 0, windowRing.currentWindow)}));
  ASSERT_TRUE(questionShown(kReplaceText));
  EXPECT_EQ(position(w), "1:3");
  key(printableKey('y'));
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"dog cat", "dog"}));
  EXPECT_EQ(windowRing.currentWindow, w->self);
  EXPECT_EQ(text(2, 1, 7), "dog cat");
  EXPECT_EQ(text(3, 1, 3), "dog");
}

TEST_F(EditWindowTest, CancelEndsAReplace) {
  EditWindow* w = openWindow("a.txt", {"cat cat"});
  search(w, kSearchPromptOnReplace, "cat", "dog");
  EXPECT_EQ(key(printableKey('c')), (std::vector<Posted>{posted(evCancel, 0, windowRing.currentWindow)}));
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"cat cat"}));
  EXPECT_EQ(windowRing.currentWindow, w->self);
}

TEST_F(EditWindowTest, ReplaceWithoutPromptingReplacesEveryMatch) {
  struct Case {
    std::vector<const char*> text;
    uint16_t options;
    const char* find;
    const char* replacement;
    std::vector<std::string> expected;
  };
  // Without kSearchCaseSensitive, "CAT" finds both "Cat" and "cat"; with it, "cat" leaves "Cat"
  // alone. With wildcards, "?" takes any one character, so "c?t" finds "c*t" as well as "cat". An
  // empty replacement leaves empty lines and does not remove them.
  const Case cases[] = {
      {{"cat cat", "no", "cat"}, 0, "cat", "dog", {"dog dog", "no", "dog"}},
      {{"Cat cat"}, kSearchCaseSensitive, "cat", "dog", {"Cat dog"}},
      {{"Cat cat"}, 0, "CAT", "dog", {"dog dog"}},
      // A replacement holding the search text is not searched again.
      {{"a a", "a"}, 0, "a", "ba", {"ba ba", "ba"}},
      // Nor is what follows a shorter replacement passed over.
      {{"aaaa"}, 0, "aa", "b", {"bb"}},
      {{"c*t and cat"}, kSearchWildcards, "c?t", "X", {"X and X"}},
      {{"cat", "cat"}, 0, "cat", "", {"", ""}},
  };
  for (const Case& c : cases) {
    EditWindow* w = makeWindow();
    for (const char* line : c.text) w->appendString(line);
    ASSERT_TRUE(w->openWithName("a.txt"));
    EXPECT_TRUE(search(w, c.options, c.find, c.replacement).empty()) << c.find;
    EXPECT_EQ(lines(*w), c.expected) << c.find << " -> " << c.replacement;
    EXPECT_EQ(windowRing.currentWindow, w->self) << c.find;
    send(evWindow, wvCloseRequest, w->self);
  }
}

TEST_F(EditWindowTest, ReplaceWithoutPromptingShowsTheReplacedText) {
  EditWindow* w = openWindow("a.txt", {"cat cat", "no", "cat"});
  EXPECT_TRUE(search(w, 0, "cat", "dog").empty());
  // Reads the console and not the buffer: with no question box to cause a redraw, the replacing
  // itself must bring the changed lines to the screen.
  EXPECT_EQ(text(2, 1, 7), "dog dog");
  EXPECT_EQ(text(3, 1, 2), "no");
  EXPECT_EQ(text(4, 1, 3), "dog");
}

TEST_F(EditWindowTest, ReplaceAllFromTheCursorOrUpwards) {
  EditWindow* w = openWindow("a.txt", {"cat", "cat", "cat"});
  key(kDown);
  search(w, kSearchFromCursor, "cat", "dog");
  // The cursor was on the second line, so the first keeps its "cat". That is then the only match
  // left for the search upwards.
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"cat", "dog", "dog"}));
  search(w, kSearchUpwards, "cat", "cow");
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"cow", "dog", "dog"}));
}

// Upwards, every replacement is followed by a search before it, so a
// replacement that holds the search text is not found again and the
// replacing ends at the first line.
TEST_F(EditWindowTest, ReplaceUpwardsStepsUpAndEnds) {
  struct Case {
    std::vector<const char*> text;
    const char* find;
    const char* replacement;
    std::vector<std::string> expected;
  };
  // In the first case the new "xhello" holds "hello" again. A search that started behind the
  // replacement would find it each time and make the line longer without end; starting before it
  // leaves only "x ", where nothing matches.
  const Case cases[] = {
      {{"x hello", "end"}, "hello", "xhello", {"x xhello", "end"}},
      {{"a a", "a"}, "a", "ba", {"ba ba", "ba"}},
      {{"aaaa"}, "aa", "b", {"bb"}},
  };
  for (const Case& c : cases) {
    EditWindow* w = makeWindow();
    for (const char* line : c.text) w->appendString(line);
    ASSERT_TRUE(w->openWithName("a.txt"));
    EXPECT_TRUE(search(w, kSearchUpwards, c.find, c.replacement).empty()) << c.find;
    EXPECT_EQ(lines(*w), c.expected) << c.find << " -> " << c.replacement;
    send(evWindow, wvCloseRequest, w->self);
  }
  // A refused replacement is passed over upwards too.
  std::string full(kLimit - 4, 'x');
  // The first line has 296 + 3 = 299 characters. Replacing its two-character match by 39 would
  // make 336, over the limit of 300, so it is refused, while the short line takes the replacement.
  // Going upwards, the refusal comes last.
  EditWindow* refused = openWindow("b.txt", {(full + " ab").c_str(), "ab"});
  refused->lineLimit = kLimit;
  std::string longer(39, 'y');
  std::vector<Posted> events = search(refused, kSearchUpwards, "ab", longer.c_str());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_STREQ(paramAs<const char>(events[0].param), kLineTooLongMessage);
  EXPECT_EQ(lines(*refused), (std::vector<std::string>{full + " ab", longer}));
  send(evWindow, wvCloseRequest, refused->self);
  // Answered one by one, the same.
  EditWindow* w = openWindow("a.txt", {"x hello", "end"});
  // Confirmed by hand, the search must also step to before the replacement: after one "y" there is
  // no second question.
  search(w, kSearchUpwards | kSearchPromptOnReplace, "hello", "xhello");
  ASSERT_TRUE(questionShown(kReplaceText));
  key(printableKey('y'));
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"x xhello", "end"}));
  EXPECT_EQ(windowRing.currentWindow, w->self);
}

TEST_F(EditWindowTest, RefusedReplacementDoesNotStopReplaceAll) {
  std::string full(kLimit - 4, 'x');
  // The same 299-character line, met first this time: its refusal must not keep the line after it
  // from being replaced. One error is reported for the one refusal.
  EditWindow* w = openWindow("a.txt", {(full + " ab").c_str(), "ab"});
  w->lineLimit = kLimit;
  std::string longer(39, 'y');
  std::vector<Posted> events = search(w, 0, "ab", longer.c_str());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, evError);
  EXPECT_STREQ(paramAs<const char>(events[0].param), kLineTooLongMessage);
  EXPECT_EQ(lines(*w), (std::vector<std::string>{full + " ab", longer}));
}

TEST_F(EditWindowTest, CtrlTFOpensTheSearchDialogThatStartsTheSearch) {
  EditWindow* w = openWindow("a.txt", {"one cat"});
  keys({kCtrlT, printableKey('f')});
  ASSERT_NE(windowRing.currentWindow, w->self);
  EXPECT_STREQ(windowRing.currentWindow->title, "SEARCH TEXT");
  typeText("cat");
  // Taken before Enter closes the dialog, because the closed event is compared with this address
  // afterwards.
  Window* dialog = windowRing.currentWindow;
  std::vector<Posted> events = key(kEnter);
  EXPECT_EQ(events, std::vector<Posted>{posted(evWindow, wvClosed, dialog)});
  // Nothing was chosen in the dialog besides the text, so these are the options it gives by
  // default.
  EXPECT_EQ(w->searchFlags, kSearchPromptOnReplace);
  EXPECT_STREQ(w->searchText, "cat");
  EXPECT_EQ(position(w), "0:7");
  EXPECT_TRUE(questionShown(kContinueSearchText));
}

// Ctrl-T L: the number typed goes to the window that asked, which goes to
// that line; the Enter that accepted is not typed into it. Once that
// window has closed, the number is for nobody.
TEST_F(EditWindowTest, CtrlTLGoesToTheLineTypedInTheWindowThatAsked) {
  EditWindow* asker = openWindow("a.txt", {"one", "two", "three", "four"});
  keys({kCtrlT, printableKey('l')});
  Window* dialog = windowRing.currentWindow;
  ASSERT_NE(dialog, asker->self);
  EditWindow* other = openWindow("b.txt", {"x", "y", "z"});
  // The other window came up over the dialog, so the dialog must be brought back before it can
  // take the digits.
  dialog->select();
  typeText("3");
  EXPECT_EQ(key(kEnter), std::vector<Posted>{posted(evWindow, wvClosed, dialog)});
  EXPECT_EQ(windowRing.currentWindow, asker->self);
  // The typed number counts lines from 1 and lineNumber from 0, so 3 leads to "three" at 2:0. The
  // four lines being unchanged shows that the Enter split none of them.
  EXPECT_EQ(position(asker), "2:0");
  EXPECT_EQ(lines(*asker), (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(position(other), "0:0");

  keys({kCtrlT, printableKey('l')});
  dialog = windowRing.currentWindow;
  // The dialog stays open while the window that asked is closed from under it. Neither the window
  // opened later nor the older one may move when the number is accepted.
  asker->select();
  send(evWindow, wvCloseNow, asker->self);
  EditWindow* later = openWindow("c.txt", {"p", "q"});
  dialog->select();
  typeText("2");
  key(kEnter);
  EXPECT_EQ(windowRing.currentWindow, later->self);
  EXPECT_EQ(position(later), "0:0");
  EXPECT_EQ(position(other), "0:0");
}

TEST_F(EditWindowTest, CtrlTROpensTheReplaceDialog) {
  EditWindow* w = openWindow("a.txt", {"cat cat"});
  keys({kCtrlT, kCtrlR});
  ASSERT_NE(windowRing.currentWindow, w->self);
  EXPECT_STREQ(windowRing.currentWindow->title, "SEARCH/REPLACE TEXT");
  typeText("cat");
  key(kTab);
  typeText("dog");
  key(kEnter);
  ASSERT_TRUE(questionShown(kReplaceText));
  // One answer for each match: the dialog was accepted with its default options, which ask before
  // every replacement.
  key(printableKey('y'));
  key(printableKey('y'));
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"dog dog"}));
}

// ---- cut, copy and paste without a clipboard --------------------------------------

TEST_F(EditWindowTest, BlockEventsWithoutAClipboardChangeNothing) {
  EditWindow* w = openWindow("a.txt", {"one", "two"});
  // Marks the first line as a block, so that the cut has something it could take. With no place to
  // put the text, it has to leave the line where it is.
  keys({kCtrlB, printableKey('b'), kDown, kCtrlB, printableKey('e')});
  send(evCut, 0, w->self);
  send(evPaste, 0, w->self);
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"one", "two"}));
}

// ---- finding a window by its file, and the emergency pass --------------------------

TEST_F(EditWindowTest, SelectWindowByNameComparesFullPathsExactly) {
  char cwd[kPathSize];
  ASSERT_TRUE(currentDirectory(cwd));
  std::string notes = std::string(cwd) + "/notes.txt";
  EditWindow* byFullName = openWindow(notes.c_str());
  EditWindow* byRelativeName = openWindow("sub/a.txt");
  // Its pointer is not kept; being the newest, it is the head of the list, which is how the table
  // below refers to it.
  openWindow("/elsewhere/b.txt");

  struct Case {
    const char* name;
    EditWindow* found;
  };
  // Both names are made absolute from the current directory, with "." and ".." and doubled slashes
  // resolved, and then compared with case. A bare file name therefore does not find a file of that
  // name in another directory.
  const Case cases[] = {
      {"notes.txt", byFullName},
      {"./notes.txt", byFullName},
      {"sub/../notes.txt", byFullName},
      {notes.c_str(), byFullName},
      {"NOTES.TXT", nullptr},
      {"sub/a.txt", byRelativeName},
      {"./sub//a.txt", byRelativeName},
      {"sub/A.TXT", nullptr},
      {"/elsewhere/../elsewhere/b.txt", windowRing.editWindowList},
      {"b.txt", nullptr},
  };
  for (const Case& c : cases) {
    // A name that is not found must leave the window on top as it was.
    Window* before = windowRing.currentWindow;
    bool result = selectWindowByName(c.name);
    if (c.found) {
      EXPECT_TRUE(result) << c.name;
      EXPECT_EQ(windowRing.currentWindow, c.found->self) << c.name;
    } else {
      EXPECT_FALSE(result) << c.name;
      EXPECT_EQ(windowRing.currentWindow, before) << c.name;
    }
  }
}

// Writes down its number instead of saving, so a test can see which windows were reached and in
// what order. It keeps only a reference, so the log must outlive the window.
class CountingWindow : public EditWindow {
 public:
  explicit CountingWindow(std::vector<int>& log) : calls(log) {}
  void emergencySave() override { calls.push_back(number); }
  std::vector<int>& calls;
};

TEST_F(EditWindowTest, EmergencySaveReachesEveryListedWindowNewestFirst) {
  std::vector<int> calls;
  CountingWindow first(calls);
  CountingWindow second(calls);
  CountingWindow third(calls);
  // A window taken off the list is no longer reached, though it still exists. The newest comes
  // first, so numbers 3 and 1 are left. These windows are local variables and not in the fixture's
  // made; they are gone by the time TearDown expects an empty list.
  second.unlinkWindow();
  saveAllForEmergency();
  EXPECT_EQ(calls, (std::vector<int>{3, 1}));
}

}  // namespace
