#pragma once

#include <cstdint>

// The identity of a file: its device and its number on that device. Two
// names with equal identities lead to the same file, whatever their spelling
// (links, "." and "..", a directory reached two ways).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t number = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file the path names (followed through symbolic links);
// false when there is none. One stat and nothing else, so a signal
// handler may call it.
bool fileIdentity(const char* path, FileIdentity& identity);
