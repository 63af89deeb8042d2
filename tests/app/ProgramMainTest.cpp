/*
 * Runs readCommandLine over a table of command lines and checks the chosen action and the argument
 * list it hands on. Each row is turned into a C-style argv first, and the resulting list must have
 * that shape too: program name in front, null pointer at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramMain.h"

namespace {

struct Case {
  std::vector<std::string> words;  // after the program name
  CommandLine::Action action;
  // Expected without the program name and the closing null, which the loop checks separately.
  std::vector<std::string> arguments;
};

TEST(ProgramMainTest, OptionsBeforeTheEndMarkAskForTextsAndEverythingElseIsAName) {
  const Case cases[] = {
      {{}, CommandLine::edit, {}},
      {{"a.txt", "*.c", "b.txt"}, CommandLine::edit, {"a.txt", "*.c", "b.txt"}},
      {{"--help"}, CommandLine::help, {}},
      {{"--version"}, CommandLine::version, {}},
      {{"a.txt", "--version", "--help"}, CommandLine::version, {"a.txt"}},
      // The end mark is dropped; after it options are names.
      {{"--", "--help", "-x"}, CommandLine::edit, {"--help", "-x"}},
      {{"a", "--", "--", "b"}, CommandLine::edit, {"a", "--", "b"}},
      // Unknown options are file names, as they always were here.
      {{"-x", "--verbose", "-"}, CommandLine::edit, {"-x", "--verbose", "-"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"tiva"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of words, so words must not grow or change after this
    // point.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string shown;
    for (const std::string& w : c.words) shown += " " + w;

    CommandLine line = readCommandLine(static_cast<int>(words.size()), argv.data());
    EXPECT_EQ(line.action, c.action) << shown;
    // The 2 stands for program name and closing null: "a -- -- b" keeps three arguments, so five
    // entries. A wrong size must stop the test here, because the loop below indexes by the
    // expected count.
    ASSERT_EQ(line.arguments.size(), c.arguments.size() + 2) << shown;
    EXPECT_STREQ(line.arguments.front(), "tiva");
    EXPECT_EQ(line.arguments.back(), nullptr) << shown;
    for (size_t i = 0; i < c.arguments.size(); ++i)
      EXPECT_STREQ(line.arguments[i + 1], c.arguments[i].c_str()) << shown;
  }
}

}  // namespace
