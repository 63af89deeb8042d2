#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

class Window;

// A window that may have closed by the time it is looked at. It holds the
// window's serial number, never its address, so it cannot lead to a window
// that is gone, nor to another one made later at the same address.
class WindowRef {
 public:
  WindowRef() = default;
  // Null refers to no window.
  explicit WindowRef(const Window* window);

  // The window while it is open in the ring; null once it has closed, and
  // for no window.
  Window* get() const;
  bool refersToWindow() const { return serial != 0; }

 private:
  uint64_t serial = 0;
};

// How a dialog's answer reaches the one who asked for it: the asker's window
// (none when the application asks, which lives for the whole run) and what
// to do with the answer there, bound when the dialog is opened.
//
// The answer is for the asker alone: deliver brings the asker's window to
// the front, where it is the window that takes the answer, and drops the
// answer when that window has closed meanwhile. A dialog delivers once it
// has left the ring itself.
//
// take is any callable with at most two pointers of captures that can be
// copied as bytes (in practice a lambda of [this]); it is kept inside the
// reply, so that binding and delivering one never allocates.
template <typename... Answer>
class Reply {
 public:
  // Delivers to nobody.
  Reply() = default;
  template <typename Take>
  Reply(const Window* asker, Take take) : askerRef(asker) {
    static_assert(sizeof(Take) <= sizeof storage && alignof(Take) <= alignof(void*) &&
                      std::is_trivially_copyable_v<Take> && std::is_trivially_destructible_v<Take>,
                  "a reply keeps at most two pointers of captures, copied as bytes");
    ::new (static_cast<void*>(storage)) Take(take);
    call = [](const void* kept, Answer... answer) { (*static_cast<const Take*>(kept))(answer...); };
  }

  // Whether the answer would be taken now: there is someone to take it and
  // the window that asked, if one did, is still open.
  bool isWanted() const {
    return call != nullptr && (!askerRef.refersToWindow() || askerRef.get() != nullptr);
  }

  // Gives the answer to the asker, its window brought to the front first;
  // false (and nothing done) when the answer is not wanted.
  bool deliver(Answer... answer) const;

 private:
  WindowRef askerRef;
  void (*call)(const void* kept, Answer... answer) = nullptr;
  alignas(void*) unsigned char storage[2 * sizeof(void*)] = {};
};

// Brings the window to the front; the one step of deliver that needs
// Window's definition.
void bringToFront(Window* window);

template <typename... Answer>
bool Reply<Answer...>::deliver(Answer... answer) const {
  if (!isWanted()) return false;
  // Taking the answer may bind a new reply in the dialog that holds this
  // one (a dialog opened again), so the call runs from a copy.
  const Reply kept = *this;
  if (Window* asker = kept.askerRef.get()) bringToFront(asker);
  kept.call(kept.storage, answer...);
  return true;
}
