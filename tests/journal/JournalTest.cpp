#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "journal/Journal.h"
#include "journal/JournalFiles.h"
#include "journal/JournalReplay.h"
#include "journal/JournalSync.h"
#include "journal/StateDirectory.h"
#include "text/ByteHash.h"
#include "text/LineBuffer.h"
#include "text/UndoHistory.h"

namespace {

// Every line's text and its end, so that two texts compare byte for byte
// and end for end.
std::string shape(const LineBuffer& text) {
  std::string all;
  for (const Line* line = text.first; line != nullptr; line = line->next) {
    all.append(line->text, lineLength(line));
    all += "<" + std::to_string(static_cast<int>(lineEndOf(line))) + ">";
  }
  return all + "|" + std::to_string(static_cast<int>(text.charSet)) +
         std::to_string(static_cast<int>(text.textLineEnd));
}

// A text with its history and its journal, changed one command at a time
// as the editor changes it: each command begins a change and is committed
// before the next one.
struct Journaled {
  explicit Journaled(const std::string& directory, bool includeBase = true) {
    Journal::setDirectory(directory.c_str());
    journal.attach(text, &history, 7);
    base.origin = includeBase ? journal::Origin::kStandardInput : journal::Origin::kFile;
    base.baseIncluded = includeBase;
  }
  ~Journaled() {
    journal.detach();
    text.history = nullptr;
  }
  // The text as it is, without a history of how it was made, is the base.
  void start() {
    text.history = &history;
    journal.setBase(base);
  }
  void command(UndoHistory::Kind kind = UndoHistory::kOther) {
    UndoHistory::beginCommand();
    history.beginChange(kind, view);
  }
  void done() {
    history.endChange(view);
    journal.commit();
    shapes.push_back(shape(text));
  }
  Line* line(int number) { return text.lineWithNumber(number); }
  std::string path(const std::string& directory) const { return directory + "/" + journal.fileName(); }

  LineBuffer text;
  UndoHistory history;
  Journal journal;
  journal::Header base;
  UndoView view;
  // The text after each command, the base first.
  std::vector<std::string> shapes;
};

// What a replay of the journal file makes: the text, and how many steps.
struct Replayed {
  explicit Replayed(const std::string& path, const LineBuffer* baseText = nullptr) {
    int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << path;
    JournalReplay replay(fd);
    headerRead = replay.readHeader(header);
    if (headerRead) {
      if (!header.baseIncluded && baseText != nullptr) {
        for (const Line* line = baseText->first; line != nullptr; line = line->next) {
          Line* copy = text.appendLine(line->text, static_cast<uint16_t>(lineLength(line) + 1));
          setLineEnd(copy, lineEndOf(line));
        }
        text.charSet = baseText->charSet;
        text.textLineEnd = baseText->textLineEnd;
      }
      baseRead = replay.readBase(text);
      if (header.baseIncluded) {
        text.charSet = header.charSet;
        text.textLineEnd = header.lineEnd;
      }
      text.history = &history;
      if (baseRead) steps = replay.replaySteps(text, &history);
      text.history = nullptr;
    }
    damaged = replay.damaged();
    close(fd);
  }

