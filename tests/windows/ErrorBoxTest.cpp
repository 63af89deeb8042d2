#include <gtest/gtest.h>

#include <string>

#include "ConsoleFixture.h"
#include "ScreenPicture.h"
#include "core/EventQueue.h"
#include "screen/Screen.h"
#include "windows/ErrorBox.h"
#include "windows/Messages.h"

namespace {

class ErrorBoxTest : public ConsoleFixture {};

TEST_F(ErrorBoxTest, ShowsTheMessageCentredInRedWithoutTheHeap) {
  setTextAttr(0x2A);
  for (int row = 0; row < screenHeight(); ++row)
    writeString(0, row, rightColumn(), std::string(screenWidth(), 'z').c_str());
  std::string before = screenBytes(console);
  {
    ErrorBox box;
    FailingAllocator::failAllAfter(0);
    box.presentError("Out of Memory!");
    long failures = FailingAllocator::failures();
    FailingAllocator::reset();
    EXPECT_EQ(failures, 0) << "the error box allocated";

    EXPECT_EQ(picture(console, 30, 9, 49, 13),
              "z#= ERROR ========#z\n"
              "zH                Hz\n"
              "zH Out of Memory! Hz\n"
              "zH                Hz\n"
              "z#================#z\n");
    EXPECT_EQ(currentWindow, &box);
    EXPECT_EQ(console.attributeAt(31, 9), 0x4E);
    EXPECT_EQ(console.attributeAt(34, 9), 0x4E) << "\" ERROR \" is frame text";
    EXPECT_EQ(console.attributeAt(33, 11), 0x4F);
    EXPECT_EQ(console.attributeAt(33, 10), 0x4F);
  }
  // Destroying the box closes it and gives the screen back.
  EXPECT_EQ(currentWindow, nullptr);
  EXPECT_EQ(screenBytes(console), before);
}

TEST_F(ErrorBoxTest, AMessageTooLongForTheScreenIsCutAtTheBoxEdge) {
  std::string longText(100, 'm');
  ErrorBox box;
  box.presentError(longText.c_str());
  EXPECT_EQ(box.x1, 0);
  EXPECT_EQ(box.x2, rightColumn());
  EXPECT_EQ(console.characterAt(78, 11), 'm');
  EXPECT_EQ(console.characterAt(rightColumn(), 11), 0xBA);
}

TEST_F(ErrorBoxTest, ReportNotEnoughMemoryPostsTheMessage) {
  reportNotEnoughMemory();
  Event posted;
  ASSERT_EQ(fetchEvent(posted), 1);
  EXPECT_EQ(posted.code, evError);
  EXPECT_STREQ(paramAs<const char>(posted.param), "Not enough memory!");
}

}  // namespace
