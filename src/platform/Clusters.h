#pragma once

#include <cstddef>
#include <cstdint>

// The grapheme clusters of several code points that the screen shows (a
// letter with marks that compose to no one character, an Indic syllable, an
// emoji sequence). A plane entry (Console.h) holds one code point inline; such
// a cluster is held by reference instead: kClusterReference, a generation and
// an index into this table of the clusters' bytes. The same bytes drawn over
// the same cells give the same reference while it is held.
//
// An entry is freed only by a sweep, which keeps every entry that a holder
// (the screens' planes, the save areas, the renderers' copies of what the
// terminal shows) still has. A freed index comes back with the next
// generation, so its new entries differ from every old one: a renderer that
// compares entries never takes a reused reference for the cluster it showed.
// The table lives for the whole run; it only grows when a sweep frees too
// little, and within kMaxClusters.

constexpr uint32_t kClusterReference = 0x20000000u;  // bit 29
constexpr int kClusterGenerationShift = 21;          // bits 21-28
constexpr uint32_t kClusterGenerationMask = 0xFFu << kClusterGenerationShift;
constexpr uint32_t kClusterIndexMask = 0x1FFFFFu;  // bits 0-20
constexpr size_t kMaxClusters = size_t{1} << 20;
// A cluster longer than this (a letter under dozens of marks) is not held:
// its first code point stands for it.
constexpr size_t kLongestCluster = 255;

// Whether a plane entry (with or without kWideHead) refers to a cluster.
inline bool isClusterReference(uint32_t entry) { return (entry & kClusterReference) != 0; }

// The entry for the cluster of count bytes (valid UTF-8) drawn over width
// cells, without kWideHead: the held one, or a new one. 0 when the table
// cannot take it (too long, full, or out of memory); the caller then draws
// something simpler.
uint32_t internCluster(const char* bytes, size_t count, int width);
// The bytes of the cluster entry refers to, and their count; null and 0 for
// an entry the table does not hold (never one a holder kept).
const char* clusterBytes(uint32_t entry, size_t& count);
// The cells the cluster was interned for; 0 for an entry not held.
int clusterWidth(uint32_t entry);
// Clusters the table holds now, and the sweeps so far (for tests).
size_t clustersHeld();
uint64_t clusterSweeps();
// Sweeps now: frees every entry no holder has.
void sweepClusters();

struct TextUnit;
// The entry of the first cell of a character of a UTF-8 text, unit being
// textUnitAt's answer for text, without kWideHead: its code point inline,
// or a reference to the bytes the terminal gets; 0 for a stray byte (its PC
// glyph shows). Where the table cannot take a cluster its first code point
// stands for it.
uint32_t unitEntry(const TextUnit& unit, const char* text);

// Something that keeps plane entries: it tells a sweep which ones, by
// calling markClusters for them. Constructed, it takes part in every sweep
// until it is destroyed.
class ClusterHolder {
 public:
  ClusterHolder();
  virtual ~ClusterHolder();
  ClusterHolder(const ClusterHolder&) = delete;
  ClusterHolder& operator=(const ClusterHolder&) = delete;

  virtual void markClusters() const = 0;

 private:
  friend void sweepClusters();
  ClusterHolder* previous = nullptr;
  ClusterHolder* next = nullptr;
};

// Marks the references among count entries as kept, during a sweep.
void markClusters(const uint32_t* entries, size_t count);
// The same for entries of 4 bytes in the machine's order at any alignment.
void markClusterBytes(const uint8_t* entries, size_t count);
