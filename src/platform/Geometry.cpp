#include "platform/Geometry.h"

namespace {

// The size of the screen the program draws; every other place asks for it.
struct ScreenSize {
  int width = kScreenColumns;
  int height = kScreenRows;
};

ScreenSize screenSize;

}  // namespace

int screenWidth() { return screenSize.width; }

int screenHeight() { return screenSize.height; }
