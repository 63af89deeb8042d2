#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "ScratchDirectory.h"
#include "files/SafeSave.h"

namespace {

constexpr int kBlocks = 8;
constexpr std::size_t kBlockSize = 64 * 1024;

// A text of kBlocks blocks that waits at a gate before each block and
// once after the last: a byte from the parent opens it, and the writer
// says at which gate it waits. So the parent chooses the moment of its
// signal by a state, whatever the machine's speed.
class GatedWriter : public TextWriter {
 public:
  GatedWriter(int gate, int told) : gateFd(gate), toldFd(told) {}
  int64_t textBytes() override { return int64_t{kBlocks} * kBlockSize; }
  FileResult writeText(int handle) override {
    std::string block(kBlockSize, 'n');
    for (int i = 0; i <= kBlocks; ++i) {
      char at = static_cast<char>(i);
      char open = 0;
      if (::write(toldFd, &at, 1) != 1 || ::read(gateFd, &open, 1) != 1) return FileError::kGeneral;
      if (i < kBlocks) {
        BlockMoved moved = writeBlock(handle, block.data(), block.size());
        if (moved.bytes != block.size()) return moved.error;
      }
    }
    return {};
  }

 private:
  int gateFd;
  int toldFd;
};

int reportFd = -1;

// What the emergency exit of the editor does with a save under way.
void onTerm(int) {
  removeUnfinishedFiles();
  const char* file = savingInPlace();
  const char* backup = backupOfSaveInPlace();
  std::string line = std::string(file ? file : "-") + "|" + (backup ? backup : "-");
  if (::write(reportFd, line.data(), line.size()) < 0) _exit(3);
  _exit(1);
}

class SafeSaveTest : public ::testing::Test, public ScratchDirectory {
 protected:
  int temporaries() const {
    int count = 0;
    DIR* dir = opendir(root.c_str());
    while (struct dirent* entry = readdir(dir))
      if (std::strncmp(entry->d_name, ".tiva-", 6) == 0) ++count;
    closedir(dir);
    return count;
  }
  bool exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }
};

// SIGTERM and SIGKILL at every moment of a save, from before its first
// write to after its last: a replacing save leaves the file holding its old
// text or the new one, never anything else, and after a kill nothing that
// the next cleaning does not take away; a save in place (the file has a
// second hard link) tells the signal handler where the file and its
// backup are.
TEST_F(SafeSaveTest, ASignalAtAnyMomentLeavesTheOldTextOrTheNew) {
  const std::string old(300000, 'o');
  const std::string fresh(kBlocks * kBlockSize, 'n');
  const std::string file = path("big.txt");
  for (bool linked : {false, true}) {
    for (int signalNumber : {SIGTERM, SIGKILL}) {
      for (int gate = 0; gate <= kBlocks; ++gate) {
        SCOPED_TRACE(std::string(linked ? "in place" : "renamed") + ", signal " +
                     std::to_string(signalNumber) + " at gate " + std::to_string(gate));
        write("big.txt", old);
        unlink(path("big.txt.BAK").c_str());
        unlink(path("second").c_str());
        if (linked) {
          ASSERT_EQ(link(file.c_str(), path("second").c_str()), 0);
        }
        int gates[2], told[2], report[2];
        ASSERT_EQ(pipe(gates), 0);
        ASSERT_EQ(pipe(told), 0);
        ASSERT_EQ(pipe(report), 0);
        pid_t child = fork();
        if (child == 0) {
          reportFd = report[1];
          signal(SIGTERM, onTerm);
          GatedWriter writer(gates[0], told[1]);
          NameRecord record;
          recordName(file.c_str(), record);
          SaveOutcome outcome;
          saveSafely(file.c_str(), writer, 0x8180, SaveAllowance{}, &record, nullptr, outcome);
          _exit(outcome.result == SaveResult::kSaved ? 0 : 2);
        }
        close(report[1]);
        // Through the gates before the chosen one, then the signal while
        // the writer waits there.
        for (int i = 0;; ++i) {
          char at = -1;
          ASSERT_EQ(::read(told[0], &at, 1), 1);
          ASSERT_EQ(at, i);
          if (i == gate) break;
          ASSERT_EQ(::write(gates[1], "g", 1), 1);
        }
        kill(child, signalNumber);
        int status = 0;
        waitpid(child, &status, 0);
        char line[2 * 4096 + 2] = {};
        ssize_t length = ::read(report[0], line, sizeof line - 1);
        for (int fd : {gates[0], gates[1], told[0], told[1], report[0]}) close(fd);
        const std::string now = read("big.txt");
        EXPECT_EQ(read("big.txt.BAK"), old);
        if (!linked) {
          EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes";
        } else if (signalNumber == SIGTERM) {
          EXPECT_EQ(std::string(line, length > 0 ? length : 0), file + "|" + file + ".BAK");
        }
        if (signalNumber == SIGTERM) {
          EXPECT_EQ(temporaries(), 0);
        }
        removeStaleTemporaries(file.c_str());
        EXPECT_EQ(temporaries(), 0);
      }
    }
  }
}

// A later save cleans only what no run holds: a locked temporary file of a
// run still writing stays, an unlocked one goes, and so does a file of an
// older run's form; another name that only looks alike stays.
TEST_F(SafeSaveTest, TheCleaningRemovesOnlyUnlockedTemporaries) {
  write(".tiva-123-abcDEF", "left by a kill");
  write(".tiva-a1B2c3", "left by an older run");
  write(".tiva-notes", "the user's own");
  write("a.txt", "a");
  int held = open(path(".tiva-456-xyzXYZ").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(held, 0);
  ASSERT_TRUE(lockWhileWritten(held));
  pid_t child = fork();
  if (child == 0) {
    removeStaleTemporaries(path("a.txt").c_str());
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_FALSE(exists(".tiva-123-abcDEF"));
  EXPECT_FALSE(exists(".tiva-a1B2c3"));
  EXPECT_TRUE(exists(".tiva-notes"));
  EXPECT_TRUE(exists(".tiva-456-xyzXYZ"));
  close(held);

  // The editor's own temporary file, once let go, has the form the cleaning
  // knows.
  char made[kPathSize];
  int handle = createBeside(path("b.txt").c_str(), made, kBinaryMode).handle;
  ASSERT_GE(handle, 0);
  ASSERT_TRUE(closeFile(handle));
  const std::string name = std::string(made).substr(root.size() + 1);
  EXPECT_EQ(name.size(), std::string(".tiva-").size() + std::to_string(getpid()).size() + 7) << name;
  EXPECT_EQ(name.rfind(".tiva-" + std::to_string(getpid()) + "-", 0), 0u) << name;
  removeStaleTemporaries(path("b.txt").c_str());
  EXPECT_FALSE(exists(name));
}

}  // namespace
