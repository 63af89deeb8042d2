#pragma once

#include <cstdint>

// One event of the dispatch loop. param carries either a pointer (a text, or
// the identity of the object the event is addressed to) or packed numbers (a
// mouse position: column in the high 16 bits, row in the low 16 bits). It is
// pointer-sized; nothing does arithmetic on a pointer carried in it.
struct Event {
  int16_t code = 0;
  uint16_t value = 0;
  uintptr_t param = 0;
};

// Every event code of the program.
enum EventCode : int16_t {
  evNothing = 0,
  evError = 1,
  evKey = 10,
  // A bracketed paste; param is the std::string of its text (lines ended by
  // LF), valid while the event is dispatched.
  evPastedText = 11,
  evUserScreen = 20,
  evQuit = 21,
  evShellBegin = 22,
  evShellRun = 23,
  evShellEnd = 24,
  evWindow = 40,
  evMenuPick = 60,
  evMenuCancel = 61,
  evCommand = 62,
  evMenuClose = 63,
  // The buttons of a question box; param: the box.
  evYes = 93,
  evNo = 94,
  evCancel = 95,
  evSave = 100,
  evCut = 115,
  evCopy = 116,
  evPaste = 117,
  evUndo = 118,
  evRedo = 119,
  evZoom = 130,
  evHelp = 140,  // value: where F1 was pressed (HelpContext), param: the hint shown there
  evMouseDown = 170,
  evMouseUp = 171,
  evMouseWheel = 172,
  evOpenFile = 1000,     // value: kOpenViewOnly or 0, param: the name
  evOpenPattern = 1001,  // value: kOpenViewOnly or 0, param: the pattern
  evOpenInput = 1002,    // value: kOpenViewOnly or 0; param: a const TextPlace* or 0
  evOpenFileAt = 1003,   // value: kOpenViewOnly or 0; param: a const OpenRequest*
};

// Where a window opens: a line counted from 1 (a number past the last line
// stands for the last line, kLastLine too) and a column counted in
// characters from 1, a tab as one; 0 for either is the start.
struct TextPlace {
  int32_t line = 0;
  int32_t column = 0;
};
constexpr int32_t kLastLine = INT32_MAX;

// A file to open at a place.
struct OpenRequest {
  const char* name = nullptr;
  TextPlace place;
};

// The window evOpenFile or evOpenInput opens refuses every change.
constexpr uint16_t kOpenViewOnly = 1;

// Values of evWindow.
enum WindowEventValue : uint16_t {
  wvCloseNow = 0,
  wvCloseRequest = 1,
  wvClosed = 2,
  wvCloseRefused = 3,
};

// evMouseDown's value: the buttons held in the low byte, and this bit on the
// first one after a button went down. evMouseWheel's value is the turn, as a
// signed 16-bit number of notches (up negative).
constexpr uint16_t kMousePressed = 0x100;

// Value of evShellBegin and evShellRun for a shell command.
constexpr uint16_t kShellCommandRequester = 2;

inline uintptr_t paramOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

template <typename T>
T* paramAs(uintptr_t param) {
  return reinterpret_cast<T*>(param);
}

// A mouse position packed into param.
inline uintptr_t packPosition(int column, int row) {
  return (static_cast<uintptr_t>(static_cast<uint16_t>(column)) << 16) | static_cast<uint16_t>(row);
}
inline int positionColumn(uintptr_t param) { return static_cast<int>((param >> 16) & 0xFFFF); }
inline int positionRow(uintptr_t param) { return static_cast<int>(param & 0xFFFF); }
