#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramMain.h"

namespace {

struct Case {
  std::vector<std::string> words;  // after the program name
  CommandLine::Action action;
  std::vector<std::string> arguments;
  bool viewOnly = false;
  int standardInput = 0;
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
      {{"-x", "--verbose"}, CommandLine::edit, {"-x", "--verbose"}},
      // A lone dash is standard input, in its place among the names; after
      // the end mark it is a name.
      {{"a", "-", "b"}, CommandLine::edit, {"a", "-", "b"}, false, 2},
      {{"--", "-"}, CommandLine::edit, {"-"}},
      {{"-", "--", "-"}, CommandLine::edit, {"-", "-"}, false, 1},
      {{"-", "-"}, CommandLine::refused, {"-", "-"}, false, 1},
      {{"--help", "-", "-"}, CommandLine::help, {"-", "-"}, false, 1},
      // The view option holds for every window, wherever it stands.
      {{"a", "-R"}, CommandLine::edit, {"a"}, true},
      {{"--view", "-"}, CommandLine::edit, {"-"}, true, 1},
      {{"--", "-R"}, CommandLine::edit, {"-R"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"tiva"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string shown;
    for (const std::string& w : c.words) shown += " " + w;

    CommandLine line = readCommandLine(static_cast<int>(words.size()), argv.data());
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.viewOnly, c.viewOnly) << shown;
    EXPECT_EQ(line.standardInput, c.standardInput) << shown;
    if (c.action == CommandLine::refused) {
      EXPECT_STREQ(line.problem, "standard input can be read only once") << shown;
    }
    ASSERT_EQ(line.arguments.size(), c.arguments.size() + 2) << shown;
    EXPECT_STREQ(line.arguments.front(), "tiva");
    EXPECT_EQ(line.arguments.back(), nullptr) << shown;
    for (size_t i = 0; i < c.arguments.size(); ++i)
      EXPECT_STREQ(line.arguments[i + 1], c.arguments[i].c_str()) << shown;
  }
}

}  // namespace
