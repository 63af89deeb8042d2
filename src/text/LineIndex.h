#pragma once

#include <cstdint>

#include "text/Line.h"

// The line numbers of one buffer, kept so that the number of any line and
// the line with any number are found without walking the list from the
// first line, in time that does not grow with the size of the text.
//
// The lines are cut into groups: runs of neighbouring lines, in list order,
// each of 1 to kMaxGroupLines lines. Every line's `group` field names its
// group. A group record holds the group's first line and line count and is
// linked to the groups before and after it. A Fenwick tree over the groups'
// positions in list order gives the number of lines before any group in
// O(log groups).
//
// Invariants, between calls:
//  - the groups, followed from `head`, cover the buffer's lines in order,
//    each line in exactly one group, and `count` of a group is the number
//    of lines whose `group` names it; their sum is `total`;
//  - `first` of a group is its line that comes first in the list;
//  - unless `stale` is set, `position` of the groups runs 0, 1, 2 ... along
//    the group list, `atPosition` is its inverse, and `tree` holds the
//    Fenwick sums of the counts by position. A change of the group list
//    (a split, a new or an emptied group) only sets `stale`; the next query
//    rebuilds positions and tree in O(groups). Changes of counts alone keep
//    the tree up to date in O(log groups).
//
// Costs: numberOf and lineWithNumber walk at most kMaxGroupLines lines in a
// group plus O(log groups); added, removed and replaced are O(1) plus
// O(log groups), and a group split walks one group. A group is split only
// when it overflows, into halves, and removed only when it is empty, so a
// change of the group list, and with it one rebuild, comes at most once per
// kMaxGroupLines / 2 line insertions or deletions in the same place.
//
// Memory: 4 bytes per line (the `group` field) and 40 bytes per group.
class LineIndex {
 public:
  static constexpr uint32_t kMaxGroupLines = 128;
  // The group of a line the index does not hold (only a caller that links a
  // line nowhere near the others makes one).
  static constexpr uint32_t kNoGroup = UINT32_MAX;

  LineIndex() = default;
  ~LineIndex();
  LineIndex(const LineIndex&) = delete;
  LineIndex& operator=(const LineIndex&) = delete;

  // Makes sure that the next `added` finds room for a new group; false when
  // memory is exhausted (nothing changed then).
  [[nodiscard]] bool reserve();
  // The line was just linked between two adjacent lines of the buffer (its
  // prev and next set, or null at an end); `reserve` must have succeeded
  // since the last call. Never fails.
  void added(Line* line) { added(line, line->prev, line->next); }
  // The same, with the line's neighbours as its links hold them: a line
  // just made need not read back the links it was given.
  void added(Line* line, Line* prev, Line* next);
  // The line is about to be unlinked; its links are still intact.
  void removed(Line* line);
  // The new line took the place of the old one in the list.
  void replaced(Line* oldLine, Line* newLine);
  // The line was moved to newLine with its fields; oldLine is gone and only
  // its address is compared.
  void moved(const Line* oldLine, Line* newLine);
  // Every line is gone; the group records are freed.
  void reset();

  // 0-based number of a line of this buffer, or -1 when the line is not one
  // of its lines (it must be a live line of some buffer, or null).
  int32_t numberOf(const Line* line);
  // The line with the 0-based number n, or null when there is none.
  Line* lineWithNumber(int32_t n);
  int32_t count() const { return total; }

  // A group as a reader that keeps something per group sees it (by the
  // `group` field of a line): its first line, its neighbours, and a serial
  // number given when the group was made and not given again by this index
  // for 2^32 - 1 groups more, so that what was kept for a group id that was
  // freed and made anew is known to be old. A group id below groupIds(); a
  // free one has no lines (count 0).
  struct GroupInfo {
    const Line* first;
    uint32_t count;
    uint32_t prev;
    uint32_t next;
    uint32_t serial;
  };
  GroupInfo group(uint32_t g) const {
    const Group& record = groups[g];
    return {record.first, record.count, record.prev, record.next, record.serial};
  }
  uint32_t groupIds() const { return used; }

 private:
  struct Group {
    Line* first;
    uint32_t count;
    uint32_t next;  // following group, kNoGroup for the last; the free list's link when unused
    uint32_t prev;  // preceding group, kNoGroup for the first
    uint32_t position;
    uint32_t serial;
  };

  uint32_t newGroup();
  void freeGroup(uint32_t g);
  void split(uint32_t g);
  void rebuild();
  void treeAdd(uint32_t position, int32_t delta);
  uint32_t linesBefore(uint32_t position) const;

  Group* groups = nullptr;         // by group id
  uint32_t* tree = nullptr;        // Fenwick sums, 1-based by position
  uint32_t* atPosition = nullptr;  // group id at each position
  uint32_t capacity = 0;           // records in each of the three arrays
  uint32_t used = 0;               // group ids handed out so far (some may be free)
  uint32_t freeList = kNoGroup;
  uint32_t head = kNoGroup;
  uint32_t groupCount = 0;
  // The serial of the last group made; it outlives reset.
  uint32_t serials = 0;
  int32_t total = 0;
  bool stale = false;
};
