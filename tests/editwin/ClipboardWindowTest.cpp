/*
 * Drives a clipboard window by keys and events and checks its text, its marks and its place among
 * the open windows. SetUp makes a fresh clipboard, held in an optional so that a test can destroy
 * it and make another. Tests of cutting, copying and pasting mark a line with markLine, send the
 * event to the edit window's self, and compare the lines of both buffers. The others show the
 * clipboard with showClipboard, hide it with a close request, and check what survives: text,
 * cursor, marks and line numbers do, the window number does not.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "EditWindowFixture.h"
#include "editwin/ClipboardWindow.h"
#include "screen/Screen.h"

namespace {

class ClipboardWindowTest : public EditWindowFixture {
 protected:
  void SetUp() override {
    EditWindowFixture::SetUp();
    clip.emplace();
  }
  void TearDown() override {
    // The clipboard lives inside the optional and was not made with new, so it must be off the
    // screen and destroyed before the base closes and deletes the windows still open.
    if (clip->flags & kViewShown) clip->close();
    clip.reset();
    EditWindowFixture::TearDown();
  }

  // Marks the whole cursor line (up to the start of the next) as the block.
  void markLine() { keys({kHome, kCtrlB, printableKey('b'), kDown, kCtrlB, printableKey('e'), kUp}); }

  bool shown() const { return (clip->flags & kViewShown) != 0; }

  std::optional<ClipboardWindow> clip;
};

TEST_F(ClipboardWindowTest, IsRegisteredAndHiddenWithoutANumber) {
  EXPECT_EQ(clipboard(), &*clip);
  EXPECT_EQ(clipboardWindow(), &*clip);
  EXPECT_FALSE(shown());
  EXPECT_EQ(windowRing.editWindowList, nullptr);
  EXPECT_EQ(lines(*clip), (std::vector<std::string>{""}));
  // Its number is free for the first window.
  EXPECT_EQ(openWindow("a.txt")->number, 1);

  clip.reset();
  EXPECT_EQ(clipboard(), nullptr);
  EXPECT_EQ(clipboardWindow(), nullptr);
  EXPECT_FALSE(showClipboard());
  // TearDown reads clip->flags without asking whether the optional holds anything, so a clipboard
  // must be put back.
  clip.emplace();
}

TEST_F(ClipboardWindowTest, OfTwoCutsOnlyTheSecondIsPasted) {
  EditWindow* w = openWindow("a.txt", {"one", "two", "three"});
  markLine();
  send(evCut, 0, w->self);
  markLine();
  send(evCut, 0, w->self);
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"three"}));
  // Both lie in the clipboard, one after the other; only the second is marked.
  EXPECT_EQ(lines(*clip), (std::vector<std::string>{"one", "two", ""}));
  // The marks are checked as line pointers: the first cut lies in the first line, so the block
  // starts at the node after it.
  EXPECT_EQ(clip->blockBegin, clip->first->next);

  send(evPaste, 0, w->self);
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(text(2, 1, 3), "two");
}

TEST_F(ClipboardWindowTest, ExtractKeepsTheTextAndFillsTheClipboard) {
  EditWindow* w = openWindow("a.txt", {"one", "two"});
  markLine();
  send(evCopy, 0, w->self);
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(lines(*clip), (std::vector<std::string>{"one", ""}));
  EXPECT_TRUE(clip->hasBlock());
}

TEST_F(ClipboardWindowTest, ShowingGivesTheLowestFreeNumberAndClosingHidesIt) {
  EditWindow* w = openWindow("a.txt", {"one", "two"});
  markLine();
  send(evCut, 0, w->self);

  ASSERT_TRUE(showClipboard());
  EXPECT_TRUE(shown());
  EXPECT_EQ(windowRing.currentWindow, clip->self);
  // Number 1 belongs to a.txt, so the clipboard gets 2, and with it the place of a second window:
  // left column 1, top row 2.
  EXPECT_EQ(clip->number, 2);
  EXPECT_EQ(clip->View::x1, 1);
  EXPECT_EQ(clip->View::y1, 2);
  EXPECT_EQ(text(2, 35, 45), kClipboardTitle);
  EXPECT_EQ(text(3, 2, 4), "one");
  // The cut text is marked.
  EXPECT_EQ(console.attributeAt(2, 3), clip->blockColour);

  EXPECT_EQ(send(evWindow, wvCloseRequest, clip->self),
            (std::vector<Posted>{posted(evWindow, wvClosed, clip->self)}));
  EXPECT_FALSE(shown());
  EXPECT_EQ(windowRing.currentWindow, w->self);
  EXPECT_EQ(clip->saveArea, nullptr);
  EXPECT_EQ(numbers(), (std::vector<int>{1}));
  EXPECT_EQ(text(2, 1, 3), "two");  // the screen under it is back

  EditWindow* second = openWindow("b.txt");
  EXPECT_EQ(second->number, 2);
  ASSERT_TRUE(showClipboard());
  // Hiding gave number 2 back and b.txt took it, so the clipboard now comes up as 3, one column
  // and one row further on, with its text unchanged.
  EXPECT_EQ(clip->number, 3);
  EXPECT_EQ(clip->View::x1, 2);
  EXPECT_EQ(clip->View::y1, 3);
  EXPECT_EQ(lines(*clip), (std::vector<std::string>{"one", ""}));
}

TEST_F(ClipboardWindowTest, ShowingWithoutMemoryLeavesItHidden) {
  FailingAllocator::failNext();
  bool result = showClipboard();
  FailingAllocator::reset();
  EXPECT_FALSE(result);
  EXPECT_FALSE(shown());
  EXPECT_EQ(windowRing.editWindowList, nullptr);
  // Drops what the failed attempt may have posted, so that the second attempt starts with an empty
  // queue.
  clearEventQueue();
  EXPECT_TRUE(showClipboard());
  EXPECT_EQ(clip->number, 1);
}

TEST_F(ClipboardWindowTest, ShowingAgainShowsTheSameCursor) {
  ASSERT_TRUE(showClipboard());
  typeText("abc");
  key(kEnter);
  typeText("de");
  send(evWindow, wvCloseRequest, clip->self);
  ASSERT_TRUE(showClipboard());
  EXPECT_EQ(clip->lineNumber, 1);
  EXPECT_EQ(clip->column, 2);
  EXPECT_EQ(text(desktopBottom(), 2, 13), "(00002::002)");
}

// The clipboard has its column of line numbers as every window has, its
// own, kept while it is hidden as its text and cursor are.
TEST_F(ClipboardWindowTest, KeepsItsLineNumbersWhileHidden) {
  EditWindow* w = openWindow("a.txt", {"one"});
  ASSERT_TRUE(showClipboard());
  typeText("abc");
  keys({kCtrlT, printableKey('n')});
  EXPECT_TRUE(clip->lineNumbers);
  EXPECT_FALSE(w->lineNumbers);
  send(evWindow, wvCloseRequest, clip->self);
  ASSERT_TRUE(showClipboard());
  EXPECT_TRUE(clip->lineNumbers);
  EXPECT_EQ(text(clip->TextView::y1, clip->View::x1 + 1, clip->View::x1 + 8), "   1 abc");
  // The numbers take five columns and "abc" three. With the text area starting at x1 + 1, the
  // cursor after the "c" stands at x1 + 1 + 5 + 3.
  EXPECT_EQ(console.cursorColumn(), clip->View::x1 + 9);
}

TEST_F(ClipboardWindowTest, ShowingWhileShownBringsItToTheFront) {
  ASSERT_TRUE(showClipboard());
  EditWindow* w = openWindow("a.txt");
  ASSERT_EQ(windowRing.currentWindow, w->self);
  EXPECT_TRUE(showClipboard());
  EXPECT_EQ(windowRing.currentWindow, clip->self);
  EXPECT_EQ(clip->number, 1);
  // The list keeps the order in which windows joined it, newest first; coming to the front changes
  // only currentWindow.
  EXPECT_EQ(numbers(), (std::vector<int>{2, 1}));
}

TEST_F(ClipboardWindowTest, PasteTakesWhatTheClipboardsMarksSay) {
  EditWindow* w = openWindow("a.txt", {"one", "two", "three"});
  // Nothing to paste yet.
  send(evPaste, 0, w->self);
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"one", "two", "three"}));

  markLine();
  send(evCopy, 0, w->self);
  key(kDown);
  markLine();
  send(evCopy, 0, w->self);
  ASSERT_EQ(lines(*clip), (std::vector<std::string>{"one", "two", ""}));

  // Marks moved by hand in the shown clipboard: now the first line.
  ASSERT_TRUE(showClipboard());
  keys({kCtrlT, printableKey('t')});
  markLine();
  send(evWindow, wvCloseRequest, clip->self);
  key(kHome);
  // The cursor of a.txt still stands on "two", so the pasted line lands before it.
  send(evPaste, 0, w->self);
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"one", "one", "two", "three"}));

  // A hidden block pastes nothing.
  ASSERT_TRUE(showClipboard());
  keys({kCtrlB, printableKey('h')});
  send(evWindow, wvCloseRequest, clip->self);
  send(evPaste, 0, w->self);
  EXPECT_EQ(lines(*w), (std::vector<std::string>{"one", "one", "two", "three"}));
}

TEST_F(ClipboardWindowTest, HiddenClipboardIsNeitherFoundNorSaved) {
  ASSERT_TRUE(showClipboard());
  EXPECT_TRUE(selectWindowByName(kClipboardTitle));
  send(evWindow, wvCloseRequest, clip->self);
  EXPECT_FALSE(selectWindowByName(kClipboardTitle));
  EXPECT_EQ(windowRing.editWindowList, nullptr);
}

}  // namespace
