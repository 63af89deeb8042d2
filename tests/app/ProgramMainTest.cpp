#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchDirectory.h"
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

class ProgramMainPlaceTest : public InScratchDirectory {};

// The words of a command line, each file with the place its window opens
// at ("name@line,column"; a bare name for none).
std::vector<std::string> requestsOf(std::vector<std::string> words) {
  words.insert(words.begin(), "tiva");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  CommandLine line = readCommandLine(static_cast<int>(words.size()), argv.data());
  std::vector<std::string> shown;
  EXPECT_EQ(line.requests.size(), line.arguments.size());
  for (size_t i = 1; i + 1 < line.requests.size(); ++i) {
    const OpenRequest& r = line.requests[i];
    EXPECT_EQ(r.name, line.arguments[i]);
    std::string text = r.name;
    if (r.place.line != 0) {
      text += "@" + (r.place.line == kLastLine ? std::string("last") : std::to_string(r.place.line)) + "," +
              std::to_string(r.place.column);
    }
    shown.push_back(text);
  }
  return shown;
}

TEST_F(ProgramMainPlaceTest, APlaceGoesWithTheNextFileAndANameThatExistsStaysAName) {
  write("f", "");
  write("g:4", "");
  write("g", "");
  write("h:1", "");
  struct PlaceCase {
    std::vector<std::string> words;
    std::vector<std::string> requests;
  } const cases[] = {
      {{"+3", "f", "a"}, {"f@3,0", "a"}},
      {{"+3:5", "f"}, {"f@3,5"}},
      {{"+3,5", "f"}, {"f@3,5"}},
      {{"+", "f"}, {"f@last,0"}},
      {{"+0", "f"}, {"f@1,0"}},
      {{"+99999999999", "f"}, {"f@last,0"}},
      {{"+3", "-"}, {"-@3,0"}},
      // Only the next argument takes it: a pattern drops it.
      {{"+3", "*.c", "f"}, {"*.c", "f"}},
      {{"f", "+3"}, {"f"}},
      // Not a place: a name.
      {{"+x", "+3:", "+3:5:", "+:5"}, {"+x", "+3:", "+3:5:", "+:5"}},
      {{"--", "+3", "f"}, {"+3", "f"}},
      {{"f:4"}, {"f@4,0"}},
      {{"f:4:2"}, {"f@4,2"}},
      {{"f:4:"}, {"f@4,0"}},
      {{"f:4:2:"}, {"f@4,2"}},
      {{"+3", "f:4"}, {"f@4,0"}},
      // The whole name exists; the shorter one is tried only when it does
      // not.
      {{"g:4"}, {"g:4"}},
      {{"h:1:7"}, {"h:1@7,0"}},
      // No file before the colon, or no number after it.
      {{"none:4", "f:x", ":4", "f::4"}, {"none:4", "f:x", ":4", "f::4"}},
  };
  for (const PlaceCase& c : cases) {
    std::string shown;
    for (const std::string& w : c.words) shown += " " + w;
    EXPECT_EQ(requestsOf(c.words), c.requests) << shown;
  }
}

}  // namespace
