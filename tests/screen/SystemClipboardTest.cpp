#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ScratchDirectory.h"
#include "ScreenSession.h"
#include "app/EditorApplication.h"
#include "editwin/EditWindow.h"
#include "editwin/SystemClipboard.h"
#include "text/Line.h"
#include "windows/Window.h"

// Cut and Extract on the whole program: what reaches the terminal's
// clipboard (the in-memory console records it) and what the status line says.

namespace {

std::string statusRowText(const MemoryConsole& console) { return trimmed(console.rowText(statusRow())); }

// A status text as the line shows it at 80 columns, without its markers.
std::string shown(const char* text) {
  std::string characters;
  for (const char* p = text; *p != '\0' && *p != kWideKeys; ++p) {
    if (*p != '|' && *p != '~' && *p != '&') characters += *p;
  }
  return characters;
}

// Runs the session on a file of these bytes, with the banner kept off
// standard output; returns the program's status.
int runOn(ScreenSession& session, const ScratchDirectory& dir, const std::string& bytes) {
  dir.write("TEXT.TXT", bytes);
  return runWithoutBanner(session, {dir.path("TEXT.TXT")});
}

TEST(SystemClipboardTest, CutAndExtractOfATwoLineBlockSendItsTextAsUtf8) {
  ScratchDirectory dir;
  ScreenSession session;
  MemoryConsole& console = session.console;
  const std::string text = "caf\xC3\xA9 \xE2\x94\x82\n\ttwo\n";
  session.keys({kCtrlB, printableKey('b'), kDown, kDown, kCtrlB, printableKey('e')});
  session.then([&] {
    EXPECT_EQ(console.clipboardSets, 0) << "marking a block sends nothing";
    console.pushKeys({kCtrlB, printableKey('t')});
  });
  session.then([&] {
    EXPECT_EQ(console.clipboardSets, 1);
    EXPECT_EQ(console.clipboardText, text);
    EXPECT_EQ(statusRowText(console), shown(kEditHint));
    console.clipboardText.clear();
    console.pushKeys({kCtrlB, printableKey('k')});
  });
  session.then([&] {
    EXPECT_EQ(console.clipboardSets, 2);
    EXPECT_EQ(console.clipboardText, text);
    EXPECT_EQ(console.rowText(2).substr(1, 4), "rest") << "the block was cut";
    // Paste takes from the program's own clipboard and sends nothing.
    console.pushKeys({kCtrlB, printableKey('g')});
  });
  session.then([&] {
    EXPECT_EQ(console.clipboardSets, 2);
    console.pushKeys({kAltX, printableKey('n')});
  });
  // A PC text: an accented letter, a box-drawing bar, a tab, CR LF line ends.
  EXPECT_EQ(runOn(session, dir, "caf\x82 \xB3\r\n\ttwo\r\nrest\r\n"), 0);
}

// A UTF-8 text's block goes out as its own bytes; a stray byte in it as the
// PC glyph it shows.
TEST(SystemClipboardTest, AUtf8TextsBlockIsSentAsItsBytes) {
  ScratchDirectory dir;
  ScreenSession session;
  MemoryConsole& console = session.console;
  std::string characters = "caf\xC3\xA9 ";
  for (int i = 0; i < 10; ++i) characters += "\xE6\x97\xA5";
  session.keys({kCtrlB, printableKey('b'), kDown, kCtrlB, printableKey('e'), kCtrlB, printableKey('t')});
  session.then([&] {
    EXPECT_EQ(console.clipboardSets, 1);
    EXPECT_EQ(console.clipboardText, characters + " \xC2\xA0\n");
    console.pushKeys({kAltX, printableKey('n')});
  });
  EXPECT_EQ(runOn(session, dir, characters + " \xFF\nrest\n"), 0);
}

// A long line of a file is one line of the text, and the terminal gets it
// as that one line.
TEST(SystemClipboardTest, ALongLineIsSentAsOneLine) {
  ScratchDirectory dir;
  ScreenSession session;
  MemoryConsole& console = session.console;
  std::string longLine;
  for (int i = 0; i < 40010; ++i) longLine += static_cast<char>('a' + i % 26);
  session.keys({kCtrlB, printableKey('b'), kDown, kCtrlB, printableKey('e'), kCtrlB, printableKey('t')});
  session.then([&] {
    EXPECT_EQ(console.clipboardSets, 1);
    EXPECT_TRUE(console.clipboardText == longLine + "\n") << console.clipboardText.size();
    console.pushKeys({kAltX, printableKey('n')});
  });
  EXPECT_EQ(runOn(session, dir, longLine + "\nend\n"), 0);
}

TEST(SystemClipboardTest, ABlockTooBigIsNotSentAndTheStatusLineSaysSoUntilTheNextKey) {
  // 74991 bytes, the longest text whose sequence fits in 100000 bytes.
  std::string longest;
  for (int line = 0; line < 749; ++line) longest += std::string(99, 'x') + "\n";
  longest += std::string(91, 'y');
  // 30119 bytes, but three bytes of UTF-8 for each bar.
  std::string bars;
  for (int line = 0; line < 120; ++line) bars += std::string(250, '\xB3') + "\n";
  bars.pop_back();
  const struct {
    const char* name;
    std::string text;
    bool menu;            // the Edit menu's Extract instead of Ctrl-B T
    bool takesClipboard;  // whether the console has a clipboard
    bool sent;
  } cases[] = {
      {"the longest that fits", longest, false, true, true},
      {"one byte over", longest + "y", false, true, false},
      {"one byte over, from the menu", longest + "y", true, true, false},
      {"over once converted", bars, false, true, false},
      {"no clipboard to send to", longest + "y", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    ScreenSession session;
    MemoryConsole& console = session.console;
    console.takesClipboard = c.takesClipboard;
    session.keys({kCtrlB, printableKey('b'), kCtrlT, printableKey('b'), kEnd, kCtrlB, printableKey('e')});
    if (c.menu) {
      session.keys({kAltE, printableKey('e')});
    } else {
      session.keys({kCtrlB, printableKey('t')});
    }
    session.then([&] {
      EXPECT_EQ(console.clipboardSets, c.sent ? 1 : 0);
      if (c.sent) {
        EXPECT_TRUE(console.clipboardText == c.text) << console.clipboardText.size() << " bytes";
      }
      bool told = c.takesClipboard && !c.sent;
      EXPECT_EQ(statusRowText(console), told ? shown(kClipboardTooBig) : shown(kEditHint));
      console.pushKey(kRight);
    });
    session.then([&] {
      EXPECT_EQ(statusRowText(console), shown(kEditHint)) << "the hint is back";
      console.pushKey(kAltX);
    });
    EXPECT_EQ(runOn(session, dir, c.text), 0);
  }
}

}  // namespace
