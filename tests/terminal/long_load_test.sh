#!/usr/bin/env bash
# A file big enough to take well over half a second to read: the status line
# shows the share read after the hint while it loads, and Esc stops the load
# (no window opens, the menu is entered) and the program goes on.
set -u
. "$(dirname "$0")/session.sh"

# 500 MB of 40-byte lines, made here and gone with the scratch directory.
yes 'a line of the big file, forty bytes long' | head -c 500000000 >"$work/big.txt"

start_shell
reading_with_share() { row "$((rows - 1))" | grep -qE '^READING FILE\.\.\. [0-9]{1,2}%'; }

run_tiva big.txt
wait_until reading_with_share || fail "no share read shown while loading"
key Escape
wait_until row_has "$((rows - 1))" 'Alt-X Exit' || fail "Esc did not stop the load"
has 'a line of the big file' && fail "a window opened with the stopped load's lines"
keys M-x
[ "$(exit_status)" = 0 ] || fail "the program did not end well after the stopped load"
terminal_given_back || fail "the terminal was not given back"
echo "PASS"
