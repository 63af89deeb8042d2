// The whole program on the in-memory console, played with random keys and
// mouse clicks, with real files in a scratch directory: after every key the
// line list, the line numbering, the cursor, top and the block marks of every
// edit window must hold, also when memory runs out at a point the input
// chooses. Nothing outside the scratch directory can be opened
// for writing or read as a file, or have its permissions changed, whatever
// names the keys type or the file dialog reaches. When the keys are used
// up, every edit window whose history holds all its changes is undone to
// the text it started from and redone to the text it had, byte for byte.

#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EditorInvariants.h"
#include "LineTexts.h"
#include "app/ProgramMain.h"
#include "core/Event.h"
#include "core/EventHandler.h"
#include "core/EventQueue.h"
#include "editing/Editor.h"
#include "editwin/EditWindow.h"
#include "platform/KeyWords.h"
#include "platform/MemoryConsole.h"
#include "view/TextView.h"
#include "windows/StatusLine.h"
#include "windows/Window.h"

namespace {

char scratchDir[PATH_MAX];

// Whether path lies in the scratch directory: the real path of the
// directory it names must be the scratch directory or below it.
bool insideScratch(const char* path) {
  if (scratchDir[0] == 0 || path == nullptr) return false;
  std::string dir = path;
  const size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  char real[PATH_MAX];
  if (realpath(dir.c_str(), real) == nullptr) return false;
  const size_t n = std::strlen(scratchDir);
  return std::strncmp(real, scratchDir, n) == 0 && (real[n] == 0 || real[n] == '/');
}

}  // namespace

// The program's own calls of open and chmod come here (the fuzzer is linked
// with --wrap for them).
extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __real_chmod(const char* path, mode_t mode);

extern "C" int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (!insideScratch(path)) {
    errno = EACCES;
    return -1;
  }
  return __real_open(path, flags, mode);
}

// The program's own malloc, calloc and realloc (lines, the line index, the
// matcher's table ...) come here too: while a run is armed, the allocation
// the input chose fails, or every one from it on.
namespace {
long allocationsLeft = -1;  // negative: nothing fails
bool failForGood = false;

bool allocationFails() {
  if (allocationsLeft < 0) return false;
  if (allocationsLeft > 0) {
    --allocationsLeft;
    return false;
  }
  if (!failForGood) allocationsLeft = -1;
  return true;
}
}  // namespace

extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void* __real_realloc(void* p, size_t size);
extern "C" void* __wrap_malloc(size_t size) { return allocationFails() ? nullptr : __real_malloc(size); }
extern "C" void* __wrap_calloc(size_t count, size_t size) {
  return allocationFails() ? nullptr : __real_calloc(count, size);
}
extern "C" void* __wrap_realloc(void* p, size_t size) {
  return allocationFails() ? nullptr : __real_realloc(p, size);
}

extern "C" int __wrap_chmod(const char* path, mode_t mode) {
  if (!insideScratch(path)) {
    errno = EACCES;
    return -1;
  }
  return __real_chmod(path, mode);
}

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

void writeFile(const char* name, const std::string& text) {
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) fail("cannot make the scratch files");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A fresh scratch directory content for every input.
void resetScratch() {
  if (scratchDir[0] == 0) {
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(scratchDir, sizeof scratchDir, "%s/tiva-app-XXXXXX", tmp && tmp[0] ? tmp : "/tmp");
    if (mkdtemp(scratchDir) == nullptr || chdir(scratchDir) != 0) fail("no scratch directory");
    char real[PATH_MAX];
    if (realpath(scratchDir, real) != nullptr) std::strcpy(scratchDir, real);
    std::atexit([] {
      const std::string command = "rm -rf '" + std::string(scratchDir) + "'";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "scratch directory left behind\n");
    });
  }
  if (chdir(scratchDir) != 0) fail("scratch directory gone");
  if (std::system("rm -rf ./* ./.[!.]* 2>/dev/null; mkdir sub") != 0) {
    // Nothing to remove is no failure.
  }
  std::string many;
  for (int i = 0; i < 60; ++i) many += "line " + std::to_string(i) + " of the longer file\tx\r\n";
  writeFile("a.txt", "alpha\nbeta\tgamma\n\ndelta epsilon\n");
  writeFile("b.txt", many);
  writeFile("sub/c.txt", std::string(300, 'c') + "\n");
}

