#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LineTexts.h"
#include "ScratchDirectory.h"
#include "ScreenSession.h"
#include "editwin/FileWindow.h"
#include "journal/JournalFormat.h"
#include "platform/Geometry.h"
#include "windows/Window.h"

namespace {

// The names in directory that end in suffix, sorted.
std::vector<std::string> namesIn(const std::string& directory, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(directory.c_str())) {
    while (dirent* entry = readdir(listing)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(name);
    }
    closedir(listing);
  }
  std::sort(names.begin(), names.end());
  return names;
}

FileWindow* window() { return dynamic_cast<FileWindow*>(windowRing.currentWindow); }

bool shows(ScreenSession& session, const std::string& text) {
  for (int row = 0; row < screenHeight(); ++row) {
    if (session.console.rowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Ends the session's script with Exit, every change given up.
void closeAll(ScreenSession& session) {
  session.then([&session] {
    session.console.pushKey(kAltX);
    for (int i = 0; i < 4; ++i) session.console.pushKey(printableKey('n'));
  });
}

// A run that was killed: what it journaled stays in the state directory,
// held by nobody. The run edits, and its journals are copied away at the
// last step, as a kill -9 would leave them.
class RecoverySessionTest : public InScratchDirectory {
 protected:
  void SetUp() override {
    InScratchDirectory::SetUp();
    state = tree.path("state");
    tree.directory("state");
    chmod(state.c_str(), 0700);
    tree.directory("killed");
  }

  // Runs a session with the given arguments and script; before it ends,
  // its journals are taken as they are into the state directory.
  void killedRun(const std::vector<std::string>& arguments,
                 const std::function<void(ScreenSession&)>& script) {
    std::system(("rm -rf '" + tree.path("killed") + "'/*").c_str());
    ScreenSession session;
    session.journalDirectory = tree.path("killed");
    script(session);
    session.then([&] {
      for (const std::string& name : namesIn(tree.path("killed"), ".journal"))
        tree.write("state/" + name, tree.read("killed/" + name));
    });
    closeAll(session);
    session.run(arguments);
  }

  // Opens a.txt, types "X" at the start of "two" and deletes line one with
  // Ctrl-K: two steps.
  void killedEdit() {
    killedRun({tree.path("a.txt")}, [](ScreenSession& s) {
      s.keys({kDown, printableKey('X')});
      s.keys({kUp, kCtrlK});
    });
  }

  ScratchDirectory tree;
  std::string state;
};

TEST_F(RecoverySessionTest, YesNoAndCancelOfTheRecoveryQuestion) {
  struct Case {
    uint16_t key;
    std::vector<std::string> lines;  // what the window shows then
    std::string left;                // what stays in the state directory
  };
  const Case cases[] = {
      {printableKey('y'), {"Xtwo", "three"}, ".journal"},
      {printableKey('n'), {"one", "two", "three"}, ".journal.old"},
      {kEsc, {"one", "two", "three"}, ".journal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::system(("rm -rf '" + state + "'/*").c_str());
    tree.write("a.txt", "one\ntwo\nthree");
    killedEdit();
    ASSERT_EQ(namesIn(state, ".journal").size(), 1u);
    std::string left = namesIn(state, ".journal")[0];
    ScreenSession session;
    session.journalDirectory = state;
    session.then([] {});  // the file is opened, then asks
    session.then([&] {
      EXPECT_TRUE(shows(session, "Unsaved changes to"));
      EXPECT_TRUE(shows(session, "Recover them?"));
      session.console.pushKey(c.key);
    });
    session.then([&] {
      ASSERT_NE(window(), nullptr);
      EXPECT_EQ(lineTexts(*window()), c.lines);
      EXPECT_EQ(window()->modified, c.key == printableKey('y') ? 1 : 0);
      if (c.key == printableKey('y')) {
        // The recovered steps are the window's own: each undoes.
        EXPECT_EQ(namesIn(state, ".journal").size(), 1u) << "the window's own journal, the old one gone";
        EXPECT_NE(namesIn(state, ".journal")[0], left);
        session.console.pushKey(kCtrlZ);
      } else if (c.left == ".journal.old") {
        EXPECT_EQ(namesIn(state, ".journal.old"), std::vector<std::string>{left + ".old"});
      } else {
        EXPECT_EQ(namesIn(state, ".journal"), std::vector<std::string>{left});
      }
    });
    if (c.key == printableKey('y')) {
      session.then([&] {
        EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"one", "Xtwo", "three"}));
      });
    }
    closeAll(session);
    session.run({tree.path("a.txt")});
  }
}

// The file was saved over since (its old self kept as the backup): the
// recovered text opens in a window of its own, and the file's stays as it
// is.
TEST_F(RecoverySessionTest, AChangedFileGetsTheRecoveredTextInAWindowOfItsOwn) {
  tree.write("a.txt", "one\ntwo\nthree");
  killedEdit();
  ASSERT_EQ(rename(tree.path("a.txt").c_str(), tree.path("a.txt.BAK").c_str()), 0);
  tree.write("a.txt", "changed elsewhere");
  ScreenSession session;
  session.journalDirectory = state;
  session.then([&] { session.console.pushKey(printableKey('y')); });
  session.then([&] {
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"Xtwo", "three"}));
    EXPECT_NE(std::string(window()->fileName).find("a.txt (recovered)"), std::string::npos);
    EXPECT_EQ(window()->modified, 1);
    session.console.pushKey(kF6);
  });
  session.then([&] { EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"changed elsewhere"})); });
  closeAll(session);
  session.run({tree.path("a.txt")});
  EXPECT_EQ(tree.read("a.txt"), "changed elsewhere");
}

// A journal whose writer still runs (its lock held, here by a child
// process) is neither offered nor touched; the file opens, and the status
// line says who edits it.
TEST_F(RecoverySessionTest, AJournalOfALiveRunIsLeftAlone) {
  tree.write("a.txt", "one\ntwo\nthree");
  killedEdit();
  std::string name = namesIn(state, ".journal")[0];
  std::string before = tree.read("state/" + name);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    int fd = open((state + "/" + name).c_str(), O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    char done = fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &done, 1);
    pause();
    _exit(0);
  }
  char locked = 0;
  ASSERT_EQ(::read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  ScreenSession session;
  session.journalDirectory = state;
  session.then([&] {
    EXPECT_FALSE(shows(session, "Recover them?"));
    EXPECT_TRUE(shows(session, "is being edited by another TIVA (pid"));
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"one", "two", "three"}));
  });
  closeAll(session);
  session.run({tree.path("a.txt")});
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(tree.read("state/" + name), before);
}

// A text without a name comes back with --recover; a start without
// arguments says how many texts there are.
TEST_F(RecoverySessionTest, AnUnnamedTextIsRecoveredByRecover) {
  killedRun({}, [](ScreenSession& s) {
    s.then([&] {
      s.console.pushKey(kEsc);
      newFileWindow();
    });
    s.then([&] { s.console.pushText("lost words"); });
  });
  ASSERT_EQ(namesIn(state, ".journal").size(), 1u);
  {
    ScreenSession session;
    session.journalDirectory = state;
    // The menu comes up first, with its hints.
    bool told = false;
    for (int i = 0; i < 4; ++i)
      session.then(
          [&] { told = told || shows(session, "1 unsaved texts can be recovered: tiva --recover"); });
    session.run({});
    EXPECT_TRUE(told);
  }
  ScreenSession session;
  session.journalDirectory = state;
  session.then([&] {
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"lost words"}));
    EXPECT_EQ(window()->modified, 1);
  });
  closeAll(session);
  session.run({"--recover"});
}

// Closing every window (Exit, a change given up) leaves no journal, the
// clipboard's included.
TEST_F(RecoverySessionTest, ACleanExitLeavesNoJournal) {
  tree.write("a.txt", "one\ntwo\nthree");
  ScreenSession session;
  session.journalDirectory = state;
  session.keys({printableKey('X')});
  // Cut the first line: a block of it, and ^B K.
  session.keys({kCtrlB, printableKey('b'), kDown, kCtrlB, printableKey('e'), kCtrlB, printableKey('k')});
  session.then([&] {
    EXPECT_EQ(namesIn(state, ".journal").size(), 2u) << "the file's and the clipboard's";
    session.console.pushKey(kAltX);
  });
  session.then([&] {
    EXPECT_TRUE(shows(session, "Would you like to save"));
    session.console.pushKey(printableKey('n'));
  });
  session.run({tree.path("a.txt")});
  EXPECT_EQ(namesIn(state, ""), std::vector<std::string>{}) << "the state directory is empty";
}

// A journal that can no longer grow (a file size limit stands in for a
// full disk) is told once; the edits go on and are saved whole.
TEST_F(RecoverySessionTest, AFullDiskIsToldOnceAndLosesNoEdit) {
  tree.write("a.txt", "one");
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  void (*before)(int) = signal(SIGXFSZ, SIG_IGN);
  ScreenSession session;
  session.journalDirectory = state;
  session.keys({printableKey('a')});
  session.then([&] {
    struct rlimit tight = old;
    tight.rlim_cur = 1;  // no file grows any more
    setrlimit(RLIMIT_FSIZE, &tight);
    session.console.pushKey(printableKey('b'));
  });
  session.then([&] {
    EXPECT_TRUE(shows(session, "Changes are not being journaled"));
    session.console.pushKey(printableKey('c'));
  });
  session.then([&] {
    EXPECT_FALSE(shows(session, "Changes are not being journaled")) << "told once";
    setrlimit(RLIMIT_FSIZE, &old);
    session.console.pushKey(kF2);
  });
  closeAll(session);
  session.run({tree.path("a.txt")});
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, before);
  EXPECT_EQ(tree.read("a.txt"), "abcone");
  EXPECT_EQ(namesIn(state, ".journal"), std::vector<std::string>{});
}

// Without a journal, an emergency copy newer than the file is offered, and
// Yes opens it in a window of its own; with one, the journal's question
// names the copy and is the only question.
TEST_F(RecoverySessionTest, AnEmergencyCopyIsOfferedOnceAndOnlyWithoutAJournal) {
  tree.write("a.txt", "one\ntwo\nthree");
  tree.write("a.txt.#", "one\nsaved by a signal\n");
  struct timespec times[2] = {{0, UTIME_NOW}, {1, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, tree.path("a.txt").c_str(), times, 0), 0);  // the file is older
  {
    ScreenSession session;
    session.journalDirectory = state;
    session.then([&] {
      EXPECT_TRUE(shows(session, "An emergency copy"));
      session.console.pushKey(printableKey('y'));
    });
    session.then([] {});
    session.then([&] {
      ASSERT_NE(window(), nullptr);
      EXPECT_EQ(lineTexts(*window()), (std::vector<std::string>{"one", "saved by a signal", ""}));
    });
    closeAll(session);
    session.run({tree.path("a.txt")});
  }
  std::string copy = tree.read("a.txt.#");
  unlink(tree.path("a.txt.#").c_str());
  killedEdit();
  tree.write("a.txt.#", copy);
  ScreenSession session;
  session.journalDirectory = state;
  session.then([] {});
  session.then([&] {
    EXPECT_TRUE(shows(session, "Recover them?"));
    EXPECT_TRUE(shows(session, "An emergency copy"));
    session.console.pushKey(kEsc);
  });
  session.then([&] { EXPECT_FALSE(shows(session, "An emergency copy")) << "one question, not two"; });
  closeAll(session);
  session.run({tree.path("a.txt")});
}

}  // namespace
