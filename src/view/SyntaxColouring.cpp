#include "view/SyntaxColouring.h"

#include <new>

#include "core/Progress.h"
#include "screen/Screen.h"
#include "syntax/SyntaxSet.h"
#include "text/LineBuffer.h"

namespace {

SyntaxSet* rulesInUse = nullptr;

// A walk of this many lines or fewer is done at once, whatever asked.
constexpr int32_t kQuickLines = 4 * LineIndex::kMaxGroupLines;
// A longer walk shows its progress as long work does; it reads the clock
// and the keys once in this many lines.
constexpr int32_t kProgressFrom = 64 * 1024;
constexpr int32_t kProgressEvery = 4096;

}  // namespace

SyntaxSet* syntaxRules() { return rulesInUse; }

void setSyntaxRules(SyntaxSet* rules) { rulesInUse = rules; }

void SyntaxColouring::setSyntax(Syntax* syntax) {
  if (syntax == chosen) return;
  chosen = syntax;
  paletteMade = false;
  broken = false;
  forget();
}

void SyntaxColouring::setEnabled(bool enabled) {
  if (enabled == on) return;
  on = enabled;
  // Off, no edit was followed: nothing found before holds.
  if (on) forget();
}

void SyntaxColouring::clear() {
  broken = false;
  forget();
  std::vector<Entry>().swap(table);
}

void SyntaxColouring::forget() {
  table.clear();
  frontier = nullptr;
  stillOld = false;
  shown.clear();
  for (Row& row : drawn) row.line = nullptr;
  topLine = nullptr;
  lastEdited = nullptr;
  wanted = nullptr;
  ++changes;
}

void SyntaxColouring::dropRow(const Line* line) {
  for (Row& row : drawn) {
    if (row.line == line) row.line = nullptr;
  }
}

bool SyntaxColouring::isShown(const Line* line) const {
  if (drawnChanges != changes) return false;
  for (const Shown& row : shown) {
    if (row.line == line) return true;
  }
  return false;
}

void SyntaxColouring::editing(const Line* line) {
  if (topLine != nullptr && (line == nullptr || !isShown(line))) topLine = nullptr;
}

bool SyntaxColouring::utf8Of(const LineBuffer& text) const { return text.charSet == CharSet::kUtf8; }

bool SyntaxColouring::ready(LineBuffer& text) {
  bool mode = utf8Of(text);
  if (mode != utf8) {
    if (statesSet == CharSet::kUnset && lastEdited != nullptr && lastEditedChange == changes) {
      // An all-ASCII text takes a set with the edit of this line: the lines
      // above it are ASCII, and begin alike in either mode; the rest are
      // found anew from it.
      if (frontier == nullptr || after(text, frontier, lastEdited)) {
        frontier = lastEdited;
        frontierNow = lastEditedState;
      }
      stillOld = false;
    } else {
      forget();
    }
    utf8 = mode;
  }
  statesSet = text.charSet;
  if (chosen->prepared(mode)) return true;
  SyntaxSet* rules = syntaxRules();
  return rules != nullptr && rules->prepare(*chosen, mode) && chosen->prepared(mode);
}

SyntaxState SyntaxColouring::step(LineBuffer&, SyntaxState state, const Line* line) {
  uint32_t length = lineLength(line);
  // The syntax passes a long line's state on unread: no more of it than
  // says that it is long need be given.
  int counted =
      length > static_cast<uint32_t>(kSyntaxLineLimit) ? kSyntaxLineLimit + 1 : static_cast<int>(length);
  return chosen->nextState(utf8, state, line->text, counted);
}

bool SyntaxColouring::after(LineBuffer& text, const Line* a, const Line* b) {
  return text.lineNumberOf(a) > text.lineNumberOf(b);
}

bool SyntaxColouring::known(LineBuffer& text, uint32_t group) const {
  if (group >= table.size() || group >= text.lineGroupIds()) return false;
  uint32_t serial = table[group].serial;
  return serial != 0 && serial == text.lineGroup(group).serial;
}

