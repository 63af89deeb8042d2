#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "syntax/SyntaxSet.h"

namespace {

// nano's own rule files, where nano is installed: every rule of every one of
// them must compile, for bytes and for UTF-8, or the translation has lost
// something that POSIX and GNU accept.
TEST(InstalledRulesTest, EveryRuleOfNanosFilesCompiles) {
  struct stat status;
  if (stat("/usr/share/nano", &status) != 0) GTEST_SKIP() << "nano's rule files are not installed";
  SyntaxSet set;
  set.loadDirectories({"/usr/share/nano", "/usr/share/nano/extra", "/usr/share/nano/debian"});
  ASSERT_GT(set.syntaxCount(), 20);
  int rules = 0;
  for (int i = 0; i < set.syntaxCount(); ++i) {
    Syntax& syntax = set.syntax(i);
    EXPECT_TRUE(set.prepare(syntax, false));
    EXPECT_TRUE(set.prepare(syntax, true));
    rules += syntax.ruleCount();
  }
  // Choosing tries every file name and header expression.
  set.choose("/no/such/type.none-of-them", "no header", 9);
  EXPECT_GT(rules, 500);
  for (int i = 0; i < set.failureCount(); ++i) ADD_FAILURE() << set.failure(i);
}

}  // namespace
