/*
 * Presents errors on a filled console and checks the cells painted, the width of the box and its
 * place in the window ring. Drawing has to work while allocations fail, since lack of memory is
 * one of the things reported. The last test covers the other route, where the report travels as an
 * event on the queue.
 */
#include <gtest/gtest.h>

#include <string>

#include "ConsoleFixture.h"
#include "ScreenPicture.h"
#include "core/EventQueue.h"
#include "core/Messages.h"
#include "platform/Console.h"
#include "screen/Screen.h"
#include "windows/ErrorBox.h"

namespace {

class ErrorBoxTest : public ConsoleFixture {};

TEST_F(ErrorBoxTest, ShowsTheMessageCentredInRedWithoutTheHeap) {
  setTextAttr(0x2A);
  for (int row = 0; row < screenHeight(); ++row)
    writeString(0, row, rightColumn(), std::string(screenWidth(), 'z').c_str());
  std::string before = screenBytes(console);
  {
    ErrorBox box;
    // From here on allocations fail and are counted. The count is read and the allocator reset
    // before the first EXPECT, because the test's own strings need the heap.
    FailingAllocator::failAllAfter(0);
    box.presentError("Out of Memory!");
    long failures = FailingAllocator::failures();
    FailingAllocator::reset();
    EXPECT_EQ(failures, 0) << "the error box allocated";

    // " ERROR " is frame text, in the frame's colours.
    EXPECT_TRUE(screenMatches(console, 30, 9, 49, 13, R"(
z#= ERROR ========#z
zH                Hz
zH Out of Memory! Hz
zH                Hz
z#================#z
)",
                              R"(
zffffffffffffffffffz
zf................fz
zf................fz
zf................fz
zffffffffffffffffffz
)",
                              {{'z', 0x2A}, {'f', 0x4E}, {'.', 0x4F}}));
    EXPECT_EQ(windowRing.currentWindow, &box);
  }
  // Destroying the box closes it and gives the screen back.
  EXPECT_EQ(windowRing.currentWindow, nullptr);
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(ErrorBoxTest, AMessageTooLongForTheScreenIsCutAtTheBoxEdge) {
  std::string longText(100, 'm');
  ErrorBox box;
  box.presentError(longText.c_str());
  EXPECT_EQ(box.x1, 0);
  EXPECT_EQ(box.x2, rightColumn());
  // Column 78 is the last one inside the frame, so the text ends there and the right edge keeps
  // its 0xBA.
  EXPECT_EQ(console.characterAt(78, 11), 'm');
  EXPECT_EQ(console.characterAt(rightColumn(), 11), 0xBA);
}

// A message naming a file in UTF-8 gets a box as wide as its cells.
TEST_F(ErrorBoxTest, AUtf8MessageIsMeasuredByItsCells) {
  ErrorBox box;
  box.presentError("r\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5");
  // Seven single cells and one character of two cells make 9, though the string has 12 bytes. Text
  // starts at x1 + 2, so the wide character sits at x1 + 9 and its tail at x1 + 10.
  EXPECT_EQ(box.x2 - box.x1, 9 + 3);
  EXPECT_EQ(planeAt(box.x1 + 3, box.y1 + 2), 0xE9u);
  EXPECT_EQ(planeAt(box.x1 + 10, box.y1 + 2), kWideTail);
}

TEST_F(ErrorBoxTest, ReportNotEnoughMemoryPostsTheMessage) {
  reportNotEnoughMemory();
  Event posted;
  ASSERT_TRUE(fetchEvent(posted));
  EXPECT_EQ(posted.code, evError);
  EXPECT_STREQ(paramAs<const char>(posted.param), "Not enough memory!");
}

}  // namespace
