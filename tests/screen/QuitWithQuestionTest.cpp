#include <gtest/gtest.h>

#include <fstream>

#include "ScratchDirectory.h"
#include "ScreenSession.h"
#include "windows/Window.h"

namespace {

// Exit while a search asks whether to go on: the question is answered
// Cancel, and the quit goes on with the window below it, which closes.
TEST(QuitWithQuestionTest, ExitWhileASearchQuestionIsUpEndsTheProgram) {
  ScratchDirectory tree;
  { std::ofstream(tree.path("a.txt")) << "hello world\n"; }
  ScreenSession session;
  session.keys({kCtrlT, printableKey('f')});
  session.then([&] {
    session.console.pushText("world");
    session.console.pushKey(kEnter);
  });
  session.then([&] {
    ASSERT_NE(windowRing.currentWindow, nullptr);
    EXPECT_NE(session.console.rowText(8).find("Continue search?"), std::string::npos);
    session.console.pushKey(kAltX);
  });
  testing::internal::CaptureStdout();
  EXPECT_EQ(session.run({tree.path("a.txt")}), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(windowRing.currentWindow, nullptr) << "the file window was never asked to close";
}

}  // namespace
