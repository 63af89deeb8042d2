#pragma once

#include <cstdint>

// Waits for one key without dispatching anything (the error box, the user
// screen): readKey until it gives a key, with the console's idle wait
// between tries, so that waiting costs no processor time. With flushFirst
// the screen is shown first and again before every try (so a size change
// repaints it); the user screen waits without it, since nothing may be drawn
// over the terminal's own screen. Returns kNoKey at once when
// there is no console.
uint16_t waitForKey(bool flushFirst);
