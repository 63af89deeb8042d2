// Journal files through the replay. Half the inputs are taken as a journal
// file as they are: no crash, whatever the bytes. The other half drive a
// text through commands of every kind (lines inserted, replaced, deleted,
// ends set, undo, redo, a character set), journaled as the editor journals
// them; the journal is then cut or has bytes flipped where the rest of the
// input says, and replayed. The replayed text must always be the text after
// as many whole steps as the replay says it applied.

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "journal/Journal.h"
#include "journal/JournalReplay.h"
#include "text/LineBuffer.h"
#include "text/UndoHistory.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::string shape(const LineBuffer& text) {
  std::string all;
  for (const Line* line = text.first; line != nullptr; line = line->next) {
    all.append(line->text, lineLength(line));
    all += static_cast<char>('0' + static_cast<int>(lineEndOf(line)));
    all += '\n';
  }
  return all + static_cast<char>('0' + static_cast<int>(text.charSet)) +
         static_cast<char>('0' + static_cast<int>(text.textLineEnd));
}

// The replay of bytes as a journal file; the replayed text's shape, and how
// many steps it applied.
std::string replay(const std::string& bytes, uint64_t& steps) {
  int fd = memfd_create("journal", MFD_CLOEXEC);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      lseek(fd, 0, SEEK_SET) != 0)
    fail("cannot make the journal file");
  LineBuffer text;
  UndoHistory history;
  steps = 0;
  {
    JournalReplay replayed(fd);
    journal::Header header;
    if (replayed.readHeader(header) && replayed.readBase(text)) {
      text.charSet = header.charSet;
      text.textLineEnd = header.lineEnd;
      text.history = &history;
      steps = replayed.replaySteps(text, &history);
      text.history = nullptr;
    }
  }
  close(fd);
  return shape(text);
}

std::string directory() {
  static std::string made;
  if (made.empty()) {
    char name[] = "journal-fuzz-XXXXXX";
    if (mkdtemp(name) == nullptr) fail("no scratch directory");
    made = name;
  }
  return made;
}

std::string fileBytes(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) fail("cannot read the journal");
  char block[4096];
  for (std::size_t count; (count = std::fread(block, 1, sizeof block, f)) > 0;) bytes.append(block, count);
  std::fclose(f);
  return bytes;
}

void journaled(FuzzedDataProvider& input) {
  Journal::setDirectory(directory().c_str());
  LineBuffer text;
  UndoHistory history;
  Journal journal;
  journal.attach(text, &history, 1);
  int lines = input.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < lines; ++i) text.appendString(("base " + std::to_string(i)).c_str());
  text.history = &history;
  journal::Header base;
  base.origin = journal::Origin::kStandardInput;
  base.baseIncluded = true;
  journal.setBase(base);
  std::vector<std::string> shapes{shape(text)};
  UndoView view;
  int commands = input.ConsumeIntegralInRange(0, 24);
  // A command sets ends directly only on a line it changed or the line
  // before it, as the editor's commands do.
  Line* touched = nullptr;
  for (int c = 0; c < commands; ++c) {
    UndoHistory::beginCommand();
    auto kind = input.ConsumeBool() ? UndoHistory::kTyping : UndoHistory::kOther;
    history.beginChange(kind, view);
    int operations = input.ConsumeIntegralInRange(1, 3);
    for (int o = 0; o < operations; ++o) {
      int count = text.lineCount();
      int number = count > 0 ? input.ConsumeIntegralInRange(0, count - 1) : 0;
      Line* line = text.lineWithNumber(number);
      std::string bytes = input.ConsumeRandomLengthString(12);
      int op = input.ConsumeIntegralInRange(0, 7);
      switch (op) {
        case 0:
        case 1: {
          Line* prev = line != nullptr ? static_cast<Line*>(line->prev) : text.last;
          touched = text.insertLine(prev, line, bytes.c_str(), static_cast<uint32_t>(bytes.size() + 1));
          if (touched == nullptr) fail("no line");
          break;
        }
        case 2:
          if (line != nullptr) {
            // A span of the line, or the whole line.
            uint32_t length = lineLength(line);
            uint32_t offset = input.ConsumeIntegralInRange<uint32_t>(0, length);
            uint32_t removed = input.ConsumeIntegralInRange<uint32_t>(0, length - offset);
            touched =
                text.replaceSpan(line, offset, removed, bytes.data(), static_cast<uint32_t>(bytes.size()));
            if (touched == nullptr) fail("no line");
          }
          break;
        case 3:
          if (line != nullptr) text.deleteLine(line);
          touched = nullptr;
          break;
        case 4: {
          Line* end = touched != nullptr && input.ConsumeBool() ? static_cast<Line*>(touched->prev) : touched;
          if (end != nullptr && end->next != nullptr)
            setLineEnd(end, input.ConsumeBool() ? LineEnd::kCrLf : LineEnd::kLf);
          break;
        }
        case 5:
        case 6:
          // Undo and redo are commands of their own in the editor, never
          // a part of one that also changes lines or their ends.
          if (o > 0) break;
          if (op == 5) {
            history.undo(text, view);
          } else {
            history.redo(text, view);
          }
          touched = nullptr;
          o = operations;
          break;
        default:
          text.charSet = input.ConsumeBool() ? CharSet::kUtf8 : CharSet::kPc;
          text.textLineEnd = input.ConsumeBool() ? LineEnd::kCrLf : LineEnd::kLf;
          break;
      }
    }
    history.endChange(view);
    journal.commit();
    touched = nullptr;
    // A command that changed nothing made no step.
    if (journal.isWriting() && journal.steps() == shapes.size()) shapes.push_back(shape(text));
  }
  if (!journal.isWriting()) {
    journal.detach();
    text.history = nullptr;
    return;
  }
  std::string bytes = fileBytes(directory() + "/" + journal.fileName());
  journal.discard();
  journal.detach();
  text.history = nullptr;

  uint64_t steps;
  std::string whole = replay(bytes, steps);
  if (whole != shapes.back() || steps != shapes.size() - 1) {
    if (std::getenv("JOURNAL_FUZZ_SHOW") != nullptr)
      std::fprintf(stderr, "made (%zu steps):\n%s\nreplayed (%llu steps):\n%s\n", shapes.size() - 1,
                   shapes.back().c_str(), static_cast<unsigned long long>(steps), whole.c_str());
    fail("the whole journal replays wrong");
  }
  // Damage where the input says: a cut, and bytes flipped.
  if (input.ConsumeBool()) bytes.resize(input.ConsumeIntegralInRange<std::size_t>(0, bytes.size()));
  int flips = input.ConsumeIntegralInRange(0, 3);
  for (int f = 0; f < flips && !bytes.empty(); ++f) {
    std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1);
    bytes[at] = static_cast<char>(bytes[at] ^ input.ConsumeIntegralInRange(1, 255));
  }
  std::string replayed = replay(bytes, steps);
  if (steps >= shapes.size()) fail("more steps than were made");
  if (!(steps == 0 && replayed == shape(LineBuffer())) && replayed != shapes[steps])
    fail("a damaged journal replays to a text that no step made");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    uint64_t steps;
    std::vector<uint8_t> rest = input.ConsumeRemainingBytes<uint8_t>();
    std::string bytes(journal::kMagic, sizeof journal::kMagic);
    bytes.append(rest.begin(), rest.end());
    replay(bytes, steps);
    replay(std::string(rest.begin(), rest.end()), steps);
  } else {
    journaled(input);
  }
  return 0;
}