  LineBuffer text;
  UndoHistory history;
  journal::Header header;
  bool headerRead = false;
  bool baseRead = false;
  bool damaged = false;
  uint64_t steps = 0;
};

// Commands of every kind the buffer tells: lines inserted, replaced and
// deleted, ends set behind the buffer's back, a typed run that is one undo
// step, an undo and a redo, and a character set that arrives.
void editAll(Journaled& j) {
  j.text.appendString("alpha");
  j.text.appendString("beta");
  j.text.appendString("gamma");
  setLineEnd(j.line(0), LineEnd::kCrLf);
  j.text.textLineEnd = LineEnd::kCrLf;
  j.start();
  j.shapes.push_back(shape(j.text));

  j.command();  // Enter in the middle of "beta": the ends are set after
  j.text.replaceString(j.line(1), "be");
  Line* half = j.text.insertLine(j.line(1), j.line(2), "ta", 3);
  setLineEnd(half, LineEnd::kLf);
  setLineEnd(j.line(1), LineEnd::kCrLf);
  j.done();

  for (const char* typed : {"bex", "bexy", "bexyz"}) {  // one undo step
    j.command(UndoHistory::kTyping);
    j.text.replaceString(j.line(1), typed);
    j.done();
  }

  j.command();
  j.text.deleteLine(j.line(0));
  j.done();

  j.command();
  j.text.replaceString(j.line(2), "gamma \xC3\xA9");
  j.text.charSet = CharSet::kUtf8;
  j.done();

  j.command();
  j.history.undo(j.text, j.view);
  j.done();
  j.command();
  j.history.undo(j.text, j.view);
  j.done();
  j.command();
  j.history.redo(j.text, j.view);
  j.done();

  j.command();
  j.text.appendString("delta");
  ASSERT_NE(j.text.insertLine(nullptr, j.text.first, std::string("zero\0byte", 10).c_str(), 10), nullptr);
  j.done();
}

// The replayed history undoes as the original does, step by step.
void expectSameUndo(LineBuffer& original, UndoHistory& originalHistory, Replayed& replayed) {
  UndoView view;
  for (int step = 0;; ++step) {
    int a = originalHistory.undo(original, view);
    replayed.text.history = &replayed.history;
    int b = replayed.history.undo(replayed.text, view);
    replayed.text.history = nullptr;
    ASSERT_EQ(a, b) << "undo " << step;
    ASSERT_EQ(shape(original), shape(replayed.text)) << "after undo " << step;
    if (a == 0) break;
  }
}

class JournalTest : public ::testing::Test {
 protected:
  void TearDown() override { Journal::setDirectory(nullptr); }
  ScratchDirectory scratch;
};

TEST_F(JournalTest, AReplayMakesTheTextAndItsHistoryAgain) {
  Journaled j(scratch.root);
  editAll(j);
  ASSERT_TRUE(j.journal.isWriting());
  Replayed r(j.path(scratch.root));
  ASSERT_TRUE(r.headerRead && r.baseRead);
  EXPECT_FALSE(r.damaged);
  EXPECT_EQ(r.steps, j.shapes.size() - 1);
  EXPECT_EQ(shape(r.text), shape(j.text));
  EXPECT_EQ(r.header.origin, journal::Origin::kStandardInput);
  EXPECT_EQ(r.header.pid, static_cast<uint32_t>(getpid()));
  EXPECT_EQ(r.header.window, 7u);
  expectSameUndo(j.text, j.history, r);
}

// The file's base stays outside: the journal holds the changes alone, and
// the header tells which file they apply to.
TEST_F(JournalTest, AFileTextKeepsItsBaseOutsideAndNothingIsWrittenBeforeAChange) {
  Journaled j(scratch.root, false);
  std::snprintf(j.base.path, sizeof j.base.path, "/some/file.txt");
  j.base.inode = 1234;
  j.base.hash = 99;
  j.text.appendString("one");
  j.text.appendString("two");
  LineBuffer base;
  base.appendString("one");
  base.appendString("two");
  j.start();
  EXPECT_FALSE(j.journal.isWriting());
  j.command();
  j.journal.commit();
  EXPECT_FALSE(j.journal.isWriting()) << "a command that changed nothing makes no journal";
  j.command();
  j.text.replaceString(j.line(1), "TWO");
  j.done();
  Replayed r(j.path(scratch.root), &base);
  EXPECT_EQ(r.steps, 1u);
  EXPECT_EQ(shape(r.text), shape(j.text));
  EXPECT_STREQ(r.header.path, "/some/file.txt");
  EXPECT_EQ(r.header.inode, 1234u);
  EXPECT_EQ(r.header.hash, 99u);
}

// A kill can cut the file anywhere: at every cut inside the last steps the
// replay gives the text after the last whole step, and says the end was
// damaged unless the cut falls right after a commit.
TEST_F(JournalTest, ATornJournalRecoversTheStepsBeforeTheCut) {
  Journaled j(scratch.root);
  editAll(j);
  std::string whole = scratch.read(j.journal.fileName());
  // Where each step ends in the file, found by replaying growing prefixes.
  std::size_t from = whole.size() > 400 ? whole.size() - 400 : 0;
  for (std::size_t cut = from; cut <= whole.size(); ++cut) {
    scratch.write("cut", whole.substr(0, cut));
    Replayed r(scratch.path("cut"));
    ASSERT_TRUE(r.headerRead) << cut;
    ASSERT_LT(r.steps, j.shapes.size()) << cut;
    EXPECT_EQ(shape(r.text), j.shapes[r.steps]) << "cut at " << cut;
    if (cut == whole.size()) {
      EXPECT_EQ(r.steps, j.shapes.size() - 1);
      EXPECT_FALSE(r.damaged);
    }
  }
  // A flipped byte in the last step ends the replay before it.
  for (std::size_t at : {whole.size() - 1, whole.size() - 20}) {
    std::string flipped = whole;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x40);
    scratch.write("flipped", flipped);
    Replayed r(scratch.path("flipped"));
    EXPECT_TRUE(r.damaged);
    EXPECT_EQ(r.steps, j.shapes.size() - 2) << at;
    EXPECT_EQ(shape(r.text), j.shapes[j.shapes.size() - 2]);
  }
}