void SyntaxColouring::keep(LineBuffer& text, const Line* line, SyntaxState state) {
  uint32_t group = line->group;
  if (group >= text.lineGroupIds()) return;
  LineIndex::GroupInfo info = text.lineGroup(group);
  if (info.first != line) return;
  if (group >= table.size()) {
    try {
      table.resize(text.lineGroupIds());
    } catch (const std::bad_alloc&) {
      // Without the table no state is known for long: the colour goes.
      broken = true;
      return;
    }
  }
  table[group] = {info.serial, state};
}

const Line* SyntaxColouring::anchorFor(LineBuffer& text, const Line* line, SyntaxState& state,
                                       int32_t& distance) {
  const Line* from = text.first;
  state = 0;
  for (uint32_t g = line->group; g < text.lineGroupIds();) {
    LineIndex::GroupInfo info = text.lineGroup(g);
    if (info.first == text.first) break;
    if (known(text, g)) {
      from = info.first;
      state = table[g].state;
      break;
    }
    g = info.prev;
  }
  distance = text.lineNumberOf(line) - text.lineNumberOf(from);
  return from;
}

bool SyntaxColouring::stateAt(LineBuffer& text, const Line* line, SyntaxState& state, Search search) {
  if (frontier != nullptr) {
    if (line == frontier) {
      state = frontierNow;
      return true;
    }
    if (after(text, line, frontier)) {
      if (!advanceTo(text, line, search)) return false;
      // The walk may have found every state true again on the way.
      if (frontier == line) {
        state = frontierNow;
        return true;
      }
    }
  }
  int32_t distance = 0;
  const Line* at = anchorFor(text, line, state, distance);
  if (search == Search::kQuick && distance > kQuickLines) return false;
  int32_t most = search == Search::kPart ? partLines : distance;
  ProgressRun* progress = nullptr;
  alignas(ProgressRun) unsigned char room[sizeof(ProgressRun)];
  if (search == Search::kLong && distance > kProgressFrom)
    progress = new (room) ProgressRun(static_cast<uint64_t>(distance));
  bool found = true;
  for (int32_t done = 0; at != line && at != nullptr; at = at->next, ++done) {
    if (done == most || (progress != nullptr && done % kProgressEvery == 0 && !progress->step(done))) {
      found = false;
      break;
    }
    keep(text, at, state);
    state = step(text, state, at);
    ++scannedLines;
  }
  if (progress != nullptr) progress->~ProgressRun();
  return found && at == line;
}

bool SyntaxColouring::advanceTo(LineBuffer& text, const Line* line, Search search) {
  int32_t distance = text.lineNumberOf(line) - text.lineNumberOf(frontier);
  if (search == Search::kQuick && distance > kQuickLines) return false;
  int32_t most = search == Search::kPart ? partLines : distance;
  ProgressRun* progress = nullptr;
  alignas(ProgressRun) unsigned char room[sizeof(ProgressRun)];
  if (search == Search::kLong && distance > kProgressFrom)
    progress = new (room) ProgressRun(static_cast<uint64_t>(distance));
  const Line* at = frontier;
  SyntaxState now = frontierNow;
  SyntaxState before = frontierBefore;
  bool reached = true;
  for (int32_t done = 0; at != line; ++done) {
    if (stillOld && before == now) {
      // From here down the table holds the text's states again.
      frontier = nullptr;
      if (progress != nullptr) progress->~ProgressRun();
      return true;
    }
    if (at == nullptr || done == most ||
        (progress != nullptr && done % kProgressEvery == 0 && !progress->step(done))) {
      reached = false;
      break;
    }
    keep(text, at, now);
    now = step(text, now, at);
    if (stillOld) before = step(text, before, at);
    ++scannedLines;
    at = at->next;
  }
  if (progress != nullptr) progress->~ProgressRun();
  if (at != nullptr) {
    frontier = at;
    frontierNow = now;
    frontierBefore = before;
  }
  if (reached && stillOld && before == now) frontier = nullptr;
  return reached;
}

