/*
 * Finds a line's number and the line with a number by way of group records over a linked list.
 * added and removed either adjust one count and the tree with it, or change the group list and set
 * stale, in which case numberOf and lineWithNumber call rebuild first. Group ids are array
 * indexes, and emptied records go on a free list that newGroup draws from before it takes an
 * unused slot. newGroup checks no capacity, so reserve has to come before added.
 */
#include "text/LineIndex.h"

#include <cstdlib>
#include <cstring>

LineIndex::~LineIndex() { reset(); }

// One free record or unused slot is enough, since a single added makes at most one group: the
// first, one appended at the end, or the second half of a split.
bool LineIndex::reserve() {
  if (freeList != kNoGroup || used < capacity) return true;
  uint32_t grown = capacity == 0 ? 4 : capacity * 2;
  // Doubling from 4 stops at 2^30, because 2^31 is above UINT32_MAX / 2; ids therefore stay below
  // kNoGroup.
  if (grown <= capacity || grown > UINT32_MAX / 2) return false;
  auto* g = static_cast<Group*>(std::malloc(sizeof(Group) * grown));
  auto* t = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (grown + 1)));
  auto* a = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * grown));
  if (g == nullptr || t == nullptr || a == nullptr) {
    std::free(g);
    std::free(t);
    std::free(a);
    return false;
  }
  if (capacity > 0) {
    std::memcpy(g, groups, sizeof(Group) * used);
    std::memcpy(t, tree, sizeof(uint32_t) * (capacity + 1));
    std::memcpy(a, atPosition, sizeof(uint32_t) * capacity);
  }
  std::free(groups);
  std::free(tree);
  std::free(atPosition);
  groups = g;
  tree = t;
  atPosition = a;
  capacity = grown;
  return true;
}

uint32_t LineIndex::newGroup() {
  uint32_t g;
  if (freeList != kNoGroup) {
    g = freeList;
    freeList = groups[g].next;
  } else {
    g = used++;
  }
  // Serial 0 is never given: a reader may keep it for "nothing known".
  if (++serials == 0) ++serials;
  groups[g] = Group{nullptr, 0, kNoGroup, kNoGroup, 0, serials};
  ++groupCount;
  stale = true;
  return g;
}

void LineIndex::freeGroup(uint32_t g) {
  Group& group = groups[g];
  if (group.prev != kNoGroup) groups[group.prev].next = group.next;
  if (group.next != kNoGroup) groups[group.next].prev = group.prev;
  if (head == g) head = group.next;
  group.next = freeList;
  freeList = g;
  --groupCount;
  stale = true;
}

void LineIndex::added(Line* line, Line* prev, Line* next) {
  uint32_t g = kNoGroup;
  if (prev != nullptr && prev->group != kNoGroup) {
    g = prev->group;
    // Appending after the last line of a full group at the end starts a new
    // group rather than splitting, so a loaded text fills its groups.
    if (next == nullptr && groups[g].count >= kMaxGroupLines) {
      uint32_t fresh = newGroup();
      groups[fresh].prev = g;
      groups[g].next = fresh;
      g = fresh;
      groups[g].first = line;
    }
  } else if (next != nullptr && next->group != kNoGroup) {
    g = next->group;
    if (groups[g].first == next) groups[g].first = line;
  } else if (prev == nullptr && next == nullptr && total == 0) {
    g = newGroup();
    groups[g].first = line;
    head = g;
  } else {
    // No indexed neighbour tells where the line belongs, so it stays out of total and numberOf
    // answers -1 for it.
    line->group = kNoGroup;
    return;
  }
  line->group = g;
  ++groups[g].count;
  ++total;
  // A group made by this call has set stale and holds only a placeholder position; the next
  // rebuild counts its line instead.
  if (!stale) treeAdd(groups[g].position, 1);
  if (groups[g].count > kMaxGroupLines) split(g);
}

