/*
 * Checks the path helpers and copyFile against fixed expectations. The PathsTest cases work on
 * strings alone: tables of input and expected result run through a loop, and where a helper edits
 * in place the input is first copied into a writable buffer. The PathsFileTest cases use real
 * files under the fixture's root directory. Two of those fork a child, because a lowered file size
 * limit or a changed user id would otherwise stay with the test process; the child answers through
 * its exit code. Two cases depend on the user id in opposite ways, so a single run skips one of
 * them.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "files/Paths.h"
#include "platform/Unicode.h"

namespace {

// A scratch directory of its own for each test, removed afterwards.
class PathsFileTest : public ::testing::Test, public ScratchDirectory {
 protected:
  // The names in the scratch directory, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    // A directory that cannot be opened gives an empty list, the same as an empty directory.
    if (DIR* dir = opendir(root.c_str())) {
      while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
          names.push_back(entry->d_name);
        }
      }
      closedir(dir);
    }
    // readdir promises no order, so sorting is what lets a caller compare the result with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(PathsTest, MatchWildcard) {
  struct Case {
    const char* pattern;
    const char* text;
    int caseSensitive;
    int expected;  // matched length, -1 for none
  };
  // Case is folded for ASCII letters, but the bytes C9 and E9 stay different even with
  // caseSensitive 0. A star takes as much as it can: "a*b" on "aXbYb" matches all 5 bytes, not the
  // 3 of "aXb". An empty pattern matches empty text with length 0, yet fails on "x".
  const Case cases[] = {
      {"abc", "abcdef", 1, 3},  // anchored at the start only
      {"ABC", "abc", 0, 3},     {"ABC", "abc", 1, -1},  {"\xc9", "\xe9", 0, -1}, {"a*", "a", 1, 1},
      {"a?", "a", 1, -1},       {"a*b", "aXbYb", 1, 5}, {"*.?", "a.b", 1, 3},    {"*?", "ab", 1, 2},
      {"*", "", 1, 0},          {"", "", 1, 0},         {"", "x", 1, -1},        {"**", "", 1, 0},
      {"a**b", "ab", 1, 2},     {"*x", "abc", 1, -1},   {"?", "", 1, -1},        {"*.TXT", "notes.txt", 0, 9},
      {"*.*", "README", 0, -1},  // the search lists every name itself
  };
  for (const Case& c : cases) {
    const char* end = matchWildcard(c.pattern, c.text, c.caseSensitive);
    // The result points just past the matched text, so the distance from its start is the length.
    // Null becomes -1 because 0 is a real match, as for "*" on empty text.
    int length = end == nullptr ? -1 : static_cast<int>(end - c.text);
    EXPECT_EQ(length, c.expected) << "pattern '" << c.pattern << "' text '" << c.text << "'";
  }
}

TEST(PathsTest, WildcardsDrivesAndAbsolutePaths) {
  EXPECT_TRUE(hasWildcards("*.txt"));
  EXPECT_TRUE(hasWildcards("/a/b?"));
  EXPECT_FALSE(hasWildcards("/a/b.txt"));
  // Drive letters mean nothing here: a name such as "c:" is an ordinary file name.
  EXPECT_FALSE(hasDrive("C:\\x"));
  EXPECT_FALSE(hasDrive("c:"));
  EXPECT_TRUE(isAbsolutePath("/"));
  EXPECT_TRUE(isAbsolutePath("/usr"));
  EXPECT_FALSE(isAbsolutePath("usr/lib"));
  EXPECT_FALSE(isAbsolutePath("~/x"));
  EXPECT_FALSE(isAbsolutePath(""));
}

TEST(PathsTest, MakeFullPath) {
  const char* savedHome = std::getenv("HOME");
  // Copied before setenv runs, since the pointer from getenv may no longer be valid once the
  // variable is changed.
  std::string saved = savedHome ? savedHome : "";
  setenv("HOME", "/home/ann", 1);
  // The tilde stands for HOME only when alone or followed by a slash, so "~bob/x" is a plain
  // relative name. Dots are kept as they are: "../x" under "/work" gives "/work/../x", and
  // resolving them is left to tidyPath.
  const char* cases[][3] = {
      {"/work", "/etc/passwd", "/etc/passwd"},
      {"/work", "notes.txt", "/work/notes.txt"},
      {"/", "notes.txt", "/notes.txt"},
      {"/work", "../x", "/work/../x"},
      {"/work", "~/doc/a.txt", "/home/ann/doc/a.txt"},
      {"/work", "~", "/home/ann"},
      {"/work", "~/", "/home/ann"},
      {"/work", "~bob/x", "/work/~bob/x"},
      {"", "x", "x"},
  };
  for (auto& c : cases) {
    char out[kPathSize];
    EXPECT_TRUE(makeFullPath(out, c[0], c[1])) << c[1];
    EXPECT_STREQ(out, c[2]) << c[0] << " + " << c[1];
  }
  // An unset HOME and an empty one both leave saved empty, so the pointer decides between
  // restoring the value and removing the variable.
  if (savedHome)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");

  // A result that does not fit is refused, never cut.
  std::string base = "/" + std::string(kPathSize - 4, 'd');
  char out[kPathSize];
  // The base has kPathSize - 3 characters. A slash and "xy" bring it to kPathSize, which leaves no
  // room for the terminator; with "x" it is kPathSize - 1 and just fits.
  EXPECT_FALSE(makeFullPath(out, base.c_str(), "xy"));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(makeFullPath(out, base.c_str(), "x"));
  EXPECT_EQ(std::strlen(out), kPathSize - 1);
  // The base may be the output buffer itself.
  char same[kPathSize] = "/work";
  EXPECT_TRUE(makeFullPath(same, same, "sub"));
  EXPECT_STREQ(same, "/work/sub");
}

TEST(PathsTest, SplitPath) {
  // The slash between the two parts belongs to neither, except that the root keeps its own:
  // "/letter.txt" gives "/" and not an empty directory, which would mean a relative name.
  const char* cases[][3] = {
      {"/doc/letter.txt", "/doc", "letter.txt"},
      {"/letter.txt", "/", "letter.txt"},
      {"letter.txt", "", "letter.txt"},
      {"", "", ""},
      {"a/b", "a", "b"},
      {"/", "/", ""},
      {"/doc/", "/doc", ""},
      {"/doc/A long name with blanks.text", "/doc", "A long name with blanks.text"},
  };
  for (auto& c : cases) {
    // Filled beforehand so that an empty part has to be written by splitPath; a buffer left
    // untouched would still read "junk".
    char directory[kPathSize] = "junk";
    char name[kNameSize] = "junk";
    EXPECT_TRUE(splitPath(c[0], directory, name)) << c[0];
    EXPECT_STREQ(directory, c[1]) << c[0];
    EXPECT_STREQ(name, c[2]) << c[0];
  }
  char directory[kPathSize];
  char name[kNameSize];
  // kNameSize counts the terminator, so kNameSize - 1 characters is the longest name accepted. One
  // more fails and empties both outputs, the directory too, although that would have fitted.
  std::string longest = "/doc/" + std::string(kNameSize - 1, 'n');
  EXPECT_TRUE(splitPath(longest.c_str(), directory, name));
  std::string tooLong = "/doc/" + std::string(kNameSize, 'n');
  EXPECT_FALSE(splitPath(tooLong.c_str(), directory, name));
  EXPECT_STREQ(directory, "");
  EXPECT_STREQ(name, "");
}

TEST(PathsTest, TidyPath) {
  // A ".." removes the name before it. With none left, an absolute path drops it, so "/a/../../b"
  // becomes "/b", while a relative path must keep it: "a/../.." becomes "..".
  const char* cases[][2] = {
      {"/a/./b//c/", "/a/b/c"},
      {"/a/b/../c", "/a/c"},
      {"/..", "/"},
      {"/a/../../b", "/b"},
      {"/", "/"},
      {"//", "/"},
      {"a/../b", "b"},
      {"../a/..", ".."},
      {"a/../..", ".."},
      {"./a", "a"},
      {"a/b/../../..", ".."},
      {"", ""},
  };
  for (auto& c : cases) {
    char buffer[kPathSize];
    std::strcpy(buffer, c[0]);
    tidyPath(buffer);
    EXPECT_STREQ(buffer, c[1]) << c[0];
  }
}

TEST(PathsTest, ParentDirectory) {
  struct Case {
    const char* before;
    bool changed;
    const char* after;
  };
  // The result tells whether the path has a parent, not whether the text differs: "/" returns true
  // and stays "/". Paths ending in "." or ".." are refused, since cutting the last part of
  // "/doc/.." would give "/doc", which is not its parent. A trailing slash is no name of its own,
  // so "/work/" goes up to "/".
  const Case cases[] = {
      {"/work/old", true, "/work"},  {"/work", true, "/"},        {"/", true, "/"},
      {"/doc/..", false, "/doc/.."}, {"/doc/.", false, "/doc/."}, {"", false, ""},
      {"docs", false, "docs"},       {"docs/sub", true, "docs"},  {"/work/", true, "/"},
      {"/a/b/c", true, "/a/b"},
  };
  for (const Case& c : cases) {
    char buffer[kPathSize];
    std::strcpy(buffer, c.before);
    EXPECT_EQ(parentDirectory(buffer), c.changed) << c.before;
    EXPECT_STREQ(buffer, c.after) << c.before;
  }
}

TEST(PathsTest, JoinPath) {
  const char* cases[][3] = {{"", "x", "x"}, {"/", "x", "/x"}, {"/a", "x", "/a/x"}, {"/a/", "x", "/a/x"}};
  for (auto& c : cases) {
    char buffer[kPathSize];
    std::strcpy(buffer, c[0]);
    EXPECT_TRUE(joinPath(buffer, c[1]));
    EXPECT_STREQ(buffer, c[2]);
  }
  char small[8] = "/abc";
  EXPECT_TRUE(joinPath(small, "de", sizeof small));  // "/abc/de" fills it exactly
  // A refused join leaves the buffer as it was, unlike makeFullPath, which empties its output.
  EXPECT_FALSE(joinPath(small, "f", sizeof small));
  EXPECT_STREQ(small, "/abc/de");
}

TEST(PathsTest, Extensions) {
  struct Case {
    const char* name;
    const char* extension;
    ExtensionChange replaced;
    const char* after;
  };
  const Case cases[] = {
      {"NOTES.TXT", "BAK", ExtensionChange::kReplaced, "NOTES.BAK"},
      {"NOTES.", "BAK", ExtensionChange::kReplaced, "NOTES.BAK"},
      {"/old.dir/README", "BAK", ExtensionChange::kNoExtension,
       "/old.dir/README"},                                             // the dot belongs to a directory
      {".profile", "BAK", ExtensionChange::kNoExtension, ".profile"},  // a leading dot starts no extension
      {"/home/ann/.profile", "#", ExtensionChange::kNoExtension, "/home/ann/.profile"},
      {"/home/ann/.config.old", "BAK", ExtensionChange::kReplaced, "/home/ann/.config.BAK"},
      {"a.tar.gz", "#", ExtensionChange::kReplaced, "a.tar.#"},
      {"", "BAK", ExtensionChange::kNoExtension, ""},
  };
  for (const Case& c : cases) {
    char buffer[kPathSize];
    std::strcpy(buffer, c.name);
    EXPECT_EQ(replaceExtension(buffer, c.extension), c.replaced) << c.name;
    EXPECT_STREQ(buffer, c.after) << c.name;
  }
  char name[kPathSize] = "README";
  EXPECT_TRUE(appendExtension(name, "BAK"));
  EXPECT_STREQ(name, "README.BAK");
  char dotted[kPathSize] = ".profile";
  EXPECT_TRUE(appendExtension(dotted, "BAK"));
  EXPECT_STREQ(dotted, ".profile.BAK");

  // Results that do not fit change nothing.
  char small[8] = "ab.c";
  EXPECT_EQ(replaceExtension(small, "BAK", sizeof small), ExtensionChange::kReplaced);  // "ab.BAK" fits
  // "ab.LONGER" needs 10 bytes with its terminator and the buffer has 8. Below, "ab.BAK.x" needs
  // 9.
  EXPECT_EQ(replaceExtension(small, "LONGER", sizeof small), ExtensionChange::kTooLong);
  EXPECT_STREQ(small, "ab.BAK");
  EXPECT_FALSE(appendExtension(small, "x", sizeof small));
  EXPECT_STREQ(small, "ab.BAK");
}

TEST(PathsTest, ShortenPath) {
  std::string twenty = "/abcdefghijklmnopqrs";
  std::string forty = "/123456789012345678901234567890123456789";
  struct Case {
    std::string path;
    int width;
    std::string expected;
  };
  // The result takes at most width - 1 cells. At width 24 that is 23: four cells of the start,
  // three dots and the last 16 characters. Width 9 leaves one character after the dots; at width 8
  // the path is simply cut at the end, without dots.
  const Case cases[] = {
      {twenty, 8, "/abcdef"},
      {twenty, 21, twenty},
      {twenty, 20, "/abc...hijklmnopqrs"},  // as long as the width: shortened
      {forty, 24, "/123..." + forty.substr(24)},
      {forty, 9, "/123...9"},
      {"ab", 1, ""},
      // UTF-8 names count cells and are cut between characters; a wide
      // character that would cross the width is left out.
      {"/r\xC3\xA9sum\xC3\xA9", 8, "/r\xC3\xA9sum\xC3\xA9"},
      {"/r\xC3\xA9sum\xC3\xA9s", 8, "/r\xC3\xA9sum\xC3\xA9"},
      {"/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9/\xC3\xA9\xC3\xA9\xC3\xA9", 9,
       "/\xC3\xA9\xC3\xA9\xC3\xA9...\xC3\xA9"},
      {"/\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 8, "/\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5"},
      {"/\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5/ab", 12, "/\xE6\x97\xA5.../ab"},
  };
  for (const Case& c : cases) {
    char out[64];
    // Leaves no zero byte in the buffer, so the terminator has to come from shortenPath itself.
    std::memset(out, '#', sizeof out);
    shortenPath(out, c.path.c_str(), c.width, sizeof out);
    EXPECT_EQ(std::string(out), c.expected) << c.path << " width " << c.width;
    EXPECT_LT(textWidth(out, std::strlen(out)), c.width);
  }
  // What the bytes cannot hold is cut shorter, never through a character.
  char small[8];
  // The path takes 7 cells and would fit the width, but 10 bytes do not fit the buffer. Two wide
  // characters of 3 bytes, the slash and the terminator fill its 8 bytes.
  shortenPath(small, "/\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 8, sizeof small);
  EXPECT_EQ(std::string(small), "/\xE6\x97\xA5\xE6\x97\xA5");
  EXPECT_EQ(std::string(cases[3].expected).size(), 23u);
  char same[64];
  std::strcpy(same, forty.c_str());
  // Source and output are the same buffer, so the tail must be read before it is overwritten.
  shortenPath(same, same, 24, sizeof same);
  EXPECT_EQ(std::string(same), cases[3].expected);
}

TEST(PathsTest, CompareFileNamesIsExact) {
  EXPECT_EQ(compareFileNames("a.txt", "a.txt"), 0);
  EXPECT_NE(compareFileNames("a.txt", "A.TXT"), 0);
  EXPECT_LT(compareFileNames("a", "b"), 0);
  EXPECT_GT(compareFileNames("ab", "a"), 0);
  EXPECT_GT(compareFileNames("\xe9", "a"), 0);  // bytes compare unsigned
}

TEST_F(PathsFileTest, FileExists) {
  write("here.txt", "x");
  EXPECT_TRUE(fileExists(path("here.txt").c_str()));
  EXPECT_TRUE(fileExists(root.c_str()));
  EXPECT_FALSE(fileExists(path("missing.txt").c_str()));
  EXPECT_FALSE(fileExists(path("missing/x.txt").c_str()));
  EXPECT_FALSE(fileExists(path("here.txt/x.txt").c_str()));  // a file is no directory
}

TEST_F(PathsFileTest, FileExistsBehindAClosedDirectory) {
  // The mode bits do not stop root, so the lookup below would succeed and prove nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root may search any directory";
  ASSERT_EQ(mkdir(path("closed").c_str(), 0700), 0);
  write("closed/x", "x");
  ASSERT_EQ(chmod(path("closed").c_str(), 0), 0);
  EXPECT_TRUE(fileExists(path("closed/x").c_str()));  // unknown counts as existing
  // No such file was made, but with the directory unsearchable the lookup cannot tell it from
  // "closed/x", so both answer true.
  EXPECT_TRUE(fileExists(path("closed/y").c_str()));
}

TEST_F(PathsFileTest, CopyFileCopiesEveryByte) {
  // The explicit length keeps the zero byte inside the text, where a plain conversion would stop.
  // The literal is in two pieces because the "a" of "after" would otherwise be read as another
  // digit of the hex escape.
  std::string bytes = std::string(
                          "a\r\nb\nc\rd\x1a"
                          "after\0zero",
                          20) +
                      std::string(20000, 'z');
  write("old.txt", bytes);
  ASSERT_TRUE(copyFile(path("old.txt").c_str(), path("old.BAK").c_str()));
  EXPECT_EQ(read("old.BAK"), bytes);
  // Over an existing, longer copy.
  write("big.BAK", std::string(50000, 'q'));
  ASSERT_TRUE(copyFile(path("old.txt").c_str(), path("big.BAK").c_str()));
  // The new content is 20020 bytes, so any of the 50000 old ones left at the end would show here.
  EXPECT_EQ(read("big.BAK"), bytes);
  write("empty", "");
  ASSERT_TRUE(copyFile(path("empty").c_str(), path("empty.BAK").c_str()));
  EXPECT_EQ(read("empty.BAK"), "");
}

TEST_F(PathsFileTest, CopyFileFailures) {
  write("a.txt", "keep me");
  EXPECT_FALSE(copyFile(path("missing").c_str(), path("m.BAK").c_str()));
  // A copy that fails for want of a source must not leave an empty target behind.
  EXPECT_FALSE(fileExists(path("m.BAK").c_str()));
  EXPECT_FALSE(copyFile(path("a.txt").c_str(), path("nodir/a.BAK").c_str()));
  EXPECT_FALSE(copyFile(root.c_str(), path("d.BAK").c_str()));  // a directory is not copied
  // The same file under a second name is never emptied.
  ASSERT_EQ(link(path("a.txt").c_str(), path("a.BAK").c_str()), 0);
  EXPECT_FALSE(copyFile(path("a.txt").c_str(), path("a.BAK").c_str()));
  EXPECT_EQ(read("a.txt"), "keep me");
}

TEST_F(PathsFileTest, CopyOfAPrivateFileStaysPrivate) {
  write("secret", "s");
  ASSERT_EQ(chmod(path("secret").c_str(), 0600), 0);
  write("secret.BAK", "old");
  ASSERT_EQ(chmod(path("secret.BAK").c_str(), 0644), 0);
  ASSERT_TRUE(copyFile(path("secret").c_str(), path("secret.BAK").c_str()));
  ASSERT_TRUE(copyFile(path("secret").c_str(), path("new.BAK").c_str()));
  struct stat info;
  ASSERT_EQ(stat(path("secret.BAK").c_str(), &info), 0);
  // The old backup was readable by everyone with 0644; its mode must not carry over to the new
  // content.
  EXPECT_EQ(info.st_mode & 077, 0u);
  ASSERT_EQ(stat(path("new.BAK").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
  // A read-only original gives a copy its owner can replace next time.
  ASSERT_EQ(chmod(path("secret").c_str(), 0400), 0);
  ASSERT_TRUE(copyFile(path("secret").c_str(), path("ro.BAK").c_str()));
  ASSERT_EQ(stat(path("ro.BAK").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A copy cut short (here by the file size limit) is reported, and the backup
// it was to replace stays as it was: the copy goes to a name of its own and
// takes the backup's name only when complete.
TEST_F(PathsFileTest, CopyFileCutShortKeepsTheOldCopy) {
  write("big.txt", std::string(100000, 'b'));
  write("big.BAK", "the good old copy");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The signal's default action would kill the child at the limit. Ignored, it turns the write
    // into an ordinary error that copyFile can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The exit code is reversed: 1 means copyFile claimed success. _exit keeps the child from
    // running the exit handlers and flushing the buffers it inherited from the test process.
    _exit(copyFile(path("big.txt").c_str(), path("big.BAK").c_str()) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a copy cut short by the file size limit was reported complete";
  EXPECT_EQ(read("big.BAK"), "the good old copy");
  // The exact list also catches a leftover under a name the test does not know.
  EXPECT_EQ(entries(), (std::vector<std::string>{"big.BAK", "big.txt"})) << "a partial copy was left behind";
}

// In a directory others may write to (sticky, as /tmp), another user plants
// a symbolic link under the backup's name: the copy replaces the link and
// never writes through it. The copy is no wider than the original, its group
// included.
TEST_F(PathsFileTest, CopyFileFollowsNoPlantedLink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t kNobody = 65534;
  // The other user must be able to pass through the scratch directory to reach "shared".
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  directory("shared");
  permissions("shared", 01777);
  write("victim", "not yours");
  write("shared/a.txt", "text");
  ASSERT_EQ(chmod(path("shared/a.txt").c_str(), 0640), 0);
  // Gives the group read bit of 0640 to one particular group, so that a copy with the same mode
  // but another group would let different users in.
  ASSERT_EQ(chown(path("shared/a.txt").c_str(), 0, kNobody), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
    _exit(symlink(path("victim").c_str(), path("shared/a.BAK").c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the link could not be planted";

  // Runs in the parent, still as root, so permissions would not stop a write through the link from
  // reaching "victim".
  ASSERT_TRUE(copyFile(path("shared/a.txt").c_str(), path("shared/a.BAK").c_str()));
  EXPECT_EQ(read("victim"), "not yours");
  struct stat info;
  // lstat looks at the name itself; stat would follow a link still in place and report the regular
  // file behind it.
  ASSERT_EQ(lstat(path("shared/a.BAK").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(read("shared/a.BAK"), "text");
  EXPECT_EQ(info.st_mode & 07, 0u);
  // Either the group has no access or it is the original's group. A copy with mode 0640 and group
  // 0 would fail, one with 0600 passes whatever its group.
  EXPECT_TRUE((info.st_mode & 070) == 0 || info.st_gid == kNobody)
      << "the copy's group " << info.st_gid << " may read it (mode " << std::oct << (info.st_mode & 0777)
      << ")";
}

}  // namespace
