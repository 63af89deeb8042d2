#pragma once

// Replaces the global operator new and new[] (every form: plain, nothrow,
// aligned, aligned nothrow) and, in the test programs, malloc, calloc and
// realloc called from the program's own code, so that a test can make an
// allocation fail and prove the program's "Out of Memory!" paths. Inert
// until armed: every allocation then goes to the C library as usual (and so
// to AddressSanitizer's allocator in sanitized builds).
//
// A failing throwing new throws std::bad_alloc; a failing nothrow new and a
// failing malloc return null. Disarm (reset) before asserting: GoogleTest
// allocates too, and an armed allocator fails its allocations as well.
class FailingAllocator {
 public:
  // Arming also sets both counts to 0. To find how many allocations an
  // operation makes: reset, run it, read allocations; then fail each of them
  // in turn with failAfter(0 ... count - 1).
  //
  // The next n allocations succeed and the one after fails; later ones
  // succeed again.
  static void failAfter(long n);
  static void failNext() { failAfter(0); }
  // The next n allocations succeed and every later one fails, until reset.
  static void failAllAfter(long n);
  // Disarms and sets both counts to 0.
  static void reset();

  // Allocations made (failed ones included), and allocations failed, since
  // the last reset or arming.
  static long allocations();
  static long failures();

  // Whether the current allocation is to fail; counts it. Used by the
  // replaced allocation functions.
  static bool shouldFail();

  // While a Hold lives, allocations neither count nor fail: a test's own
  // work between the program's steps (its checks, its script) stays out of
  // the count, so that the n-th allocation is always the program's.
  class Hold {
   public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  };
};