// Keys that do something in an editor, a menu or a dialog, weighted towards
// typing; an occasional word is anything at all.
uint16_t pickKey(FuzzedDataProvider& in) {
  static const uint16_t kKeys[] = {
      kEnter,
      kEsc,
      kTab,
      kShiftTab,
      kBackspace,
      kDel,
      kIns,
      kHome,
      kEnd,
      kUp,
      kDown,
      kLeft,
      kRight,
      kPgUp,
      kPgDn,
      kCtrlHome,
      kCtrlEnd,
      kCtrlPgUp,
      kCtrlPgDn,
      kCtrlLeft,
      kCtrlRight,
      kCtrlB,
      kCtrlT,
      kCtrlK,
      kCtrlU,
      kCtrlY,
      kCtrlL,
      kCtrlN,
      kCtrlQ,
      kCtrlE,
      kCtrlX,
      kCtrlC,
      kCtrlV,
      kCtrlD,
      kCtrlS,
      kCtrlF,
      kCtrlR,
      kCtrlG,
      kCtrlH,
      kF1,
      kF2,
      kF3,
      kF4,
      kF5,
      kF6,
      kF7,
      kF8,
      kF9,
      kF10,
      kAltF1 + 0x200,
      kAltF3,
      kAltF5,
      kAltF6,
      kAltX,
      kAltF,
      kAltE,
      kAltW,
      kShiftF1 + 0x200,
      kCtrlF1 + 0x400,
      kCtrlEnter,
      kCtrlBackspace,
  };
  switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
    case 1:
    case 2:
    case 3:
      return printableKey(static_cast<uint8_t>(in.ConsumeIntegralInRange(0x20, 0x7E)));
    case 4: {
      static const char kLetters[] = "bkehvcdtguiyYnNrfaT";
      return printableKey(
          static_cast<uint8_t>(kLetters[in.ConsumeIntegralInRange<size_t>(0, sizeof kLetters - 2)]));
    }
    case 5:
      return altKeyOf(static_cast<uint8_t>("123456789fewxo"[in.ConsumeIntegralInRange(0, 13)]));
    case 6:
      return static_cast<uint16_t>(in.ConsumeIntegralInRange(0x80, 0xFF));  // a PC character
    case 7:
      return in.ConsumeIntegral<uint16_t>();
    default:
      return kKeys[in.ConsumeIntegralInRange<size_t>(0, sizeof kKeys / sizeof kKeys[0] - 1)];
  }
}

// The text an edit window's history starts from: taken when the window is
// first seen with an empty history, again after each clear of it (a
// history cleared for want of memory starts from the text as it was then).
struct Start {
  Editor* editor;
  uint64_t clears;
  bool known;  // false: seen only with changes in the history
  std::string text;
};

void followStarts(std::vector<Start>& starts) {
  auto follow = [&starts](Editor* e) {
    for (Start& s : starts) {
      if (s.editor != e) continue;
      if (s.clears != e->undoHistory.clears()) {
        s.clears = e->undoHistory.clears();
        s.known = !e->undoHistory.canUndo() && !e->undoHistory.canRedo();
        if (s.known) s.text = savedText(*e);
      }
      return;
    }
    bool empty = !e->undoHistory.canUndo() && !e->undoHistory.canRedo();
    starts.push_back({e, e->undoHistory.clears(), empty, empty ? savedText(*e) : std::string()});
  };
  for (EditWindow* w = windowRing.editWindowList; w != nullptr; w = w->nextEditWindow) follow(w);
  if (clipboard() != nullptr) follow(clipboard());
}

// Every change undone gives the start back; every one redone, the text.
void undoAndRedoAll(const std::vector<Start>& starts) {
  auto check = [&starts](Editor* e) {
    for (const Start& s : starts) {
      if (s.editor != e || !s.known || s.clears != e->undoHistory.clears()) continue;
      const std::string edited = savedText(*e);
      long undone = 0;
      while (e->undoChange()) {
        if (++undone > 1000000) fail("undo does not end");
      }
      if (savedText(*e) != s.text) fail("undoing every change does not give the text back");
      // As many redone as were undone: the keys may have undone some
      // already, which are redone after these.
      for (long n = 0; n < undone; ++n) {
        if (!e->redoChange()) fail("a change undone cannot be redone");
      }
      if (savedText(*e) != edited) fail("redoing every change does not give the edited text");
      while (e->redoChange()) {
        if (++undone > 2000000) fail("redo does not end");
      }
      const std::string fault = allEditorsFault();
      if (!fault.empty()) fail(fault + " (after undo and redo)");
      return;
    }
  };
  for (EditWindow* w = windowRing.editWindowList; w != nullptr; w = w->nextEditWindow) check(w);
  if (clipboard() != nullptr) check(clipboard());
}

struct Run {
  FuzzedDataProvider* in = nullptr;
  MemoryConsole* console = nullptr;
  long keys = 0;
  long idlesAfterEnd = 0;
  // TIVA_FUZZ_TRACE set: every key and click on standard error, for
  // replaying a failing input by hand.
  bool trace = std::getenv("TIVA_FUZZ_TRACE") != nullptr;

  std::vector<Start> starts;

