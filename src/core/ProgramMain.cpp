#include "core/ProgramMain.h"

#include <cstdio>

// Placeholder until the application is built on the platform layer.
int programMain(int, char**) {
  std::puts("TIVA");
  return 0;
}