void SyntaxColouring::follow(LineBuffer& text, const Line* line, SyntaxState before, SyntaxState now,
                             int32_t limit) {
  bool old = true;
  bool frontierBelow = frontier != nullptr;
  for (int32_t done = 0; line != nullptr; ++done, line = line->next) {
    if (line == frontier) {
      // Below the frontier the table holds the states of its own old chain.
      if (stillOld)
        before = frontierBefore;
      else
        old = false;
      frontier = nullptr;
      frontierBelow = false;
    }
    if (old && before == now) return;
    if (done == limit) {
      frontier = line;
      frontierNow = now;
      frontierBefore = before;
      // With a frontier still below, what the table holds under it is of
      // another text than the one this walk followed.
      stillOld = old && !frontierBelow;
      return;
    }
    keep(text, line, now);
    now = step(text, now, line);
    if (old) before = step(text, before, line);
    ++scannedLines;
  }
  frontier = nullptr;
}

bool SyntaxColouring::editedStart(LineBuffer& text, const Line* line, SyntaxState& state) {
  if (line == text.first) {
    state = 0;
    return true;
  }
  if (line == lastEdited && lastEditedChange == changes) {
    state = lastEditedState;
    return true;
  }
  if (drawnChanges == changes) {
    for (const Shown& row : shown) {
      if (row.line == line) {
        state = row.state;
        return true;
      }
    }
  }
  if (stateAt(text, line, state, Search::kQuick)) return true;
  // Too far from any state known to follow the edit (after Esc left them
  // unknown): the nearest state known above becomes the frontier, and
  // nothing the table holds below it is trusted any more.
  int32_t distance = 0;
  SyntaxState known = 0;
  frontier = anchorFor(text, line, known, distance);
  frontierNow = known;
  stillOld = false;
  return false;
}

void SyntaxColouring::replacing(LineBuffer& text, Line* line) {
  pendingLine = nullptr;
  editing(line);
  if (!following() || !ready(text)) return;
  if (frontier != nullptr && (line == frontier || after(text, line, frontier))) {
    stillOld = false;
    return;
  }
  if (!editedStart(text, line, pendingStart)) return;
  pendingBefore = step(text, pendingStart, line);
  pendingLine = line;
}

void SyntaxColouring::replaced(LineBuffer& text, Line* oldLine, Line* newLine, int rows) {
  if (frontier == oldLine) frontier = newLine;
  if (topLine == oldLine) topLine = newLine;
  dropRow(oldLine);
  if (wanted == oldLine) wanted = newLine;
  ++changes;
  if (pendingLine != oldLine || !following()) return;
  pendingLine = nullptr;
  lastEdited = newLine;
  lastEditedState = pendingStart;
  lastEditedChange = changes;
  follow(text, newLine->next, pendingBefore, step(text, pendingStart, newLine),
         rows + static_cast<int32_t>(LineIndex::kMaxGroupLines));
}

void SyntaxColouring::inserted(LineBuffer& text, Line* line, int rows) {
  editing(line->prev);
  if (!following() || !ready(text)) {
    ++changes;
    return;
  }
  if (frontier != nullptr && after(text, line, frontier)) {
    stillOld = false;
    ++changes;
    return;
  }
  SyntaxState start = 0;
  if (line->prev != nullptr) {
    if (!editedStart(text, line->prev, start)) {
      ++changes;
      return;
    }
    start = step(text, start, line->prev);
  }
  ++changes;
  lastEdited = line;
  lastEditedState = start;
  lastEditedChange = changes;
  follow(text, line->next, start, step(text, start, line),
         rows + static_cast<int32_t>(LineIndex::kMaxGroupLines));
}

