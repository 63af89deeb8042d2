/*
 * Compares the program's key help with the tables in README.md and checks how the help is laid out
 * for each place. The guide is read line by line, its table rows are split into cells and turned
 * into code page 437, and the result is matched with the KeyTable data the help is built from. A
 * change to a key table therefore needs the same change in the guide, in the same order. The other
 * tests collect laid out lines and the list of tables for a context.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CodePage437.h"
#include "windows/KeyHelp.h"

namespace {

// Strips spaces alone, not tabs. A blank text returns early, since substr would throw on a start
// of npos.
std::string trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

// The cells of a Markdown table row, trimmed, code marks dropped and UTF-8
// turned into the PC character set the program's texts use; empty for a
// line that is no table row.
std::vector<std::string> cells(const std::string& line) {
  if (line.size() < 2 || line.front() != '|' || line.back() != '|') return {};
  std::vector<std::string> out;
  std::string cell;
  // Starts behind the first bar, so every later bar closes a cell: "| a | b |" gives "a" and "b".
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] != '|') {
      cell += line[i];
      continue;
    }
    std::string text = trimmed(cell);
    // The length check keeps a lone backtick from counting as both the opening and the closing
    // mark.
    if (text.size() >= 2 && text.front() == '`' && text.back() == '`') text = text.substr(1, text.size() - 2);
    std::string pc;
    for (size_t k = 0; k < text.size(); ++k) {
      // Bytes that fit none of the three cases, such as a four-byte lead or a sequence cut off at
      // the end of the cell, are dropped.
      auto b = static_cast<unsigned char>(text[k]);
      if (b < 0x80) {
        pc += static_cast<char>(b);
      } else if ((b & 0xE0) == 0xC0 && k + 1 < text.size()) {
        // The bytes C3 A9 give 3 << 6 | 0x29, which is 0xE9, an e with an acute accent.
        pc += static_cast<char>(unicodeToCp437(((b & 0x1Fu) << 6) | (text[k + 1] & 0x3F)));
        k += 1;
      } else if ((b & 0xF0) == 0xE0 && k + 2 < text.size()) {
        pc += static_cast<char>(
            unicodeToCp437(((b & 0x0Fu) << 12) | ((text[k + 1] & 0x3Fu) << 6) | (text[k + 2] & 0x3F)));
        // Skips the two bytes that follow; the loop's own step passes the first.
        k += 2;
      }
    }
    out.push_back(pc);
    cell.clear();
  }
  return out;
}

std::vector<std::string> readmeLines() {
  const char* source = std::getenv("TIVA_TEST_SOURCE_DIR");
  // Without the variable the current directory is used. A file that does not open gives no lines,
  // which the caller reports as not found.
  std::ifstream in(std::string(source ? source : ".") + "/README.md");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The user guide holds each table of keys exactly as the help lists it:
// the same headings, the same rows in the same order.
TEST(KeyHelpTest, TheUserGuidesTablesAreTheHelpsTables) {
  std::vector<std::string> lines = readmeLines();
  ASSERT_FALSE(lines.empty()) << "README.md not found";
  const KeyTable* tables[] = {&kAnywhereKeys, &kMenuKeys, &kMenuItems, &kEditingKeys,
                              &kBlockKeys,    &kViewKeys, &kDialogKeys};
  for (const KeyTable* table : tables) {
    SCOPED_TRACE(std::string(table->keysHeading) + " | " + table->doesHeading);
    std::vector<std::string> heading = {table->keysHeading, table->doesHeading};
    size_t at = 0;
    while (at < lines.size() && cells(lines[at]) != heading) ++at;
    // Has to stop the test here, as the rows below are looked for from the place that was found.
    ASSERT_LT(at, lines.size()) << "no such table in the guide";
    std::vector<std::vector<std::string>> guide;
    // Two lines on, past the heading and the separator row under it. The first line that is no
    // table row ends the table.
    for (size_t i = at + 2; i < lines.size() && !cells(lines[i]).empty(); ++i)
      guide.push_back(cells(lines[i]));
    std::vector<std::vector<std::string>> help;
    for (int r = 0; r < table->count; ++r) help.push_back({table->rows[r].keys, table->rows[r].does});
    EXPECT_EQ(guide, help);
  }
}

// Collects the lines layOutHelp hands out. The lambda captures nothing and gets the vector through
// the data pointer; push_back makes a string of its own from each text.
std::vector<std::string> layOut(HelpContext context, const char* hint, int width) {
  std::vector<std::string> lines;
  layOutHelp(
      context, hint, width,
      [](void* data, const char* text) {
        static_cast<std::vector<std::string>*>(data)->push_back(text);
        return true;
      },
      &lines);
  return lines;
}

TEST(KeyHelpTest, TheHelpIsTheHintThenTheTablesWrappedToTheWidth) {
  std::vector<std::string> lines = layOut(kHelpDialog, "|Esc| Close |^T| Path", 40);
  ASSERT_GE(lines.size(), 4u);
  // The bars that mark the keys in the hint do not appear in the help.
  EXPECT_EQ(lines[0], "Esc Close ^T Path");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Where: Keys");
  EXPECT_EQ(lines[3], "  question box         Y, N, C (Yes, No,");
  // This line is exactly 40 characters: 23 up to the second column and 17 of text. The next word
  // no longer fits and goes on below, indented to the same column.
  EXPECT_EQ(lines[4], "                       Cancel)");
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 40u) << line;
    EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
  }
  // The place's own topics come first, the keys of everywhere last.
  EXPECT_EQ(lines.back(), "  Alt-F5          the user screen");
}

TEST(KeyHelpTest, EachPlaceListsItsOwnTopicsAndTheKeysOfEverywhere) {
  const struct {
    HelpContext context;
    std::vector<const KeyTable*> tables;
  } cases[] = {
      {kHelpDesktop, {&kAnywhereKeys}},
      {kHelpMenu, {&kMenuKeys, &kMenuItems, &kAnywhereKeys}},
      {kHelpEditor, {&kEditingKeys, &kBlockKeys, &kViewKeys, &kAnywhereKeys}},
      {kHelpDialog, {&kDialogKeys, &kAnywhereKeys}},
  };
  for (const auto& c : cases) {
    const KeyTable* tables[kMaxHelpTables];
    int count = helpTables(c.context, tables);
    // Just the first count entries are compared, as the rest of the array is not set here. The
    // order counts too.
    EXPECT_EQ(std::vector<const KeyTable*>(tables, tables + count), c.tables) << c.context;
  }
}

}  // namespace
