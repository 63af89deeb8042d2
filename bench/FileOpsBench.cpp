// One timed operation of an editor on a real file, for bench/run:
//
//   FileOpsBench find PATH TEXT [ROUNDS]
//                                       find TEXT from the top (the view's find),
//                                       case sensitive, ROUNDS times (9 by default)
//   FileOpsBench find-blind PATH TEXT [ROUNDS]
//                                       the same without regard to case
//   FileOpsBench regex PATH PATTERN [ROUNDS]
//                                       the same with PATTERN a regular
//                                       expression, case sensitive
//   FileOpsBench replace PATH WORD WITH replace every WORD without asking
//   FileOpsBench replace-undo PATH WORD WITH
//                                       the same with the text's history kept,
//                                       then the undo of it (undo_seconds), and
//                                       the bytes the history holds after the
//                                       replace-all against the replaced lines'
//   FileOpsBench save PATH              back up PATH to PATH.BAK, then save
//
// The file is loaded first, outside the timing, into an editor on the
// in-memory console with a view of the whole desktop; the output is one JSON object
// with the seconds the operation took and what it found or changed. A find
// gives the median of its rounds and every round's time, and the number of
// lines that hold a match, counted after the timing by finding on to the
// end, for bench/run to hold against grep -c.
// A plain program rather than a Google Benchmark: each operation wants a
// fresh process with a freshly loaded text.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editing/Editor.h"
#include "files/FileServices.h"
#include "files/Paths.h"
#include "platform/MemoryConsole.h"
#include "screen/Screen.h"
#include "text/Line.h"

namespace {

double seconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

int usage() {
  std::fprintf(stderr,
               "usage: FileOpsBench find|find-blind PATH TEXT [ROUNDS] | regex PATH PATTERN [ROUNDS] | "
               "replace PATH WORD WITH | replace-undo PATH "
               "WORD WITH | save PATH\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const char* what = argv[1];
  const char* path = argv[2];
  MemoryConsole console;
  setActiveConsole(&console);
  static Screen screen;
  Editor editor;
  uint16_t mode = 0;
  FileTime stamp;
  if (editor.load(path, mode, stamp) != ReadResult::kOk) {
    std::printf("{\"error\": \"cannot load %s\"}\n", path);
    return 1;
  }
  editor.setBounds(0, desktopTop(), rightColumn(), desktopBottom());
  editor.reset();
  editor.redraw();

  long count = 0;
  double undoSeconds = -1;
  double replaceSeconds = 0;
  std::size_t historyBytes = 0;
  std::size_t replacedBytes = 0;
  double start = seconds();
  bool regex = std::strcmp(what, "regex") == 0;
  bool blind = std::strcmp(what, "find-blind") == 0;
  std::vector<double> rounds;
  long firstLine = 0;
  if ((regex || blind || std::strcmp(what, "find") == 0) && (argc == 4 || argc == 5)) {
    // A find changes nothing, so its rounds run on the one text loaded; the
    // expression is compiled anew by each, as a find from the dialog does.
    int count_ = argc == 5 ? std::atoi(argv[4]) : 9;
    uint16_t flags = static_cast<uint16_t>((regex ? kSearchRegex : 0) | (blind ? 0 : kSearchCaseSensitive));
    editor.setSearchFlags(flags);
    editor.setSearchText(argv[3]);
    for (int i = 0; i < std::max(1, count_); ++i) {
      start = seconds();
      count = editor.find(0, 0, !blind, 0, argv[3]);
      editor.redraw();
      rounds.push_back(seconds() - start);
    }
    // The lines holding a match, outside the timing: found from the top on
    // to the end, each line once.
    count = 0;
    if (editor.find(0, 0, !blind, 0, argv[3])) {
      firstLine = editor.lineNumber + 1;
      count = 1;
      Line* found = editor.current;
      int from = 0;
      int to = 0;
      while (found->next && editor.findInLines(found->next, 0, argv[3], 0, !blind, 0, found, from, to))
        ++count;
    }
  } else if ((std::strcmp(what, "replace") == 0 || std::strcmp(what, "replace-undo") == 0) && argc == 5) {
    // The edit window's replace-all without asking, one change of the
    // history when it is kept. The bytes of the lines that hold a match are
    // counted first, outside the timing.
    bool undo = std::strcmp(what, "replace-undo") == 0;
    if (undo) editor.keepHistory();
    editor.setReplaceText(argv[4]);
    editor.setSearchText(argv[3]);
    editor.setSearchFlags(0);
    if (undo) {
      int from = 0;
      int to = 0;
      Line* found = nullptr;
      for (Line* line = editor.first; line && editor.findInLines(line, 0, argv[3], 0, 0, 0, found, from, to);
           line = found->next)
        replacedBytes += lineLength(found) + 1;
    }
    start = seconds();
    editor.beginChange();
    editor.holdDrawing();
    if (editor.findAgain()) count = editor.replaceAll();
    editor.releaseDrawing();
    editor.endChange();
    if (undo) {
      historyBytes = editor.undoHistory.bytesHeld();
      double done = seconds();
      replaceSeconds = done - start;
      if (!editor.undoChange()) count = -1;
      editor.redraw();
      undoSeconds = seconds() - done;
    }
  } else if (std::strcmp(what, "save") == 0 && argc == 3) {
    char backup[kPathSize];
    std::snprintf(backup, sizeof backup, "%s", path);
    bool named =
        replaceExtension(backup, "BAK") == ExtensionChange::kReplaced || appendExtension(backup, "BAK");
    count = named && copyFile(path, backup) && editor.save(path, mode, stamp).result == SaveResult::kSaved;
  } else {
    return usage();
  }
  if (undoSeconds >= 0) {
    std::printf(
        "{\"seconds\": %.6f, \"undo_seconds\": %.6f, \"history_bytes\": %zu, \"replaced_bytes\": %zu, "
        "\"count\": %ld, \"lines\": %ld}\n",
        replaceSeconds, undoSeconds, historyBytes, replacedBytes, count,
        static_cast<long>(editor.lineCount()));
    return 0;
  }
  if (!rounds.empty()) {
    std::vector<double> sorted = rounds;
    std::sort(sorted.begin(), sorted.end());
    std::size_t n = sorted.size();
    double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    std::printf("{\"seconds\": %.6f, \"times\": [", median);
    for (std::size_t i = 0; i < n; ++i) std::printf("%s%.6f", i ? ", " : "", rounds[i]);
    std::printf("], \"count\": %ld, \"line\": %ld, \"lines\": %ld}\n", count, firstLine,
                static_cast<long>(editor.lineCount()));
    return 0;
  }
  double elapsed = seconds() - start;
  std::printf("{\"seconds\": %.6f, \"count\": %ld, \"lines\": %ld}\n", elapsed, count,
              static_cast<long>(editor.lineCount()));
  return 0;
}
