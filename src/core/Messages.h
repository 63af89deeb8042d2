#pragma once

// Messages shown by more than one part of the program. Events carry them by
// pointer, so each has one address for the whole program.
inline constexpr char kOutOfMemory[] = "Out of Memory!";
inline constexpr char kNotEnoughMemory[] = "Not enough memory!";