  void idle() {
    const std::string fault = allEditorsFault();
    if (!fault.empty()) fail(fault + " (after key " + std::to_string(keys) + ")");
    followStarts(starts);
    if (in->remaining_bytes() > 0) {
      ++keys;
      const int pick = in->ConsumeIntegralInRange(0, 63);
      if (pick < 4) {
        const uint16_t buttons = in->ConsumeBool() ? 1 : 2;
        const int column = in->ConsumeIntegralInRange(0, rightColumn()),
                  row = in->ConsumeIntegralInRange(0, bottomRow());
        console->pushMouse(buttons, column, row);
        console->pushMouse(0, column, row);
        if (trace) std::fprintf(stderr, "click %d at %d,%d\n", buttons, column, row);
      } else if (pick == 4) {
        // A left drag, held for a while at its end (beyond the text, it
        // scrolls), released there.
        const int fromColumn = in->ConsumeIntegralInRange(0, rightColumn()),
                  fromRow = in->ConsumeIntegralInRange(0, bottomRow());
        const int toColumn = in->ConsumeIntegralInRange(0, rightColumn()),
                  toRow = in->ConsumeIntegralInRange(0, bottomRow());
        console->pushMouse(1, fromColumn, fromRow);
        for (int i = 0; i < 4; ++i) console->pushMouse(1, toColumn, toRow);
        console->pushMouse(0, toColumn, toRow);
        console->millisecondClock += 200;
        if (trace) std::fprintf(stderr, "drag %d,%d to %d,%d\n", fromColumn, fromRow, toColumn, toRow);
      } else if (pick == 5) {
        const int notches = in->ConsumeBool() ? 1 : -1;
        const int column = in->ConsumeIntegralInRange(0, rightColumn()),
                  row = in->ConsumeIntegralInRange(0, bottomRow());
        console->pushWheel(notches, column, row);
        if (trace) std::fprintf(stderr, "wheel %d at %d,%d\n", notches, column, row);
      } else if (pick == 6) {
        // The terminal changes size, smaller than the smallest layout too.
        const int columns = in->ConsumeIntegralInRange(40, 220), rows = in->ConsumeIntegralInRange(10, 70);
        console->resizeTerminal(columns, rows);
        if (trace) std::fprintf(stderr, "resize %d x %d\n", columns, rows);
      } else {
        const uint16_t key = pickKey(*in);
        // Now and then with Shift, as a terminal sends a shifted movement key.
        const uint32_t flags = in->ConsumeIntegralInRange(0, 7) == 0 ? kKeyShift : 0;
        console->pushKey(key, flags);
        if (trace) std::fprintf(stderr, "key %04X%s\n", key, flags ? " with Shift" : "");
      }
      return;
    }
    // Used up: every history taken back and made again, with memory to do
    // it; then Exit, saying No to every question and leaving every dialog;
    // a program still running after that is stopped with evQuit.
    if (idlesAfterEnd == 0) {
      allocationsLeft = -1;
      undoAndRedoAll(starts);
    }
    ++idlesAfterEnd;
    if (idlesAfterEnd > 3000) fail("the program does not end");
    if (idlesAfterEnd > 300) {
      postOrDrop(evQuit, 0, uintptr_t{0});
      return;
    }
    static const uint16_t kEnding[] = {kAltX, kEsc, printableKey('n'), kEsc};
    console->pushKey(kEnding[idlesAfterEnd % 4]);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The banner of every run would drown libFuzzer's own report.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) fail("no /dev/null");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  resetScratch();
  FuzzedDataProvider in(data, size);
  std::vector<std::string> words = {"tiva"};
  const int arguments = in.ConsumeIntegralInRange(0, 3);
  static const char* const kArguments[] = {"a.txt", "b.txt", "new.txt", "*.txt", "sub/c.txt", "a.txt"};
  for (int k = 0; k < arguments; ++k) words.push_back(kArguments[in.ConsumeIntegralInRange(0, 5)]);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  MemoryConsole console;
  Run run;
  run.in = &in;
  run.console = &console;
  console.whenIdle = [&run] { run.idle(); };
  dispatch.reset();
  statusLine.reset();
  windowRing.reset();
  viewState.reset();
  // One input in four runs short of memory: one allocation fails, or all
  // from one on.
  const uint8_t memory = in.ConsumeIntegral<uint8_t>();
  const long failAt = in.ConsumeIntegralInRange<long>(0, 4000);
  if (memory % 4 == 0) {
    allocationsLeft = failAt;
    failForGood = (memory & 4) != 0;
  }
  if (run.trace) {
    for (const std::string& w : words) std::fprintf(stderr, "argument %s\n", w.c_str());
    if (allocationsLeft >= 0)
      std::fprintf(stderr, "allocation %ld fails%s\n", failAt, failForGood ? ", and all after it" : "");
  }
  runProgram(console, static_cast<int>(words.size()), argv.data(), nullptr);
  allocationsLeft = -1;
  // evQuit ends the loop with the windows still open.
  while (windowRing.currentWindow != nullptr) {
    Window* w = windowRing.currentWindow;
    w->close();
    delete w;
  }
  if (windowRing.editWindowList != nullptr) fail("an edit window outside the window ring");
  return 0;
}