// A journal whose writer runs is held by it; once the writer is gone
// (closed without removing, as a kill leaves it) it is free.
TEST_F(JournalTest, AJournalIsLiveWhileItsWriterHoldsIt) {
  std::string name;
  {
    Journaled j(scratch.root);
    editAll(j);
    name = j.journal.fileName();
    JournalInfo info;
    int directory = openJournalDirectory();
    ASSERT_TRUE(readJournalInfo(directory, name.c_str(), info));
    EXPECT_TRUE(info.live);
    close(directory);
  }
  syncWaitAll();  // the flushing thread's copy of the descriptor is closed too
  JournalInfo info;
  int directory = openJournalDirectory();
  ASSERT_GE(directory, 0);
  ASSERT_TRUE(readJournalInfo(directory, name.c_str(), info));
  EXPECT_FALSE(info.live);
  EXPECT_TRUE(setJournalAside(directory, name.c_str()));
  EXPECT_EQ(access(scratch.path(name + ".old").c_str(), F_OK), 0);
  close(directory);
}

// A save (a new base) and closing the text remove the journal; the file is
// the only one the directory ever holds, created 0600.
TEST_F(JournalTest, ANewBaseAndADiscardRemoveTheJournal) {
  Journaled j(scratch.root);
  editAll(j);
  std::string first = j.journal.fileName();
  struct stat status;
  ASSERT_EQ(stat(j.path(scratch.root).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  j.start();
  Replayed fresh(j.path(scratch.root));
  EXPECT_EQ(fresh.steps, 0u) << "the journal begins again from the text as it is";
  EXPECT_EQ(shape(fresh.text), shape(j.text));
  j.command();
  j.text.appendString("more");
  j.done();
  ASSERT_TRUE(j.journal.isWriting());
  std::string second = j.journal.fileName();
  j.journal.discard();
  EXPECT_NE(access(scratch.path(second).c_str(), F_OK), 0);
  EXPECT_EQ(std::system(("test -z \"$(ls -A '" + scratch.root + "')\"").c_str()), 0) << "nothing left";
}

// A journal that cannot grow (here a file size limit; a full disk fails the
// same write) is removed and told once; the text changes on.
TEST_F(JournalTest, AFailedWriteIsToldOnceAndTheJournalGoes) {
  Journaled j(scratch.root);
  editAll(j);
  std::string name = j.journal.fileName();
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(j.journal.bytesWritten());
  void (*before)(int) = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &tight);
  j.command();
  j.text.appendString(std::string(1000, 'x').c_str());
  j.done();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, before);
  EXPECT_TRUE(j.journal.hasFailed());
  EXPECT_TRUE(j.journal.takeFailure());
  EXPECT_FALSE(j.journal.takeFailure());
  EXPECT_NE(access(scratch.path(name).c_str(), F_OK), 0);
  j.command();
  j.text.appendString("on");
  j.done();
  EXPECT_FALSE(j.journal.isWriting()) << "not until a new base";
  EXPECT_FALSE(j.journal.takeFailure());
  EXPECT_STREQ(j.text.last->text, "on");
}

