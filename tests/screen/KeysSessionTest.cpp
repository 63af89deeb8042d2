#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "LineTexts.h"
#include "ScratchDirectory.h"
#include "ScreenSession.h"
#include "app/EditorApplication.h"
#include "editwin/EditWindow.h"
#include "editwin/HelpWindow.h"
#include "menus/MenuBar.h"
#include "platform/Geometry.h"
#include "windows/StatusLine.h"
#include "windows/Window.h"

namespace {

// Sessions of the program on one file in a scratch directory, driven by the
// keys a user of other editors reaches for.
class KeysSessionTest : public InScratchDirectory {
 protected:
  // Runs the session on a file holding text; the banner is kept off
  // standard output.
  void runOn(const std::string& text) {
    std::ofstream(dir.path("T.TXT"), std::ios::binary) << text;
    runWithoutBanner(*s, {"T.TXT"});
  }

  void then(std::function<void()> step) { s->then(std::move(step)); }
  void keys(std::initializer_list<uint16_t> words) { s->keys(words); }
  void type(const std::string& text) {
    s->then([this, text] { s->console.pushText(text); });
  }
  // Keys with Shift held.
  void shifted(std::initializer_list<uint16_t> words) {
    std::vector<uint16_t> list(words);
    s->then([this, list] {
      for (uint16_t key : list) s->console.pushKey(key, kKeyShift);
    });
  }
  // The file's window, also while a dialog or question is on top of it.
  EditWindow* window() { return windowRing.editWindowList; }
  // Line (1-based) and column of the cursor.
  std::pair<int, int> cursor() {
    EditWindow* w = window();
    if (w == nullptr) return {-1, -1};
    return {static_cast<int>(w->lineNumber) + 1, w->column};
  }
  bool shows(const std::string& text) {
    for (int y = 0; y < 25; ++y) {
      if (s->console.rowText(y).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string statusLine() { return trimmed(s->console.rowText(::statusRow())); }
  // The block as (begin line, begin column, end line, end column), 1-based
  // lines; all -1 without a block.
  std::vector<int> block() {
    EditWindow* w = window();
    if (w == nullptr || !w->hasBlock()) return {-1, -1, -1, -1};
    return {static_cast<int>(w->lineNumberOf(w->blockBegin)) + 1, static_cast<int>(w->beginColumn),
            static_cast<int>(w->lineNumberOf(w->blockEnd)) + 1, static_cast<int>(w->endColumn)};
  }
  std::vector<std::string> lines() {
    EditWindow* w = window();
    return w ? lineTexts(*w) : std::vector<std::string>{};
  }
  // Ends with the window closed unsaved.
  void closeUnsaved() { keys({kAltF3, printableKey('N')}); }

  std::unique_ptr<ScreenSession> s = std::make_unique<ScreenSession>();
};

// Fifty numbered lines, the last without a line end.
std::string numberedLines() {
  std::string text = "line 1";
  for (int i = 2; i <= 50; ++i) text += "\r\nline " + std::to_string(i);
  return text;
}

TEST_F(KeysSessionTest, CtrlTLGoesToTheLineAskedForAndCentresIt) {
  const struct {
    const char* answer;
    int line;  // where the cursor ends; 0: it stays and the message shows
  } cases[] = {{"1", 1},   {"30", 30}, {"50", 50}, {"51", 50}, {"9999999999", 50},
               {" 7 ", 7}, {"0", 0},   {"ten", 0}, {"3x", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    s = std::make_unique<ScreenSession>();
    keys({kDown, kDown});
    keys({kCtrlT, printableKey('L')});
    then([&] {
      EXPECT_TRUE(shows("Go to line:"));
      s->console.pushText(c.answer);
      s->console.pushKey(kEnter);
    });
    then([&] {
      EXPECT_FALSE(shows("Go to line:"));
      if (c.line == 0) {
        EXPECT_EQ(cursor(), std::make_pair(3, 0));
        EXPECT_EQ(statusLine(), "Not a line number");
      } else {
        EXPECT_EQ(cursor(), std::make_pair(c.line, 0));
        // Centred where the text allows: the line stands half a window
        // below the first line shown.
        EditWindow* w = window();
        int expectedRow = std::min(c.line - 1, (w->TextView::y2 - w->TextView::y1) / 2);
        EXPECT_EQ(w->cursorY - w->TextView::y1, expectedRow);
      }
    });
    keys({kRight});
    then([&] {
      if (c.line == 0) {
        EXPECT_NE(statusLine(), "Not a line number");
      }
    });
    closeUnsaved();
    runOn(numberedLines());
  }
}

TEST_F(KeysSessionTest, CtrlTLClosedWithoutAnAnswerLeavesTheCursor) {
  keys({kDown, kCtrlT, kCtrlL});
  then([&] { EXPECT_TRUE(shows("Go to line:")); });
  keys({kAltF3});
  then([&] { EXPECT_EQ(cursor(), std::make_pair(2, 0)); });
  closeUnsaved();
  runOn(numberedLines());
}

TEST_F(KeysSessionTest, WordMovesStopAtWordStartsAndLineEnds) {
  // Columns: "foo_bar, baz(12)" then a line of a tab and a word.
  std::vector<std::pair<int, int>> seen;
  auto record = [&] { then([&] { seen.push_back(cursor()); }); };
  for (int i = 0; i < 6; ++i) {
    keys({kCtrlRight});
    record();
  }
  for (int i = 0; i < 6; ++i) {
    keys({kCtrlLeft});
    record();
  }
  keys({kCtrlEnd});
  record();
  keys({kCtrlHome});
  record();
  closeUnsaved();
  runOn("foo_bar, baz(12)\r\n\tword;\r\nend");
  const std::vector<std::pair<int, int>> expected = {
      {1, 9}, {1, 13}, {1, 16}, {2, 0},  {2, 8}, {2, 13},  // right
      {2, 8}, {2, 0},  {1, 16}, {1, 13}, {1, 9}, {1, 0},   // left
      {3, 3}, {1, 0}};
  EXPECT_EQ(seen, expected);
}

// In a UTF-8 text the letters and digits of every script are word
// characters, and a move steps by whole characters: a letter with a
// combining accent, a wide character, a dash, a tab.
TEST_F(KeysSessionTest, WordMovesGoOverTheWordsOfAUtf8Text) {
  std::vector<std::pair<int, int>> seen;
  // A tab before a letter outside ASCII is as wide as any other.
  then([&] {
    EXPECT_NE(s->console.rowShown(3).find("║        Über_1 «x»"), std::string::npos)
        << s->console.rowShown(3);
  });
  for (uint16_t key : {kCtrlRight, kCtrlLeft}) {
    for (int i = 0; i < 8; ++i) {
      keys({key});
      then([&] { seen.push_back(cursor()); });
    }
  }
  closeUnsaved();
  runOn("naïve cafe\u0301—日本語, Σοφία\r\n\tÜber_1 «x»\r\nend");
  const std::vector<std::pair<int, int>> expected = {
      {1, 6},  {1, 11}, {1, 19}, {1, 24}, {2, 0},  {2, 8},  {2, 16}, {2, 18},  // right
      {2, 16}, {2, 8},  {2, 0},  {1, 24}, {1, 19}, {1, 11}, {1, 6},  {1, 0}};  // left
  EXPECT_EQ(seen, expected);
}

// In a PC text a byte is a character, a letter when the PC set has a letter
// there (0x82 is é, 0xC4 a line of a box).
TEST_F(KeysSessionTest, WordMovesInAPcTextTakeTheLettersOfItsSet) {
  std::vector<std::pair<int, int>> seen;
  for (int i = 0; i < 2; ++i) {
    keys({kCtrlRight});
    then([&] { seen.push_back(cursor()); });
  }
  closeUnsaved();
  runOn("caf\x82x \xC4y");
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 7}, {1, 8}}));
}

TEST_F(KeysSessionTest, ShiftWithAWordMoveMarksWholeUtf8Words) {
  shifted({kCtrlRight, kCtrlRight});
  then([&] { EXPECT_EQ(block(), (std::vector<int>{1, 0, 1, 11})); });
  keys({kCtrlEnd, kEnd, kCtrlB, printableKey('C')});
  then([&] { EXPECT_EQ(lines().back(), "endnaïve cafe\u0301—"); });
  closeUnsaved();
  runOn("naïve cafe\u0301—日本語\r\nend");
}

TEST_F(KeysSessionTest, ShiftMovementsGrowAndShrinkOneBlock) {
  const struct {
    const char* name;
    std::vector<uint16_t> moves;  // with Shift, from line 2 column 2
    std::vector<int> blockAfter;  // after the moves
  } cases[] = {
      {"right twice", {kRight, kRight}, {2, 2, 2, 4}},
      {"right then left", {kRight, kRight, kLeft}, {2, 2, 2, 3}},
      {"left past the start", {kLeft, kLeft}, {2, 0, 2, 2}},
      {"down", {kDown}, {2, 2, 3, 2}},
      {"down and back up", {kDown, kUp}, {-1, -1, -1, -1}},
      {"up", {kUp}, {1, 2, 2, 2}},
      {"end", {kEnd}, {2, 2, 2, 8}},
      {"home", {kHome}, {2, 0, 2, 2}},
      {"page down", {kPgDn}, {2, 2, 4, 2}},
      {"page up", {kDown, kPgUp}, {1, 2, 2, 2}},
      {"word right", {kCtrlRight}, {2, 2, 2, 3}},
      {"word left", {kCtrlLeft}, {2, 0, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s = std::make_unique<ScreenSession>();
    keys({kDown, kRight, kRight});
    for (uint16_t key : c.moves) shifted({key});
    then([&] { EXPECT_EQ(block(), c.blockAfter); });
    // Any other key leaves the block; the next movement without Shift only
    // moves.
    keys({kRight});
    then([&] { EXPECT_EQ(block(), c.blockAfter); });
    closeUnsaved();
    runOn("first\r\nab cd ef\r\nthird\r\nlast");
  }
}

TEST_F(KeysSessionTest, AShiftBlockIsCopiedByCtrlBC) {
  keys({kRight});
  shifted({kRight, kRight, kDown});
  keys({kCtrlEnd, kEnd, kCtrlB, printableKey('C')});
  then([&] { EXPECT_EQ(lines(), (std::vector<std::string>{"abcd", "efgh", "endbcd", "efg"})); });
  closeUnsaved();
  runOn("abcd\r\nefgh\r\nend");
}

TEST_F(KeysSessionTest, ASearchThatFindsNothingSaysSoUntilTheNextKey) {
  keys({kCtrlT, printableKey('F')});
  type("absent");
  keys({kEnter});
  then([&] {
    EXPECT_EQ(statusLine(), kNotFound);
    EXPECT_EQ(cursor(), std::make_pair(1, 0));
  });
  keys({kRight});
  then([&] { EXPECT_NE(statusLine(), kNotFound); });
  closeUnsaved();
  runOn("some text\r\n");
}

// The replace dialog filled in: the options are reached with Tab, Up from
// the first box goes to Regular expressions, the one above it is Prompt on
// replace.
void fillReplace(MemoryConsole& console, const std::string& search, const std::string& replacement,
                 bool prompt) {
  console.pushText(search);
  console.pushKey(kTab);
  console.pushText(replacement);
  console.pushKeys({kTab, kUp, kSpace});
  if (!prompt) console.pushKeys({kUp, kSpace});
  console.pushKey(kEnter);
}

TEST_F(KeysSessionTest, RegularExpressionReplaceTakesTheGroups) {
  keys({kCtrlT, printableKey('R')});
  then([&] { fillReplace(s->console, "(\\w+) (\\w+)", "\\2, \\1 (\\0) \\\\", false); });
  then([&] {
    EXPECT_FALSE(shows("Match found"));
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"Smith, John (John Smith) \\ x", "Doe, Jane (Jane Doe) \\"}));
  });
  closeUnsaved();
  runOn("John Smith x\r\nJane Doe");
}

