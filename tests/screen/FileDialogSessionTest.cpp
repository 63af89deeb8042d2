#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ScratchDirectory.h"
#include "ScreenPicture.h"
#include "ScreenSession.h"
#include "filedialog/FileDialog.h"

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
    EXPECT_EQ(picture(c, 27, 3, 53, 3), "#=(x)=== Open File =======#\n");
    EXPECT_EQ(c.rowText(7).substr(28, 25), " first.txt            15 ");
    EXPECT_EQ(c.rowText(8).substr(28, 25), " second.txt           16 ");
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

}  // namespace
