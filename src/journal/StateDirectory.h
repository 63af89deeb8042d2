#pragma once

#include <cstddef>

// The directory journals live in: $XDG_STATE_HOME/tiva, or
// ~/.local/state/tiva when XDG_STATE_HOME is unset or not absolute. It is
// made 0700 where it is missing (with the directories above it), and used
// only when it is a real directory (no symbolic link), owned by the
// effective user and writable by no one else: another user's directory
// (under sudo, with HOME kept) gets no journals at all.
//
// Returns an open descriptor of the directory (O_DIRECTORY, close-on-exec),
// or -1 with the error number set; path receives its name (size bytes)
// either way where it can be told.
int openStateDirectory(char* path, std::size_t size);
