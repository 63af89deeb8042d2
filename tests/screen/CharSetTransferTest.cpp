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
#include "windows/Window.h"

// Text that moves into a text of another character set, on the whole
// program: pastes from the terminal, blocks through the clipboard, includes.
// Each case checks the bytes the texts are saved as.

namespace {

constexpr char kNotInPcSet[] = "Character not in the PC set";

class CharSetTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    home = here;
    ASSERT_EQ(chdir(dir.root.c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(home.c_str()), 0); }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) { return fileBytes(dir.path(name)); }

  int run(const std::vector<std::string>& arguments) { return runSession(session, arguments); }
  // Runs a session with the banner kept off standard output; failures
  // reported meanwhile go on there.
  static int runSession(ScreenSession& s, const std::vector<std::string>& arguments) {
    testing::internal::CaptureStdout();
    int status = s.run(arguments);
    std::string out = testing::internal::GetCapturedStdout();
    size_t banner = out.find(bannerText());
    if (banner != std::string::npos) out.erase(banner, std::string(bannerText()).size());
    std::fputs(out.c_str(), stdout);
    EXPECT_EQ(currentWindow, nullptr) << "the session left windows open";
    return status;
  }

  MemoryConsole& screen() { return session.console; }
  void keys(std::initializer_list<uint16_t> words) { session.keys(words); }
  void then(std::function<void()> step) { session.then(std::move(step)); }
  bool shows(const std::string& text) {
    for (int y = 0; y < screenHeight(); ++y) {
      if (screen().rowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
  EditWindow* current() { return dynamic_cast<EditWindow*>(currentWindow); }

  ScratchDirectory dir;
  std::string home;
  ScreenSession session;
};

// The first line of the current text marked as a block, with its line end.
const std::initializer_list<uint16_t> kMarkFirstLine = {kCtrlHome, kCtrlB, 'b', kDown, kCtrlB, 'e', kCtrlHome};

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
      for (int y = 0; y < screenHeight(); ++y) message = message || s.console.rowText(y).find(kNotInPcSet) != std::string::npos;
      EXPECT_EQ(message, refused);
      if (refused) s.console.pushKey(kEsc);
    });
    s.then([&] {
      auto* w = dynamic_cast<EditWindow*>(currentWindow);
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
    EXPECT_EQ(runSession(s, {"T.TXT"}), 0);
    EXPECT_EQ(read("T.TXT"), c.saved);
  }
}

}  // namespace