// Past four times its text and the slack, the journal is written anew as
// the text alone, under the same name.
TEST_F(JournalTest, AJournalPastItsBoundIsCompactedIntoTheText) {
  Journal::setCompactionSlack(64 * 1024);
  Journaled j(scratch.root);
  j.text.appendString("line");
  j.start();
  for (int i = 0; !j.journal.needsCompaction() && i < 100000; ++i) {
    j.command();
    j.text.replaceString(j.line(0), std::string(200, static_cast<char>('a' + i % 26)).c_str());
    j.done();
  }
  Journal::setCompactionSlack(64u << 20);
  ASSERT_TRUE(j.journal.needsCompaction());
  std::string name = j.journal.fileName();
  uint64_t before = j.journal.bytesWritten();
  ASSERT_TRUE(j.journal.compact());
  EXPECT_EQ(j.journal.fileName(), name);
  EXPECT_LT(j.journal.bytesWritten(), before / 10);
  j.command();
  j.text.appendString("after");
  j.done();
  Replayed r(j.path(scratch.root));
  EXPECT_TRUE(r.header.baseIncluded);
  EXPECT_EQ(r.steps, 1u);
  EXPECT_EQ(shape(r.text), shape(j.text));
}

// The state directory is made owner-only, and refused when others may
// write it or when it is a symbolic link.
TEST_F(JournalTest, TheStateDirectoryIsTheUsersOwn) {
  const char* old = std::getenv("XDG_STATE_HOME");
  std::string kept = old != nullptr ? old : "";
  setenv("XDG_STATE_HOME", scratch.path("state/deeper").c_str(), 1);
  char path[4096];
  int fd = openStateDirectory(path, sizeof path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(std::string(path), scratch.path("state/deeper/tiva"));
  struct stat status;
  ASSERT_EQ(stat(path, &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  chmod(path, 0777);
  EXPECT_LT(openStateDirectory(path, sizeof path), 0);
  chmod(path, 0700);
  scratch.directory("elsewhere");
  scratch.directory("linked");
  ASSERT_EQ(symlink(scratch.path("elsewhere").c_str(), scratch.path("linked/tiva").c_str()), 0);
  setenv("XDG_STATE_HOME", scratch.path("linked").c_str(), 1);
  EXPECT_LT(openStateDirectory(path, sizeof path), 0);
  if (old != nullptr) {
    setenv("XDG_STATE_HOME", kept.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
}

// The hash does not depend on how the bytes are cut into pieces.
TEST(ByteHashTest, PiecesCutAnywhereHashAlike) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 7 + 3);
  ByteHash whole;
  whole.feed(bytes.data(), bytes.size());
  for (std::size_t cut : {0, 1, 7, 31, 32, 33, 64, 100, 299, 300}) {
    for (std::size_t second : {cut, cut + 5, cut + 40}) {
      if (second > bytes.size()) continue;
      ByteHash pieces;
      pieces.feed(bytes.data(), cut);
      pieces.feed(bytes.data() + cut, second - cut);
      pieces.feed(bytes.data() + second, bytes.size() - second);
      EXPECT_EQ(pieces.value(), whole.value()) << cut << " " << second;
    }
  }
  ByteHash other;
  bytes[150] ^= 1;
  other.feed(bytes.data(), bytes.size());
  EXPECT_NE(other.value(), whole.value());
}

// The flushing thread flushes every journal written, and stops.
TEST_F(JournalTest, EveryWriteIsFlushed) {
  Journaled j(scratch.root);
  editAll(j);
  syncWaitAll();
  syncStop();
  Replayed r(j.path(scratch.root));
  EXPECT_EQ(shape(r.text), shape(j.text));
}

}  // namespace
