#pragma once

#include <cstdint>

#include "windows/FramedView.h"
#include "windows/WindowRing.h"

// A framed view with a title, a close box and a place in the window ring:
// the circular list of the open windows in stacking order. The ring's first
// member, windowRing.currentWindow, is on top and is the only active window, so it
// alone receives events. The ring restacks by taking every window off the
// screen from the top down and putting them back from the bottom up; no
// window is ever asked to redraw itself because another one moved.
// A window's rectangle, inclusive, frame included.
struct WindowBounds {
  int x1;
  int y1;
  int x2;
  int y2;
};

class Window : public FramedView {
 public:
  Window();
  // Frees an owned save area. The window must have been closed already.
  ~Window() override;

  // Close requests addressed to self and a left-button release on the close
  // box.
  void handleEvent() override;
  // Allocates a save area for the new rectangle; without memory false
  // and changes nothing.
  bool setBounds(int newX1, int newY1, int newX2, int newY2) override;
  void drawFrame() override;
  // Deactivates the current window, opens this one and puts it on top.
  void open() override;
  // Takes the window out of the ring and off the screen; the window below
  // becomes current. Only the current window is ever closed: closing another
  // would put its saved cells over the windows above it.
  bool close() override;

  // The character in every interior cell of row y1 + row.
  virtual void fillRow(int row, uint8_t character, uint8_t attribute);
  // Tells the application (evWindow 2), closes, and retires the window
  // (core/EventHandler.h: deleted once no handler is running); the caller
  // must not touch it afterwards.
  virtual void closeNow();
  // Closes at once; windows that must ask first replace it.
  virtual bool closeRequest();
  // Puts this window on top; the others keep their order.
  virtual bool select();
  // The window keeps the pointer: the text must outlive its use.
  virtual void setTitle(const char* newTitle);

  // Following a change of the screen's size (see relayoutWindows). The
  // rectangle the window takes after the screen was oldColumns x oldRows:
  // a box moves with the screen's centre, then stays inside the desktop.
  virtual WindowBounds boundsAfterResize(int oldColumns, int oldRows);
  // Moves the window while it is off the screen (its picture in its save
  // area) by whole cells, with the places of its members; the hardware
  // cursor is moved by the caller.
  virtual void shiftBy(int dx, int dy);
  // Gives the window, off the screen, a rectangle of another size with a
  // save area of its own and draws it there. False when it cannot (no memory,
  // or a window that keeps its size); nothing has changed then.
  virtual bool redrawAt(const WindowBounds&) { return false; }

  // Whether the cell lies in the rectangle, frame included.
  bool covers(int column, int row) const { return column >= x1 && column <= x2 && row >= y1 && row <= y2; }
  // Whether the wheel scrolls the window; menus, dialogs and boxes ignore it.
  virtual bool scrollsByWheel() const { return false; }

  const char* title = "";
  // The ring. These hide the handler chain's links of the same names, which
  // are EventHandler::next and EventHandler::prev. next is the window below
  // (current before this one was opened); prev the one above, circularly, so
  // the current window's prev is the bottom window. Meaningless while the
  // window is not open.
  Window* next = nullptr;
  Window* prev = nullptr;
  // The centre cell of the close box, set each time the frame is drawn.
  int16_t closeBoxColumn = -1;
  int16_t closeBoxRow = -1;
  // The identity events addressed to this window carry in param. A window
  // embedded in a larger object is addressed by this part.
  Window* self;
  // Unique for the whole run, never reused: what a WindowRef holds.
  const uint64_t serial;
};

// The top of the ring is windowRing.currentWindow (windows/WindowRing.h).

// Links w on top of the ring and makes it current.
void ringInsert(Window* w);
// Unlinks w; the window below it becomes current if w was.
void ringRemove(Window* w);
// Takes every window off the screen, top first; each save area then holds
// its window's picture.
void peelWindows();
// Puts every window back, bottom first.
void repaintWindows();
// The second window comes to the top and the top one goes to the bottom.
void nextWindow();
// The bottom window comes to the top.
void previousWindow();
// A close request to the current window, if there is one.
void closeCurrentWindow();
// After peelWindows and a repaint of the screen at its new size (it was
// oldColumns x oldRows): puts the windows back from the bottom up, each
// shifted with its picture or, where its size changes, redrawn. The ring's
// order and the current window stay as they were. With redrawAll every
// window that can is redrawn, whatever its size (the widths of characters
// changed).
void relayoutWindows(int oldColumns, int oldRows, bool redrawAll = false);
// The topmost window covering the cell, or null.
Window* windowAt(int column, int row);
// A rectangle moved, then shrunk, only as far as needed to lie inside the
// desktop.
WindowBounds keptInside(WindowBounds bounds);
