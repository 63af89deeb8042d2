// One timed operation of an editor on a real file, for bench/run:
//
//   FileOpsBench find PATH TEXT         find TEXT from the top (the view's find)
//   FileOpsBench regex PATH PATTERN     the same with PATTERN a regular expression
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
// with the seconds the operation took and what it found or changed.
// A plain program rather than a Google Benchmark: each operation wants a
// fresh process with a freshly loaded text.

#include <chrono>
#include <cstdio>
#include <cstring>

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
  std::fprintf(
      stderr,
      "usage: FileOpsBench find PATH TEXT | regex PATH PATTERN | replace PATH WORD WITH | replace-undo PATH "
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
  if ((regex || std::strcmp(what, "find") == 0) && argc == 4) {
    // The fastest of five: a find changes nothing, and the others' noise is
    // not the search's cost. The expression is compiled by the first.
    editor.setSearchFlags(regex ? kSearchRegex : 0);
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      start = seconds();
      count = editor.find(0, 0, 0, 0, argv[3]);
      editor.redraw();
      if (seconds() - start < best) best = seconds() - start;
    }
    start = seconds() - best;
  } else if ((std::strcmp(what, "replace") == 0 || std::strcmp(what, "replace-undo") == 0) && argc == 5) {
    // The edit window's loop when it replaces without asking, one change of
    // the history when it is kept.
    bool undo = std::strcmp(what, "replace-undo") == 0;
    if (undo) editor.keepHistory();
    editor.setReplaceText(argv[4]);
    editor.setSearchText(argv[3]);
    editor.setSearchFlags(0);
    int length = static_cast<int>(std::strlen(argv[4]));
    editor.beginChange();
    editor.holdDrawing();
    int32_t counted = -1;
    for (int found = editor.findAgain(); found;) {
      if (undo && editor.lineNumber != counted) {
        counted = editor.lineNumber;
        replacedBytes += lineLength(editor.current) + 1;
      }
      if (editor.replaceMatch()) {
        ++count;
        editor.goToIndex(editor.matchStart + length);
        found = editor.findNext();
        if (!found) editor.clampColumn();
      } else {
        found = editor.findNext();
      }
    }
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
  double elapsed = seconds() - start;
  std::printf("{\"seconds\": %.6f, \"count\": %ld, \"lines\": %ld}\n", elapsed, count,
              static_cast<long>(editor.lineCount()));
  return 0;
}