void LineIndex::split(uint32_t g) {
  uint32_t fresh = newGroup();
  Group& old = groups[g];
  Group& second = groups[fresh];
  // An overflowing group of 129 lines keeps 64 and gives 65 to the new one, which follows it, so
  // head stays right.
  uint32_t keep = old.count / 2;
  Line* line = old.first;
  for (uint32_t i = 0; i < keep; ++i) line = line->next;
  second.first = line;
  second.count = old.count - keep;
  old.count = keep;
  for (uint32_t i = 0; i < second.count; ++i) {
    line->group = fresh;
    line = line->next;
  }
  second.prev = g;
  second.next = old.next;
  if (old.next != kNoGroup) groups[old.next].prev = fresh;
  old.next = fresh;
}

void LineIndex::removed(Line* line) {
  uint32_t g = line->group;
  if (g == kNoGroup || g >= used) return;
  Group& group = groups[g];
  --total;
  if (--group.count == 0) {
    freeGroup(g);
    return;
  }
  // The group is an unbroken run with a line left, so the following line belongs to it too.
  if (group.first == line) group.first = line->next;
  if (!stale) treeAdd(group.position, -1);
}

void LineIndex::replaced(Line* oldLine, Line* newLine) {
  uint32_t g = oldLine->group;
  newLine->group = g;
  if (g != kNoGroup && g < used && groups[g].first == oldLine) groups[g].first = newLine;
}

void LineIndex::moved(const Line* oldLine, Line* newLine) {
  uint32_t g = newLine->group;
  if (g != kNoGroup && g < used && groups[g].first == oldLine) groups[g].first = newLine;
}

void LineIndex::reset() {
  std::free(groups);
  std::free(tree);
  std::free(atPosition);
  groups = nullptr;
  tree = nullptr;
  atPosition = nullptr;
  capacity = used = groupCount = 0;
  // The serials go on: no group made after the reset is one made before.
  freeList = head = kNoGroup;
  total = 0;
  stale = false;
}

void LineIndex::rebuild() {
  uint32_t position = 0;
  for (uint32_t g = head; g != kNoGroup; g = groups[g].next) {
    groups[g].position = position;
    atPosition[position] = g;
    tree[position + 1] = groups[g].count;
    ++position;
  }
  // Linear Fenwick construction: each node passes its sum to its parent.
  for (uint32_t i = 1; i <= position; ++i) {
    // With counts 5, 3, 4, 2 the tree becomes 5, 8, 4, 14. Ascending order matters: tree[2] must
    // hold its full 8 before it is added to tree[4].
    uint32_t parent = i + (i & (0u - i));
    if (parent <= position) tree[parent] += tree[i];
  }
  stale = false;
}

void LineIndex::treeAdd(uint32_t position, int32_t delta) {
  for (uint32_t i = position + 1; i <= groupCount; i += i & (0u - i)) tree[i] += static_cast<uint32_t>(delta);
}

// Sums the groups at positions below the given one: for position 3 and counts 5, 3, 4, 2 that is
// tree[3] + tree[2] = 4 + 8 = 12.
uint32_t LineIndex::linesBefore(uint32_t position) const {
  uint32_t sum = 0;
  for (uint32_t i = position; i > 0; i -= i & (0u - i)) sum += tree[i];
  return sum;
}

int32_t LineIndex::numberOf(const Line* line) {
  if (line == nullptr || line->group >= used) return -1;
  const Group& group = groups[line->group];
  if (group.count == 0) return -1;  // a free record: the line is foreign
  if (stale) rebuild();
  const Line* walk = group.first;
  for (uint32_t i = 0; i < group.count; ++i, walk = walk->next) {
    if (walk == line) return static_cast<int32_t>(linesBefore(group.position) + i);
  }
  return -1;
}

Line* LineIndex::lineWithNumber(int32_t n) {
  // With n below total the descent cannot pass the last group, so atPosition is read within its
  // filled part.
  if (n < 0 || n >= total) return nullptr;
  if (stale) rebuild();
  // Descend the Fenwick tree to the last position whose preceding groups
  // hold at most n lines.
  uint32_t position = 0;
  uint32_t rest = static_cast<uint32_t>(n);
  uint32_t step = 1;
  while (step * 2 <= groupCount) step *= 2;
  for (; step > 0; step /= 2) {
    if (position + step <= groupCount && tree[position + step] <= rest) {
      position += step;
      rest -= tree[position];
    }
  }
  Line* line = groups[atPosition[position]].first;
  while (rest-- > 0) line = line->next;
  return line;
}
