#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "ScreenSession.h"
#include "app/EditorApplication.h"
#include "editwin/ClipboardWindow.h"
#include "editwin/EditWindow.h"
#include "editwin/FileWindow.h"
#include "windows/Window.h"

// Text that moves into a text of another character set, on the whole
// program: pastes from the terminal, blocks through the clipboard, includes.
// Each case checks the bytes the texts are saved as.

namespace {

constexpr char kNotInPcSet[] = "Character not in the PC set";

class CharSetTransferTest : public InScratchDirectory {
 protected:
  std::string read(const std::string& name) { return fileBytes(dir.path(name)); }

  int run(const std::vector<std::string>& arguments) { return runWithoutBanner(session, arguments); }

  MemoryConsole& screen() { return session.console; }
  void keys(std::initializer_list<uint16_t> words) { session.keys(words); }
  void then(std::function<void()> step) { session.then(std::move(step)); }
  bool shows(const std::string& text) {
    for (int y = 0; y < screenHeight(); ++y) {
      if (screen().rowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
  EditWindow* current() { return dynamic_cast<EditWindow*>(windowRing.currentWindow); }

  ScreenSession session;
};

// The first line of the current text marked as a block, with its line end.
void markFirstLine(MemoryConsole& console) {
  console.pushKeys({kCtrlHome, kCtrlB, printableKey('b'), kDown, kCtrlB, printableKey('e'), kCtrlHome});
}

const char* setName(CharSet set) {
  return set == CharSet::kUtf8 ? "UTF-8" : set == CharSet::kPc ? "PC" : "none";
}

// A paste from the terminal (UTF-8) goes into a UTF-8 text as it is, into
// a PC text as its PC bytes or not at all, and makes a text without a set a
// UTF-8 one; the Z typed after it lands after the pasted characters. Undo
// takes the set back with the text, redo brings both again.
TEST_F(CharSetTransferTest, APasteTakesTheSetOfTheTextItGoesInto) {
  const std::string all = "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // é 日 😀
  const struct {
    const char* name;
    std::string file;
    std::string pasted;
    std::string saved;
    CharSet set;
  } cases[] = {
      {"UTF-8 text", "caf\xC3\xA9\n", all, all + "Zcaf\xC3\xA9\n", CharSet::kUtf8},
      {"PC text", "\xC9\xCD\xBB\n", "\xC3\xA9", "\x82Z\xC9\xCD\xBB\n", CharSet::kPc},
      {"PC text lacking them", "\xC9\xCD\xBB\n", all, "Z\xC9\xCD\xBB\n", CharSet::kPc},
      {"text without a set", "plain\n", all, all + "Zplain\n", CharSet::kUtf8},
      {"ASCII into a text without a set", "plain\n", "ab", "abZplain\n", CharSet::kUnset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("T.TXT", c.file);
    bool refused = c.saved.find(c.pasted) == std::string::npos && c.saved[0] == 'Z';
    ScreenSession s;
    s.then([&] { s.console.pushPaste(c.pasted); });
    s.then([&] {
      bool message = false;
      for (int y = 0; y < screenHeight(); ++y)
        message = message || s.console.rowText(y).find(kNotInPcSet) != std::string::npos;
      EXPECT_EQ(message, refused);
      if (refused) s.console.pushKey(kEsc);
    });
    s.then([&] {
      auto* w = dynamic_cast<EditWindow*>(windowRing.currentWindow);
      ASSERT_NE(w, nullptr);
      EXPECT_STREQ(setName(w->charSet), setName(c.set));
      if (!refused) {
        w->undoChange();
        EXPECT_STREQ(setName(w->charSet), setName(c.file == "plain\n" ? CharSet::kUnset : c.set)) << "undone";
        w->redoChange();
        EXPECT_STREQ(setName(w->charSet), setName(c.set)) << "redone";
      }
      s.console.pushKeys({'Z', kF2, kAltX});
    });
    EXPECT_EQ(runWithoutBanner(s, {"T.TXT"}), 0);
    EXPECT_EQ(read("T.TXT"), c.saved);
  }
}

// Cut from a PC text and pasted into a UTF-8 one, a block is its UTF-8
// characters there; cut again and pasted back, it is the PC bytes it was.
TEST_F(CharSetTransferTest, ABlockMovesFromAPcTextIntoAUtf8TextAndBack) {
  const std::string pc = "\xC9\xCD\xBB caf\x82\tx\nend\n";
  write("PC.TXT", pc);
  write("U.TXT", "\xE6\x97\xA5\n");
  keys({kF6});
  then([&] {
    markFirstLine(screen());
    screen().pushKeys({kCtrlB, printableKey('k'), kF6, kCtrlB, printableKey('g'), kF2});
  });
  then([&] {
    EXPECT_EQ(read("PC.TXT"), pc) << "not saved yet";
    EXPECT_EQ(read("U.TXT"), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 caf\xC3\xA9\tx\n\xE6\x97\xA5\n");
    // The pasted block is marked: cut it and paste it back.
    screen().pushKeys({kCtrlB, printableKey('k'), kF2, kF6, kCtrlB, printableKey('g'), kF2, kAltX});
  });
  EXPECT_EQ(run({"PC.TXT", "U.TXT"}), 0);
  EXPECT_EQ(read("PC.TXT"), pc);
  EXPECT_EQ(read("U.TXT"), "\xE6\x97\xA5\n");
}

// A block holding a character the PC set lacks is refused whole by a PC
// text, with the message; the text and the clipboard stay as they were.
TEST_F(CharSetTransferTest, APcTextRefusesABlockWithACharacterItsSetLacks) {
  const std::string pc = "\xC9\xCD\xBB\n";
  write("PC.TXT", pc);
  write("U.TXT", "caf\xC3\xA9 \xE6\x97\xA5\n");
  keys({kF6});
  then([&] {
    markFirstLine(screen());
    screen().pushKeys({kCtrlB, printableKey('t'), kF6, kCtrlB, printableKey('g')});
  });
  then([&] {
    EXPECT_TRUE(shows(kNotInPcSet));
    screen().pushKey(kEsc);
  });
  then([&] {
    auto* w = dynamic_cast<FileWindow*>(windowRing.currentWindow);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->modified, 0) << "nothing changed";
    EXPECT_STREQ(setName(w->charSet), "PC");
    screen().pushKeys({kF2, kAltX});
  });
  EXPECT_EQ(run({"U.TXT", "PC.TXT"}), 0);
  EXPECT_EQ(read("PC.TXT"), pc);
}

// A text without a set takes the set of the first non-ASCII block pasted
// into it: box drawing from a PC text keeps its PC bytes and makes it a PC
// text, a UTF-8 block makes it a UTF-8 one; an ASCII block leaves it
// without one. The é typed after the paste shows which.
TEST_F(CharSetTransferTest, ABlockGivesATextWithoutASetItsOwn) {
  const struct {
    const char* name;
    std::string source;
    std::string saved;
    const char* set;
  } cases[] = {
      {"PC block", "\xC9\xCD\xBB\n", "\xC9\xCD\xBB\n\x82plain\n", "PC"},
      {"UTF-8 block", "\xE6\x97\xA5\n", "\xE6\x97\xA5\n\xC3\xA9plain\n", "UTF-8"},
      {"ASCII block of a PC text", "ab\n\xC9\n", "ab\n\xC3\xA9plain\n", "UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("SRC.TXT", c.source);
    write("A.TXT", "plain\n");
    ScreenSession s;
    s.keys({kF6});
    s.then([&] {
      markFirstLine(s.console);
      s.console.pushKeys({kCtrlB, printableKey('t'), kF6, kCtrlB, printableKey('g')});
    });
    s.then([&] {
      auto* w = dynamic_cast<EditWindow*>(windowRing.currentWindow);
      ASSERT_NE(w, nullptr);
      const char* pasted = std::string(c.name) == "ASCII block of a PC text" ? "none" : c.set;
      EXPECT_STREQ(setName(w->charSet), pasted);
      w->undoChange();
      EXPECT_STREQ(setName(w->charSet), "none") << "undone";
      w->redoChange();
      EXPECT_STREQ(setName(w->charSet), pasted) << "redone";
      s.console.pushUnicodeText("\xC3\xA9");
      s.console.pushKeys({kF2, kAltX});
    });
    EXPECT_EQ(runWithoutBanner(s, {"SRC.TXT", "A.TXT"}), 0);
    EXPECT_EQ(read("A.TXT"), c.saved);
    EXPECT_EQ(read("SRC.TXT"), c.source);
  }
}

// An included file of another set is converted into the text's, or not
// taken at all when a PC text cannot hold it; into a text without a set it
// comes as it is and gives the text its set.
TEST_F(CharSetTransferTest, AnIncludeIsConvertedIntoTheTextsSetOrRefused) {
  const struct {
    const char* name;
    std::string text;
    std::string included;
    std::string saved;
    const char* set;
  } cases[] = {
      {"UTF-8 into PC", "\xC9\n", "caf\xC3\xA9\n", "\xC9\ncaf\x82\n", "PC"},
      {"lacking in PC", "\xC9\n", "\xE6\x97\xA5\n", "\xC9\n", "PC"},
      {"PC into UTF-8", "\xC3\xA9\n", "\xC9\xCD\xBB\n", "\xC3\xA9\n\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\n",
       "UTF-8"},
      {"PC into no set", "top\n", "\xC9\xCD\xBB\n", "top\n\xC9\xCD\xBB\n", "PC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("T.TXT", c.text);
    write("INC.TXT", c.included);
    bool refused = c.saved == c.text;
    ScreenSession s;
    s.keys({kCtrlT, printableKey('i')});
    s.then([&] {
      s.console.pushText("INC.TXT");
      s.console.pushKey(kEnter);
    });
    s.then([&] {
      bool message = false;
      for (int y = 0; y < screenHeight(); ++y)
        message = message || s.console.rowText(y).find(kNotInPcSet) != std::string::npos;
      EXPECT_EQ(message, refused);
      if (refused) s.console.pushKey(kEsc);
    });
    s.then([&] {
      auto* w = dynamic_cast<EditWindow*>(windowRing.currentWindow);
      ASSERT_NE(w, nullptr);
      EXPECT_STREQ(setName(w->charSet), c.set);
      s.console.pushKeys({kF2, kAltX});
    });
    EXPECT_EQ(runWithoutBanner(s, {"T.TXT"}), 0);
    EXPECT_EQ(read("T.TXT"), c.saved);
  }
}

// The clipboard holds blocks of both sets: a PC clipboard given a block its
// set lacks becomes a UTF-8 text rather than refuse it, and a block keeps
// the set of the text it came from, so box drawing cut into it after that
// still makes a text without a set a PC text.
TEST_F(CharSetTransferTest, TheClipboardKeepsTheSetOfTheTextItsBlockCameFrom) {
  const std::string pc = "\xC9\xCD\xBB\n";
  write("PC.TXT", pc);
  write("U.TXT", "\xE6\x97\xA5\n");
  write("A.TXT", "plain\n");
  auto extractFrom = [this](const char* name) {
    then([this, name] {
      ASSERT_TRUE(selectWindowByName(name));
      markFirstLine(screen());
      screen().pushKeys({kCtrlB, printableKey('t')});
    });
  };
  extractFrom("PC.TXT");
  extractFrom("U.TXT");
  then([&] {
    EXPECT_FALSE(shows(kNotInPcSet)) << "the clipboard took the block";
    EXPECT_STREQ(setName(clipboardWindow()->charSet), "UTF-8");
  });
  extractFrom("PC.TXT");
  then([&] {
    ASSERT_TRUE(selectWindowByName("A.TXT"));
    screen().pushKeys({kCtrlB, printableKey('g')});
    screen().pushUnicodeText("\xC3\xA9");
    screen().pushKeys({kF2, kAltX});
  });
  EXPECT_EQ(run({"PC.TXT", "U.TXT", "A.TXT"}), 0);
  EXPECT_EQ(read("A.TXT"), "\xC9\xCD\xBB\n\x82plain\n");
  EXPECT_EQ(read("PC.TXT"), pc);
}

}  // namespace
