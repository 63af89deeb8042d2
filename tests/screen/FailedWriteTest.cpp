#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "LineTexts.h"
#include "PrivateMount.h"
#include "ScratchDirectory.h"
#include "ScreenSession.h"
#include "core/EventQueue.h"
#include "editwin/FileWindow.h"

// Saves that fail on the whole program: a file size limit, a full disk, a
// read-only file system, a directory removed while its file is open. Each
// time the text stays in the window, still modified, the user is told, and
// neither the file nor its backup loses what the file held before; once the
// cause is gone, F2 writes the text.

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

FileWindow* windowOf(const std::string& path) {
  for (EditWindow* w = windowRing.editWindowList; w != nullptr; w = w->nextEditWindow) {
    if (path == w->fileName) return dynamic_cast<FileWindow*>(w);
  }
  return nullptr;
}

bool screenShows(MemoryConsole& console, const std::string& text) {
  for (int row = 0; row < screenHeight(); ++row) {
    if (console.rowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

struct Failure {
  const char* name;
  const char* file;  // in the directory under test
  // Makes the save fail; false when this system cannot.
  std::function<bool(const std::string& dir)> cause;
  // Takes the cause away again (nothing when it cannot be).
  std::function<void(const std::string& dir)> cure;
  // Answers to the questions the failed save asks, in order.
  std::vector<uint16_t> answers;
  const char* message;  // shown after the failed save
  bool oldKept = true;  // false where the old file itself is gone
};

// The whole program: opens the file, types a line, fails to save it, and
// saves again after the cure. Returns what went wrong, or "".
std::string tryFailure(const Failure& f, const std::string& dir, bool& skipped) {
  const std::string path = dir + "/" + f.file;
  const std::string file = f.file;
  const bool ownBackup = file.size() > 4 && file.compare(file.size() - 4, 4, ".BAK") == 0;
  const std::string backup = ownBackup ? path : path + ".BAK";
  const std::string old = "first\r\nsecond\r\n";
  if (backup != path) std::remove(backup.c_str());
  writeFile(path, old);
  std::string problem;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok && problem.empty()) problem = what;
  };
  ScreenSession session;
  MemoryConsole& console = session.console;
  // About 30 KB: more than the room the full disks leave.
  session.then([&] {
    for (int i = 0; i < 150; ++i) {
      console.pushText(std::string(200, 'n'));
      console.pushKey(kEnter);
    }
  });
  std::string expected;
  session.then([&] {
    FileWindow* w = windowOf(path);
    expect(w != nullptr, "the file did not open");
    if (w == nullptr) return;
    expected = savedText(*w);
    if (!f.cause(dir)) {
      skipped = true;
      return;
    }
    console.pushKey(kF2);
  });
  for (uint16_t answer : f.answers) {
    session.then([&, answer] {
      if (!skipped) console.pushKey(answer);
    });
  }
  session.then([&] {
    if (skipped) return;
    FileWindow* w = windowOf(path);
    expect(screenShows(console, f.message), std::string("no \"") + f.message + "\" after the failed save");
    console.pushKey(kEnter);  // leaves the error box
    expect(w != nullptr && w->modified, "the window is no longer modified");
    expect(w != nullptr && savedText(*w) == expected, "the text in the window changed");
    const std::string onDisk = fileBytes(path), saved = fileBytes(backup);
    expect(!f.oldKept || onDisk == old || saved == old,
           "neither the file nor its backup holds the old text (" + std::to_string(onDisk.size()) + ", " +
               std::to_string(saved.size()) + " bytes)");
    f.cure(dir);
  });
  session.then([&] {
    if (skipped) return;
    console.pushKey(kF2);
  });
  // A file that was gone was deleted by another program: save anyway.
  session.then([&] {
    if (skipped) return;
    if (screenShows(console, "was deleted by a foreign process")) console.pushKey(printableKey('y'));
  });
  session.then([&] {
    if (skipped) return;
    FileWindow* w = windowOf(path);
    expect(w != nullptr && !w->modified, "the text was not saved after the cure");
    expect(fileBytes(path) == expected, "the file does not hold the text after the cure");
    const std::string saved = fileBytes(backup);
    expect(backup == path || saved.empty() || saved == old,
           "the backup does not hold the old text after the cure");
  });
  testing::internal::CaptureStdout();
  session.run({path});
  testing::internal::GetCapturedStdout();
  while (windowRing.currentWindow) {
    Window* w = windowRing.currentWindow;
    w->close();
    delete w;
  }
  return problem;
}

TEST(FailedWriteTest, AFailedSaveKeepsTheTextAndTheOldFile) {
  const std::string filler(40000, 'f');
  const std::vector<Failure> failures = {
      {"file size limit, a file with no backup of its own",
       "notes.BAK",
       [](const std::string&) {
         struct rlimit size;
         getrlimit(RLIMIT_FSIZE, &size);
         size.rlim_cur = 1000;
         return setrlimit(RLIMIT_FSIZE, &size) == 0;
       },
       [](const std::string&) {
         struct rlimit size;
         getrlimit(RLIMIT_FSIZE, &size);
         size.rlim_cur = size.rlim_max;
         setrlimit(RLIMIT_FSIZE, &size);
       },
       {},
       "Could not save -- disk full"},
      {"full disk",
       "notes.txt",
       [&](const std::string& dir) {
         // What is left is room for the backup, not for the larger text.
         writeFile(dir + "/filler", filler);
         return true;
       },
       [](const std::string& dir) { std::remove((dir + "/filler").c_str()); },
       {},
       "Could not save -- disk full"},
      {"full disk, no room for a copy of the old file",
       "notes.txt",
       [&](const std::string& dir) {
         // The backup is the old file itself, linked under its name; the
         // new text finds no room.
         writeFile(dir + "/filler", std::string(64 * 1024 - 4096, 'f'));
         return true;
       },
       [](const std::string& dir) { std::remove((dir + "/filler").c_str()); },
       {},
       "Could not save -- disk full"},
      {"read-only file system",
       "notes.txt",
       [](const std::string& dir) { return remountReadOnly(dir); },
       [](const std::string& dir) { remountWritable(dir); },
       {printableKey('y'), printableKey('y')},
       "Access privilege could not be changed"},
      {"directory removed",
       "notes.txt",
       [](const std::string& dir) { return std::system(("rm -rf '" + dir + "'").c_str()) == 0; },
       [](const std::string& dir) { mkdir(dir.c_str(), 0755); },
       {printableKey('y')},
       "Could not save -- path not found",
       false},
  };
  ScratchDirectory scratch;
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    const std::string dir = scratch.path("disk");
    mkdir(dir.c_str(), 0755);
    std::string problem;
    int status = inChild([&] {
      signal(SIGXFSZ, SIG_IGN);
      const bool small = std::string(f.name).find("disk") != std::string::npos ||
                         std::string(f.name).find("read-only") != std::string::npos;
      if (small && !mountPrivateTmpfs(dir, 64 * 1024)) return kNoPrivateMount;
      bool skipped = false;
      std::string why = tryFailure(f, dir, skipped);
      if (skipped) return kNoPrivateMount;
      if (!why.empty()) std::fprintf(stderr, "%s: %s\n", f.name, why.c_str());
      return why.empty() ? 0 : 1;
    });
    if (status == kNoPrivateMount) {
      std::printf("%s: not possible here, not tried\n", f.name);
      continue;
    }
    EXPECT_EQ(status, 0);
  }
}

}  // namespace
