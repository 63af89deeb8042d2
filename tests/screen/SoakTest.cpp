#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "EditorInvariants.h"
#include "LineTexts.h"
#include "ScratchDirectory.h"
#include "ScreenSession.h"
#include "core/EventQueue.h"
#include "editwin/FileWindow.h"
#include "text/Line.h"
#include "text/LinePool.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TIVA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TIVA_ASAN 1
#endif
#ifdef TIVA_ASAN
// The sanitizer runtime's allocator statistics (not every compiler ships
// the header that declares them).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

// A long run: 100,000 random editing keys over ten file windows, moving
// between them and saving every thousand keys. The buffer invariants hold
// throughout, the memory in use beyond the texts themselves does not grow,
// and at the end every file holds exactly the text its window showed when
// it was last saved. Under the sanitizers the same run also proves there is
// no memory error, and LeakSanitizer checks for leaks when the program ends.

namespace {

constexpr int kWindows = 10;
constexpr long kKeys = 100000;
constexpr long kSaveEvery = 1000;
constexpr unsigned kSeed = 20261222;

// Bytes the allocator has handed out and not taken back.
long allocatedBytes() {
#ifdef TIVA_ASAN
  return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<long>(mallinfo2().uordblks);
#endif
}

// Of allocatedBytes, the part the texts take: every line of every window
// and of the clipboard that has an allocation of its own (loaded lines
// live in the line pool, which the count does not see), and the lines kept
// for Ctrl-U.
long textBytes() {
  long bytes = 0;
  auto add = [&](Editor& e) {
    for (Line* line = e.first; line != nullptr; line = line->next) {
      if (linePoolOwns(line)) continue;
#ifdef TIVA_ASAN
      bytes += static_cast<long>(__sanitizer_get_allocated_size(line));
#else
      bytes += static_cast<long>(malloc_usable_size(line) + sizeof(size_t));  // and its chunk header
#endif
    }
    // The line Ctrl-K removed last is text too, as long as the line was.
    if (e.deletedLength > 0) {
#ifdef TIVA_ASAN
      bytes += static_cast<long>(__sanitizer_get_allocated_size(e.deletedLine));
#else
      bytes += static_cast<long>(malloc_usable_size(e.deletedLine) + sizeof(size_t));
#endif
    }
  };
  bool clipboardListed = false;
  for (EditWindow* w = windowRing.editWindowList; w != nullptr; w = w->nextEditWindow) {
    add(*w);
    if (w == clipboard()) clipboardListed = true;
  }
  if (!clipboardListed && clipboard() != nullptr) add(*clipboard());
  return bytes;
}

// The test console keeps its own copy of the last text sent to the
// terminal's clipboard, as big as the block: the test's memory, not the
// program's.
long consoleBytes(const MemoryConsole& console) {
  const std::string& text = console.clipboardText;
  return text.capacity() > 15 ? static_cast<long>(text.capacity() + 1) : 0;
}

uint16_t randomKey(std::mt19937& random) {
  static const uint16_t kEditing[] = {kEnter, kBackspace, kDel,   kTab,      kHome,     kEnd,      kUp,
                                      kDown,  kLeft,      kRight, kPgUp,     kPgDn,     kCtrlHome, kCtrlEnd,
                                      kCtrlK, kCtrlU,     kIns,   kCtrlLeft, kCtrlRight};
  const unsigned pick = random() % 100;
  if (pick < 60) return printableKey(static_cast<uint8_t>(0x20 + random() % 95));
  if (pick < 90) return kEditing[random() % (sizeof kEditing / sizeof kEditing[0])];
  if (pick < 98) return kCtrlB;  // the block letter follows as the next key
  return kF6;                    // the next window
}

TEST(SoakTest, HundredThousandKeysOverTenWindows) {
  ScratchDirectory scratch;
  std::vector<std::string> paths;
  for (int i = 0; i < kWindows; ++i) {
    paths.push_back(scratch.path("file" + std::to_string(i) + ".txt"));
    std::string text;
    for (int line = 0; line < 20 * (i + 1); ++line)
      text += "line " + std::to_string(line) + " of file " + std::to_string(i) + "\r\n";
    std::ofstream(paths.back(), std::ios::binary) << text;
  }
  std::mt19937 random(kSeed);
  ScreenSession session;
  MemoryConsole& console = session.console;
  long keys = 0;
  bool afterCtrlB = false;
  long firstOverhead = -1, maxOverhead = 0, mostLines = 0;
  std::string fault;
  // The text each file should hold: its window's text at its last save,
  // kept as a digest, so that the test's own memory does not grow with it.
  std::vector<size_t> savedDigest(kWindows);
  auto digest = [](const std::string& text) { return std::hash<std::string>{}(text); };
  std::vector<long> saves(kWindows, 0);
  auto indexOf = [&](const char* name) {
    for (int i = 0; i < kWindows; ++i) {
      if (paths[i] == name) return i;
    }
    return -1;
  };

  std::function<void()> step = [&] {
    EditWindow* current = dynamic_cast<EditWindow*>(windowRing.currentWindow);
    if (fault.empty() && current != nullptr && keys % 10 == 0) {
      std::string f = editorInvariantFault(*current);
      if (!f.empty())
        fault = std::string(current->fileName) + ": " + f + " after key " + std::to_string(keys);
    }
    if (fault.empty() && keys % 1000 == 0) {
      std::string f = allEditorsFault();
      if (!f.empty()) fault = f + " after key " + std::to_string(keys);
      // The histories grow with the changes by design, and give all of it
      // back when cleared; what must not grow is the rest.
      for (EditWindow* w = windowRing.editWindowList; w != nullptr; w = w->nextEditWindow)
        w->undoHistory.clear();
      if (clipboard() != nullptr) clipboard()->undoHistory.clear();
      const long overhead = allocatedBytes() - textBytes() - consoleBytes(console);
      if (firstOverhead < 0) firstOverhead = overhead;
      long lines = 0;
      for (EditWindow* w = windowRing.editWindowList; w != nullptr; w = w->nextEditWindow)
        lines += w->lineCount();
      mostLines = std::max(mostLines, lines);
      maxOverhead = std::max(maxOverhead, overhead);
      if (std::getenv("TIVA_SOAK_TRACE")) {
        std::fprintf(stderr, "%ld keys: %ld lines, text %ld, overhead %ld\n", keys, lines, textBytes(),
                     overhead);
      }
    }
    // A question (a foreign change, a missing backup) is answered Yes.
    for (int row = desktopTop(); row <= desktopBottom(); ++row) {
      if (console.rowText(row).find("[Yes]") != std::string::npos) {
        console.pushKey(printableKey('y'));
        break;
      }
    }
    if (keys >= kKeys) return;
    if (afterCtrlB) {
      static const char kBlockLetters[] = "beckgtvdiuh";
      console.pushKey(
          printableKey(static_cast<uint8_t>(kBlockLetters[random() % (sizeof kBlockLetters - 1)])));
      afterCtrlB = false;
    } else if (keys % kSaveEvery == kSaveEvery - 1 && current != nullptr) {
      const int i = indexOf(current->fileName);
      if (i >= 0) {
        savedDigest[i] = digest(savedText(*current));
        ++saves[i];
      }
      console.pushKey(kF2);
    } else {
      const uint16_t key = randomKey(random);
      afterCtrlB = key == kCtrlB;
      console.pushKey(key);
    }
    ++keys;
    session.then(step);
  };
  session.then(step);
  // Every window saved once more, so that each file's last text is known.
  for (int k = 0; k < kWindows; ++k) {
    session.then([&] {
      if (auto* w = dynamic_cast<FileWindow*>(windowRing.currentWindow)) {
        const int i = indexOf(w->fileName);
        if (i >= 0) {
          savedDigest[i] = digest(savedText(*w));
          ++saves[i];
        }
      }
      console.pushKey(kF2);
    });
    session.then([&] { console.pushKey(kF6); });
  }
  session.then([&] {
    for (EditWindow* w = windowRing.editWindowList; w != nullptr; w = w->nextEditWindow)
      w->undoHistory.clear();
    if (clipboard() != nullptr) clipboard()->undoHistory.clear();
    const long overhead = allocatedBytes() - textBytes() - consoleBytes(console);
    maxOverhead = std::max(maxOverhead, overhead);
  });
  testing::internal::CaptureStdout();
  session.run(paths);
  testing::internal::GetCapturedStdout();

  EXPECT_EQ(keys, kKeys);
  EXPECT_TRUE(fault.empty()) << fault;
  for (int i = 0; i < kWindows; ++i) {
    EXPECT_GT(saves[i], 0) << paths[i] << " was never saved";
    EXPECT_EQ(digest(fileBytes(paths[i])), savedDigest[i])
        << paths[i] << " does not hold its last saved text";
  }
  // Some memory comes and goes with what is on the screen (save areas,
  // the clipboard's temporary buffers); none may pile up with the keys.
  std::printf("memory beyond the texts: %ld bytes at first, at most %ld\n", firstOverhead, maxOverhead);
  // The line index grows with the lines (a group of a few lines takes 32
  // bytes, its tables double as they grow).
  EXPECT_LT(maxOverhead - firstOverhead, 64 * 1024 + 32 * mostLines) << "memory beyond the texts grew";
  while (windowRing.currentWindow) {
    Window* w = windowRing.currentWindow;
    w->close();
    delete w;
  }
}

}  // namespace
