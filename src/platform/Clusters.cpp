#include "platform/Clusters.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/Unicode.h"

namespace {

// One cluster: its bytes in the pool, its cells, and the generation of its
// index. length 0: a free slot.
struct Slot {
  uint32_t offset = 0;
  uint16_t length = 0;
  uint8_t width = 0;
  uint8_t generation = 0;
  uint32_t hash = 0;
};

struct Table {
  std::vector<Slot> slots;
  std::vector<char> pool;
  // Open addressing over the slots: index + 1, 0 for an empty bucket; a
  // power of two in size, at most half full.
  std::vector<uint32_t> buckets;
  std::vector<uint32_t> freeSlots;
  // During a sweep: per slot, whether a holder has it.
  std::vector<uint8_t> marks;
  // Slots in use beyond which the next new cluster sweeps first.
  size_t sweepAt = 256;
  size_t held = 0;
  uint64_t sweeps = 0;
};

constinit Table table;
constinit ClusterHolder* holders = nullptr;

uint32_t hashOf(const char* bytes, size_t count, int width) {
  uint32_t hash = 2166136261u ^ static_cast<uint32_t>(width);
  for (size_t i = 0; i < count; ++i) hash = (hash ^ static_cast<uint8_t>(bytes[i])) * 16777619u;
  return hash;
}

uint32_t entryOf(uint32_t index) {
  return kClusterReference | static_cast<uint32_t>(table.slots[index].generation) << kClusterGenerationShift |
         index;
}

// The slot an entry refers to, or null when the table does not hold it.
const Slot* slotOf(uint32_t entry) {
  if (!isClusterReference(entry)) return nullptr;
  uint32_t index = entry & kClusterIndexMask;
  if (index >= table.slots.size()) return nullptr;
  const Slot& slot = table.slots[index];
  if (slot.length == 0 || slot.generation != ((entry & kClusterGenerationMask) >> kClusterGenerationShift))
    return nullptr;
  return &slot;
}

bool sameCluster(const Slot& slot, uint32_t hash, const char* bytes, size_t count, int width) {
  return slot.length == count && slot.hash == hash && slot.width == width &&
         std::memcmp(table.pool.data() + slot.offset, bytes, count) == 0;
}

// Puts every held slot into buckets of the given size (a power of two).
void rebuildBuckets(std::vector<uint32_t>& buckets) {
  std::fill(buckets.begin(), buckets.end(), 0);
  size_t mask = buckets.size() - 1;
  for (uint32_t index = 0; index < table.slots.size(); ++index) {
    const Slot& slot = table.slots[index];
    if (slot.length == 0) continue;
    size_t at = slot.hash & mask;
    while (buckets[at] != 0) at = (at + 1) & mask;
    buckets[at] = index + 1;
  }
}

// Makes room for one more slot: a sweep when the slots in use reached the
// threshold, then the buckets doubled where they would be more than half
// full. Whether there is room; on a failed allocation nothing is lost.
bool makeRoom() {
  if (table.held >= table.sweepAt) {
    sweepClusters();
    size_t next = table.held * 2;
    table.sweepAt = next < 256 ? 256 : next;
  }
  if (table.held >= kMaxClusters) return false;
  if ((table.held + 1) * 2 > table.buckets.size()) {
    size_t size = table.buckets.empty() ? 512 : table.buckets.size() * 2;
    std::vector<uint32_t> grown;
    try {
      grown.resize(size);
    } catch (const std::bad_alloc&) {
      return false;
    }
    rebuildBuckets(grown);
    table.buckets.swap(grown);
  }
  return true;
}

}  // namespace

uint32_t internCluster(const char* bytes, size_t count, int width) {
  if (count == 0 || count > kLongestCluster || width < 0 || width > 255) return 0;
  uint32_t hash = hashOf(bytes, count, width);
  if (!table.buckets.empty()) {
    size_t mask = table.buckets.size() - 1;
    for (size_t at = hash & mask; table.buckets[at] != 0; at = (at + 1) & mask) {
      uint32_t index = table.buckets[at] - 1;
      if (sameCluster(table.slots[index], hash, bytes, count, width)) return entryOf(index);
    }
  }
  if (!makeRoom()) return 0;
  try {
    if (table.freeSlots.empty()) {
      table.slots.reserve(table.slots.size() + 1);
      table.freeSlots.reserve(table.slots.size() + 1);
    }
    table.pool.reserve(table.pool.size() + count);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  uint32_t index;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(table.slots.size());
    table.slots.emplace_back();
  }
  Slot& slot = table.slots[index];
  slot.offset = static_cast<uint32_t>(table.pool.size());
  slot.length = static_cast<uint16_t>(count);
  slot.width = static_cast<uint8_t>(width);
  slot.hash = hash;
  table.pool.insert(table.pool.end(), bytes, bytes + count);
  ++table.held;
  size_t mask = table.buckets.size() - 1;
  size_t at = hash & mask;
  while (table.buckets[at] != 0) at = (at + 1) & mask;
  table.buckets[at] = index + 1;
  return entryOf(index);
}