TEST_F(KeysSessionTest, PromptedRegularExpressionReplaceTakesEachMatchsGroups) {
  keys({kCtrlT, printableKey('R')});
  then([&] { fillReplace(s->console, "(a)(b+)", "\\2\\1", true); });
  for (int i = 0; i < 2; ++i) {
    then([&] {
      EXPECT_TRUE(shows("Match found. Replace?"));
      s->console.pushKey(printableKey('y'));
    });
  }
  then([&] {
    EXPECT_FALSE(shows("Match found"));
    EXPECT_EQ(lines(), (std::vector<std::string>{"ba-bbba-c"}));
  });
  closeUnsaved();
  runOn("ab-abbb-c");
}

TEST_F(KeysSessionTest, RegularExpressionSearchesFindAndReport) {
  const struct {
    const char* name;
    const char* pattern;
    bool upwards;
    std::pair<int, int> found;  // the cursor after the search; {0, 0}: nothing found
    const char* message;        // shown when nothing was found
  } cases[] = {
      {"case-blind by default", "^H.LLO W", false, {2, 7}, nullptr},
      {"a class and a count", "[0-9]{3}", false, {3, 9}, nullptr},
      {"upwards from the end", "l+", true, {3, 12}, nullptr},
      {"anchored at the end", "d$", false, {2, 11}, nullptr},
      {"no match", "xyz|^world", false, {0, 0}, "Not found"},
      {"invalid", "a(b", false, {0, 0}, "missing closing parenthesis at offset 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s = std::make_unique<ScreenSession>();
    if (c.upwards) keys({kCtrlEnd});
    keys({kCtrlT, printableKey('F')});
    then([&] {
      s->console.pushText(c.pattern);
      // Up from the first box reaches Regular expressions; one Down more
      // from there, Search upwards.
      s->console.pushKeys({kTab, kUp, kSpace});
      if (c.upwards) s->console.pushKeys({kDown, kDown, kSpace});
      s->console.pushKey(kEnter);
    });
    then([&] {
      if (c.message == nullptr) {
        EXPECT_TRUE(shows("Match found. Continue search?"));
        EXPECT_EQ(cursor(), c.found);
      } else {
        EXPECT_FALSE(shows("Match found"));
        EXPECT_TRUE(shows(c.message));
      }
      s->console.pushKey(c.message == nullptr ? printableKey('n') : kEsc);
    });
    closeUnsaved();
    runOn("Hello\r\nhello world\r\nla 12 345 ll");
  }
}

// A UTF-8 text is searched by characters: an accented letter folds without
// case, `?` and the expression's `.` take all of é, and a match never ends
// inside a letter with its accent (the third line's é is e and a combining
// accent). The cursor stands after the match.
TEST_F(KeysSessionTest, SearchesInAUtf8TextGoByCharacters) {
  const struct {
    const char* name;
    const char* pattern;
    std::vector<uint16_t> options;  // from the first option box
    std::pair<int, int> found;      // {0, 0}: nothing found
  } cases[] = {
      {"an accented word without case", "été", {}, {1, 6}},
      {"no match ends inside é", "CAFE", {}, {0, 0}},
      {"? takes é", "caf?", {kUp, kUp, kSpace}, {2, 4}},
      {"? takes e and its accent", "caf? n", {kUp, kUp, kSpace}, {3, 9}},
      {"a regular expression's . takes é", "CAF. ", {kUp, kSpace}, {2, 5}},
      {"and \\w every script", "\\w{4} ", {kUp, kSpace}, {2, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s = std::make_unique<ScreenSession>();
    keys({kCtrlT, printableKey('F')});
    then([&] {
      s->console.pushUnicodeText(c.pattern);
      s->console.pushKey(kTab);
      for (uint16_t key : c.options) s->console.pushKey(key);
      s->console.pushKey(kEnter);
    });
    then([&] {
      if (c.found.first == 0) {
        EXPECT_EQ(statusLine(), kNotFound);
      } else {
        EXPECT_TRUE(shows("Match found. Continue search?"));
        EXPECT_EQ(cursor(), c.found);
        s->console.pushKey(printableKey('n'));
      }
    });
    closeUnsaved();
    runOn("Un ÉTÉ à Paris\r\ncafé crème\r\nla cafe\u0301 noir");
  }
}

TEST_F(KeysSessionTest, ReplacesInAUtf8TextByCharacters) {
  const struct {
    const char* name;
    const char* search;
    const char* replacement;
    std::vector<uint16_t> options;  // from the first option box; Prompt on replace goes off
    std::vector<std::string> lines;
  } cases[] = {
      {"groups of words of every script",
       "(\\w+) (\\w+)",
       "\\2 \\1",
       {kUp, kSpace, kUp, kSpace},
       {"café été", "Ωμέγα Σοφία", "cafe\u0301 thé"}},
      {"a case-blind expression",
       "É",
       "e",
       {kUp, kSpace, kUp, kSpace},
       {"ete cafe", "Σοφία Ωμέγα", "cafe\u0301 the"}},
      {"wildcards", "caf?", "tea", {kUp, kUp, kSpace, kUp, kSpace}, {"été tea", "Σοφία Ωμέγα", "tea thé"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s = std::make_unique<ScreenSession>();
    keys({kCtrlT, printableKey('R')});
    then([&] {
      s->console.pushUnicodeText(c.search);
      s->console.pushKey(kTab);
      s->console.pushUnicodeText(c.replacement);
      s->console.pushKey(kTab);
      for (uint16_t key : c.options) s->console.pushKey(key);
      s->console.pushKey(kEnter);
    });
    then([&] {
      EXPECT_FALSE(shows("Match found"));
      EXPECT_EQ(lines(), c.lines);
    });
    closeUnsaved();
    runOn("été café\r\nΣοφία Ωμέγα\r\ncafe\u0301 thé");
  }
}

// Search and replacement texts are typed in UTF-8: a PC text is searched
// and changed by the PC characters they name, a UTF-8 text by the texts as
// they are; a text the PC set lacks is refused with its message, the text
// unchanged.
TEST_F(KeysSessionTest, SearchAndReplacementTextsTakeTheTextsCharacterSet) {
  const struct {
    const char* name;
    std::string file;
    std::string search;       // UTF-8, as typed
    std::string replacement;  // empty: a search only
    std::pair<int, int> found;
    const char* message;  // shown when nothing was found or changed
    std::string saved;
  } cases[] = {
      {"PC text", "\xC9\xCD\xBB caf\x82!", "\xC3\xA9", "", {1, 8}, nullptr, ""},
      {"PC text, lacking", "\xC9\xCD\xBB caf\x82!", "\xE2\x82\xAC", "", {0, 0}, kSearchNotInPcSet, ""},
      {"UTF-8 text", "caf\xC3\xA9 \xE6\x97\xA5!", "\xE6\x97\xA5", "", {1, 7}, nullptr, ""},
      {"replaced in a PC text",
       "\xC9\xCD\xBB caf\x82!",
       "\xC3\xA9",
       "\xC3\xA8s",
       {0, 0},
       nullptr,
       "\xC9\xCD\xBB caf\x8As!"},
      {"replacement lacking",
       "\xC9\xCD\xBB caf\x82!",
       "\xC3\xA9",
       "\xE2\x82\xAC",
       {0, 0},
       kReplacementNotInPcSet,
       "\xC9\xCD\xBB caf\x82!"},
      {"replaced in a UTF-8 text",
       "caf\xC3\xA9!",
       "\xC3\xA9",
       "\xE6\x97\xA5",
       {0, 0},
       nullptr,
       "caf\xE6\x97\xA5!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s = std::make_unique<ScreenSession>();
    bool replacing = !c.replacement.empty();
    keys({kCtrlT, printableKey(replacing ? 'R' : 'F')});
    then([&] {
      s->console.pushUnicodeText(c.search);
      if (replacing) {
        s->console.pushKey(kTab);
        s->console.pushUnicodeText(c.replacement);
        // Up from the first box reaches Prompt on replace, which goes off.
        s->console.pushKeys({kTab, kUp, kUp, kSpace});
      }
      s->console.pushKey(kEnter);
    });
    then([&] {
      if (c.message != nullptr) {
        EXPECT_TRUE(shows(c.message));
        s->console.pushKey(kEsc);
      } else if (!replacing) {
        EXPECT_TRUE(shows("Match found. Continue search?"));
        EXPECT_EQ(cursor(), c.found);
        s->console.pushKey(printableKey('n'));
      }
    });
    if (replacing) {
      keys({kF2});
    }
    closeUnsaved();
    runOn(c.file);
    if (replacing) {
      std::ifstream in(dir.path("T.TXT"), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.saved);
    }
  }
}

TEST_F(KeysSessionTest, F1ListsTheKeysOfThePlaceItIsPressedIn) {
  const struct {
    const char* place;
    std::vector<uint16_t> before;        // keys that reach the place
    const char* firstLine;               // the place's hint, unmarked
    std::vector<std::string> listed;     // the help holds these lines
    std::vector<std::string> notListed;  // and none that begins so
    std::vector<uint16_t> after;         // keys that leave the place
  } cases[] = {
      {"edit window",
       {},
       "F10 Menu Alt-F3 Close Home BegOfLn End EndOfLn ^K DelLn ^B Block ^T More",
       {"  Ctrl-Left, Ctrl-Right          a word left, right", "Ctrl-B, then: Block", "Ctrl-T, then: Does",
        "  L             go to a line (its number)", "Key: Anywhere"},
       {"Key: In the menu", "Where: Keys"},
       {}},
      {"menu",
       {kF10, kDown},
       nullptr,
       {"Key: In the menu", "  Alt-F, Alt-E, Alt-W            open a menu directly", "Menu: Items (shortcut)",
        "Key: Anywhere"},
       {"Ctrl-B, then", "Where: Keys"},
       {}},
      {"search dialog",
       {kCtrlT, printableKey('F')},
       nullptr,
       {"Where: Keys", "Key: Anywhere"},
       {"Ctrl-B, then", "Key: In the menu"},
       {kAltF3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    s = std::make_unique<ScreenSession>();
    std::string hintBefore;
    then([&] {
      for (uint16_t key : c.before) s->console.pushKey(key);
    });
    then([&] {
      hintBefore = statusLine();
      s->console.pushKey(kF1);
    });
    then([&] {
      auto* help = dynamic_cast<HelpWindow*>(windowRing.currentWindow);
      ASSERT_NE(help, nullptr);
      EXPECT_TRUE(shows(kHelpTitle));
      EXPECT_EQ(statusLine().rfind("Esc Close PgUp/PgDn Page", 0), 0u) << statusLine();
      std::vector<std::string> texts = lineTexts(*help);
      ASSERT_FALSE(texts.empty());
      // The hint that was shown, as the status line shows it.
      EXPECT_EQ(texts[0], c.firstLine ? std::string(c.firstLine) : hintBefore);
      EXPECT_TRUE(shows(texts[0]));
      for (const std::string& text : c.listed)
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
      for (const std::string& text : texts) {
        for (const std::string& other : c.notListed) EXPECT_NE(text.rfind(other, 0), 0u) << text;
      }
      // It types nothing; it moves.
      s->console.pushKeys({printableKey('@'), kEnter, kDel, kDown, kCtrlEnd});
    });
    then([&] {
      auto* help = dynamic_cast<HelpWindow*>(windowRing.currentWindow);
      ASSERT_NE(help, nullptr);
      EXPECT_EQ(help->lineNumber + 1, help->lineCount());
      for (const std::string& text : lineTexts(*help)) EXPECT_EQ(text.find('@'), std::string::npos) << text;
      s->console.pushKey(kEsc);
    });
    then([&] {
      EXPECT_EQ(dynamic_cast<HelpWindow*>(windowRing.currentWindow), nullptr);
      EXPECT_FALSE(shows(kHelpTitle));
      // The menu was left for the help; the other places are back as they
      // were, with their hints.
      EXPECT_EQ(windowRing.menuBar->menuMode, 0);
      if (std::string(c.place) != "menu") {
        EXPECT_EQ(statusLine(), hintBefore);
      }
      for (uint16_t key : c.after) s->console.pushKey(key);
    });
    closeUnsaved();
    runOn("some text");
  }
}

}  // namespace
