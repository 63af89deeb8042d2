// What the edit journal costs and what it protects, for bench/run:
//
//   JournalBench key        a typed key (handleKey, then the commit the idle
//                           pass makes) with the journal and without it
//   JournalBench replace    a replace-all of 100,000 matches with the
//                           journal and without it, and the journal's bytes
//                           after it against the history's
//   JournalBench flush      keys typed every 5 ms for 4 s: the longest any
//                           change waited for its fdatasync, which is what a
//                           power cut can lose
//   JournalBench save-key [MEGABYTES]
//                           keys typed while another process writes a file
//                           of MEGABYTES (1024) and flushes it: the 50th and
//                           99th percentile and the longest key, with the
//                           journal and without
//
// Each prints one JSON object. The journals go to a scratch directory under
// TMPDIR (or /tmp), removed at the end.
// A plain program rather than a Google Benchmark: the figures held against
// each other are rounds of the same work, interleaved.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "editing/Editor.h"
#include "journal/Journal.h"
#include "journal/JournalSync.h"
#include "platform/KeyWords.h"
#include "platform/MemoryConsole.h"
#include "screen/Screen.h"
#include "text/Line.h"

namespace {

double seconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Bench {
  Bench() {
    setActiveConsole(&console);
    screen = new Screen;
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(directory, sizeof directory, "%s/tiva-journal-bench-XXXXXX", tmp != nullptr ? tmp : "/tmp");
    if (mkdtemp(directory) == nullptr) std::exit(1);
    Journal::setDirectory(directory);
  }
  ~Bench() {
    syncStop();
    std::system((std::string("rm -rf '") + directory + "'").c_str());
  }
  MemoryConsole console;
  Screen* screen;
  char directory[4096];
};

Bench* theBench = nullptr;

// An editor of lines, drawn on the whole desktop, its history kept and,
// when journaled, its journal begun over a file base.
void fill(Editor& editor, int lines, const char* format) {
  char text[96];
  for (int i = 0; i < lines; ++i) {
    std::snprintf(text, sizeof text, format, i);
    editor.appendString(text);
  }
  editor.setBounds(0, desktopTop(), rightColumn(), desktopBottom());
  editor.reset();
  editor.keepHistory();
}

void begin(Journal& journal, Editor& editor) {
  journal.attach(editor, editor.history, 1);
  journal::Header base;
  base.origin = journal::Origin::kFile;
  std::snprintf(base.path, sizeof base.path, "/bench/file.txt");
  journal.setBase(base);
}

// Seconds per key over keys typed keys, the line put back every 150.
double typeKeys(Editor& editor, Journal* journal, int keys) {
  double start = seconds();
  for (int typed = 0; typed < keys; ++typed) {
    editor.handleKey(printableKey('x'));
    if (journal != nullptr) journal->commit();
    if (typed % 150 == 149) {
      editor.replaceString(editor.current, "line of the text, with some words in it, restored");
      editor.goToLine(editor.current, 10);
      if (journal != nullptr) journal->commit();
    }
  }
  return (seconds() - start) / keys;
}

int key() {
  Editor plain;
  Editor journaled;
  fill(plain, 1000, "line %d of the text, with some words in it");
  fill(journaled, 1000, "line %d of the text, with some words in it");
  Journal journal;
  begin(journal, journaled);
  for (Editor* editor : {&plain, &journaled}) {
    editor->goToLine(editor->lineWithNumber(500), 10);
    editor->insertMode = 1;
    editor->redraw();
  }
  std::vector<double> without, with;
  for (int round = 0; round < 9; ++round) {
    without.push_back(typeKeys(plain, nullptr, 3000));
    with.push_back(typeKeys(journaled, &journal, 3000));
  }
  double a = median(without);
  double b = median(with);
  std::printf(
      "{\"key_seconds\": %.9f, \"key_journaled_seconds\": %.9f, \"ratio\": %.3f, \"journal_bytes\": %llu}\n",
      a, b, b / a, static_cast<unsigned long long>(journal.bytesWritten()));
  journal.discard();
  journal.detach();
  return 0;
}

// A replace-all as the edit window makes it without asking: one change.
double replaceAll(Editor& editor, Journal* journal, long& count) {
  editor.setReplaceText("cow");
  editor.setSearchText("cat");
  editor.setSearchFlags(0);
  editor.goToLine(editor.first, 0);
  double start = seconds();
  editor.beginChange();
  editor.holdDrawing();
  count = 0;
  for (int found = editor.findAgain(); found;) {
    if (editor.replaceMatch()) {
      ++count;
      editor.goToIndex(editor.matchStart + 3);
      found = editor.findNext();
      if (!found) editor.clampColumn();
    } else {
      found = editor.findNext();
    }
  }
  editor.releaseDrawing();
  editor.endChange();
  if (journal != nullptr) journal->commit();
  return seconds() - start;
}

int replace() {
  std::vector<double> without, with;
  long count = 0;
  std::size_t historyBytes = 0;
  uint64_t journalBytes = 0;
  for (int round = 0; round < 5; ++round) {
    {
      Editor plain;
      fill(plain, 100000, "line %d of the text, the cat sat on the mat");
      without.push_back(replaceAll(plain, nullptr, count));
      historyBytes = plain.undoHistory.bytesHeld();
    }
    {
      Editor journaled;
      fill(journaled, 100000, "line %d of the text, the cat sat on the mat");
      Journal journal;
      begin(journal, journaled);
      with.push_back(replaceAll(journaled, &journal, count));
      journalBytes = journal.bytesWritten();
      journal.discard();
      journal.detach();
    }
  }
  double a = median(without);
  double b = median(with);
  std::printf(
      "{\"replaced\": %ld, \"seconds\": %.6f, \"journaled_seconds\": %.6f, \"ratio\": %.3f, "
      "\"journal_bytes\": %llu, "
      "\"history_bytes\": %zu}\n",
      count, a, b, b / a, static_cast<unsigned long long>(journalBytes), historyBytes);
  return 0;
}

int flush() {
  Editor editor;
  fill(editor, 1000, "line %d of the text, with some words in it");
  Journal journal;
  begin(journal, editor);
  editor.goToLine(editor.lineWithNumber(500), 10);
  editor.insertMode = 1;
  syncWorstLag(true);
  double start = seconds();
  int keys = 0;
  while (seconds() - start < 4.0) {
    typeKeys(editor, &journal, 1);
    ++keys;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Then the keys stop: the last ones are flushed a second later.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  std::printf("{\"keys\": %d, \"worst_unflushed_seconds\": %.4f}\n", keys, syncWorstLag(false));
  journal.discard();
  journal.detach();
  return 0;
}

// Keys typed while another process writes a large file on the same file
// system (the dirty pages a big save leaves for the system to write back):
// the 50th and 99th percentile and the longest key, with the journal and
// without it. A journal's write may wait when the system throttles writers.
int saveKey(const char* megabytesText) {
  long megabytes = megabytesText != nullptr ? std::atol(megabytesText) : 1024;
  Editor plain;
  Editor journaled;
  fill(plain, 1000, "line %d of the text, with some words in it");
  fill(journaled, 1000, "line %d of the text, with some words in it");
  Journal journal;
  begin(journal, journaled);
  for (Editor* editor : {&plain, &journaled}) {
    editor->goToLine(editor->lineWithNumber(500), 10);
    editor->insertMode = 1;
    editor->redraw();
  }
  char big[4200];
  std::snprintf(big, sizeof big, "%s/big-save", theBench->directory);
  pid_t writer = fork();
  if (writer == 0) {
    int fd = open(big, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    static char block[1 << 20];
    std::memset(block, 'x', sizeof block);
    for (long i = 0; i < megabytes; ++i) {
      if (write(fd, block, sizeof block) != static_cast<ssize_t>(sizeof block)) break;
    }
    fsync(fd);
    close(fd);
    _exit(0);
  }
  std::vector<double> without, with;
  for (;;) {
    int status = 0;
    if (waitpid(writer, &status, WNOHANG) == writer) break;
    without.push_back(typeKeys(plain, nullptr, 1));
    with.push_back(typeKeys(journaled, &journal, 1));
  }
  unlink(big);
  auto percentile = [](std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0
                          : values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
  };
  std::printf(
      "{\"megabytes\": %ld, \"keys\": %zu, \"p50\": %.9f, \"p99\": %.9f, \"max\": %.6f, \"journaled_p50\": "
      "%.9f, "
      "\"journaled_p99\": %.9f, \"journaled_max\": %.6f}\n",
      megabytes, with.size(), percentile(without, 0.5), percentile(without, 0.99), percentile(without, 1.0),
      percentile(with, 0.5), percentile(with, 0.99), percentile(with, 1.0));
  journal.discard();
  journal.detach();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: JournalBench key | replace | flush | save-key [MEGABYTES]\n");
    return 2;
  }
  Bench bench;
  theBench = &bench;
  if (std::strcmp(argv[1], "key") == 0) return key();
  if (std::strcmp(argv[1], "replace") == 0) return replace();
  if (std::strcmp(argv[1], "flush") == 0) return flush();
  if (std::strcmp(argv[1], "save-key") == 0) return saveKey(argc > 2 ? argv[2] : nullptr);
  std::fprintf(stderr, "usage: JournalBench key | replace | flush | save-key [MEGABYTES]\n");
  return 2;
}
