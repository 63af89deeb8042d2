#include "platform/Processor.h"

#if defined(__x86_64__)
// The C library's header spells its results _Bool, which clang does not
// take in C++.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif

#if defined(__x86_64__)
bool processorHasPopcnt() {
  static const bool has = CPU_FEATURE_ACTIVE(POPCNT);
  return has;
}

bool processorHasSsse3() {
  static const bool has = CPU_FEATURE_ACTIVE(SSSE3);
  return has;
}

bool processorHasAvx2() {
  static const bool has = CPU_FEATURE_ACTIVE(AVX2);
  return has;
}
#else
bool processorHasPopcnt() { return false; }
bool processorHasSsse3() { return false; }
bool processorHasAvx2() { return false; }
#endif