void SyntaxColouring::deleting(LineBuffer& text, Line* line, int rows) {
  if (wanted == line) wanted = nullptr;
  editing(line);
  dropRow(line);
  if (topLine == line) topLine = nullptr;
  if (!following() || !ready(text)) {
    if (frontier == line) frontier = nullptr;
    ++changes;
    return;
  }
  if (frontier == line) {
    // The next line starts where this one started: the frontier moves
    // there, and the old states below follow the old text through it.
    if (stillOld) frontierBefore = step(text, frontierBefore, line);
    frontier = line->next;
    ++changes;
    return;
  }
  if (frontier != nullptr && after(text, line, frontier)) {
    stillOld = false;
    ++changes;
    return;
  }
  SyntaxState start = 0;
  if (!editedStart(text, line, start)) {
    ++changes;
    return;
  }
  SyntaxState before = step(text, start, line);
  ++changes;
  if (line->next != nullptr) {
    lastEdited = line->next;
    lastEditedState = start;
    lastEditedChange = changes;
  }
  follow(text, line->next, before, start, rows + static_cast<int32_t>(LineIndex::kMaxGroupLines));
}

bool SyntaxColouring::beginDraw(LineBuffer& text, Line* top, uint8_t window) {
  if (!following() || top == nullptr || !screenState.colourScreen || !ready(text)) return false;
  if (!paletteMade || palette.window != window) {
    for (Row& row : drawn) row.line = nullptr;
    paletteMade = chosen->paletteFor(window, palette);
    if (!paletteMade) return false;
  }
  try {
    if (attributes.empty()) attributes.resize(kSyntaxLineLimit + 1);
    shown.clear();
    shown.reserve(64);
  } catch (const std::bad_alloc&) {
    broken = true;
    return false;
  }
  SyntaxState state = topState;
  // While Esc's search goes on the view shows what is known at once, and
  // no more long work.
  if (top != topLine &&
      (!stateAt(text, top, state, wanted != nullptr ? Search::kQuick : Search::kLong) || broken)) {
    wanted = top;
    topLine = nullptr;
    return false;
  }
  wanted = nullptr;
  topLine = top;
  topState = state;
  drawRow = 0;
  drawState = state;
  drawnChanges = changes;
  return true;
}

const uint8_t* SyntaxColouring::colourLine(const Line* line, uint32_t length) {
  try {
    shown.push_back({line, drawState});
  } catch (const std::bad_alloc&) {
    drawnChanges = changes - 1;
  }
  size_t at = drawRow++;
  // The same line from the same state, on this row or, after a scroll by
  // one line, on the row beside it.
  for (size_t other : {at, at - 1, at + 1}) {
    if (other >= drawn.size() || drawn[other].line != line || drawn[other].state != drawState) continue;
    if (other != at && at < drawn.size()) std::swap(drawn[other], drawn[at]);
    Row& row = drawn[at < drawn.size() ? at : other];
    drawState = row.next;
    return row.attributes.data();
  }
  size_t counted = length > static_cast<uint32_t>(kSyntaxLineLimit) ? kSyntaxLineLimit + 1 : length;
  Row* row = nullptr;
  try {
    if (at >= drawn.size()) drawn.resize(at + 1);
    row = &drawn[at];
    row->line = nullptr;
    if (row->attributes.size() < counted + 1) row->attributes.resize(counted + 1);
  } catch (const std::bad_alloc&) {
    // Without room for the row the line is coloured anew at every draw.
    row = nullptr;
  }
  uint8_t* out = row != nullptr ? row->attributes.data() : attributes.data();
  SyntaxState start = drawState;
  drawState = chosen->highlightLine(palette, utf8, drawState, line->text, static_cast<int>(counted), out);
  if (row != nullptr) {
    row->line = line;
    row->state = start;
    row->next = drawState;
  }
  return out;
}

bool SyntaxColouring::stateOf(LineBuffer& text, const Line* line, SyntaxState& state) {
  return following() && line != nullptr && ready(text) && stateAt(text, line, state, Search::kLong) &&
         !broken;
}

bool SyntaxColouring::findMore(LineBuffer& text, int32_t lines) {
  if (wanted == nullptr || !following()) {
    wanted = nullptr;
    return false;
  }
  SyntaxState state = 0;
  partLines = lines;
  if (!ready(text) || !stateAt(text, wanted, state, Search::kPart)) return false;
  wanted = nullptr;
  return true;
}