const char* clusterBytes(uint32_t entry, size_t& count) {
  const Slot* slot = slotOf(entry);
  count = slot ? slot->length : 0;
  return slot ? table.pool.data() + slot->offset : nullptr;
}

int clusterWidth(uint32_t entry) {
  const Slot* slot = slotOf(entry);
  return slot ? slot->width : 0;
}

size_t clustersHeld() { return table.held; }

uint64_t clusterSweeps() { return table.sweeps; }

ClusterHolder::ClusterHolder() {
  next = holders;
  if (holders) holders->previous = this;
  holders = this;
}

ClusterHolder::~ClusterHolder() {
  if (previous) previous->next = next;
  if (next) next->previous = previous;
  if (holders == this) holders = next;
}

void markClusters(const uint32_t* entries, size_t count) {
  if (table.marks.size() != table.slots.size()) return;
  for (size_t i = 0; i < count; ++i) {
    uint32_t entry = entries[i];
    if (!isClusterReference(entry) || slotOf(entry) == nullptr) continue;
    table.marks[entry & kClusterIndexMask] = 1;
  }
}

void markClusterBytes(const uint8_t* entries, size_t count) {
  if (table.marks.size() != table.slots.size()) return;
  for (size_t i = 0; i < count; ++i) {
    uint32_t entry;
    std::memcpy(&entry, entries + i * 4, 4);
    if (!isClusterReference(entry) || slotOf(entry) == nullptr) continue;
    table.marks[entry & kClusterIndexMask] = 1;
  }
}

void sweepClusters() {
  if (table.held == 0) return;
  // The marks, the free list's room and the new pool are had before
  // anything is freed: without them nothing is, and the table goes on as
  // it was, only fuller.
  std::vector<char> pool;
  try {
    table.marks.assign(table.slots.size(), 0);
    table.freeSlots.reserve(table.slots.size());
    pool.reserve(table.pool.size());
  } catch (const std::bad_alloc&) {
    table.marks.clear();
    return;
  }
  ++table.sweeps;
  for (const ClusterHolder* holder = holders; holder; holder = holder->next) holder->markClusters();
  table.held = 0;
  for (uint32_t index = 0; index < table.slots.size(); ++index) {
    Slot& slot = table.slots[index];
    if (slot.length == 0) continue;
    if (table.marks[index]) {
      uint32_t offset = static_cast<uint32_t>(pool.size());
      pool.insert(pool.end(), table.pool.begin() + slot.offset,
                  table.pool.begin() + slot.offset + slot.length);
      slot.offset = offset;
      ++table.held;
    } else {
      slot.length = 0;
      ++slot.generation;
      table.freeSlots.push_back(index);
    }
  }
  table.pool.swap(pool);
  table.marks.clear();
  if (!table.buckets.empty()) rebuildBuckets(table.buckets);
}

uint32_t unitEntry(const TextUnit& unit, const char* text) {
  if (!unit.sequence) return unit.shown;
  uint32_t entry = 0;
  if (unit.formatJoined) {
    // The cluster without its format characters; one code point left is
    // held inline.
    char bytes[kLongestCluster];
    size_t kept = 0;
    int codePoints = 0;
    for (size_t at = 0; at < static_cast<size_t>(unit.length);) {
      uint32_t codePoint = 0;
      int length = decodeUtf8(text + at, static_cast<size_t>(unit.length) - at, codePoint);
      if (length <= 0) return unit.shown;
      at += static_cast<size_t>(length);
      if (isFormatCharacter(codePoint) || kept + static_cast<size_t>(length) > sizeof bytes) continue;
      std::memcpy(bytes + kept, text + at - static_cast<size_t>(length), static_cast<size_t>(length));
      kept += static_cast<size_t>(length);
      ++codePoints;
    }
    if (codePoints <= 1) return unit.shown;
    entry = internCluster(bytes, kept, unit.width);
  } else if (unit.circled) {
    char bytes[kLongestCluster];
    size_t circle = static_cast<size_t>(encodeUtf8(unit.shown, bytes));
    size_t length = static_cast<size_t>(unit.length);
    if (circle + length <= sizeof bytes) {
      std::memcpy(bytes + circle, text, length);
      entry = internCluster(bytes, circle + length, unit.width);
    }
  } else {
    entry = internCluster(text, static_cast<size_t>(unit.length), unit.width);
  }
  return entry != 0 ? entry : unit.shown;
}
