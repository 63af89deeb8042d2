#!/usr/bin/env bash
# A file whose reads are slowed on purpose (a tenth of a second a block, so
# that its load lasts at least 16 s on any machine): its first screen is
# shown at once and the status line shows the share read after the hint
# while the rest loads; Esc stops the load (the window goes again, the menu
# is entered) and the program goes on. Read again, a key typed while it
# loads waits and is taken once the whole text is there.
set -u
. "$(dirname "$0")/session.sh"

# 40 MB of 40-byte lines (160 blocks), made here and gone with the scratch
# directory.
yes 'a line of the big file, forty bytes long' | head -c 40000000 >"$work/big.txt"

start_shell
slow_reads_library
reads_slowed
reading_with_share() { row "$((rows - 1))" | grep -qE '^READING FILE\.\.\. [0-9]{1,2}%'; }

run_tiva big.txt
wait_until reading_with_share || fail "no share read shown while loading"
row_has 2 'a line of the big file' || fail "the first screen is not shown while the file is read"
key Escape
wait_until row_has "$((rows - 1))" 'Alt-X Exit' || fail "Esc did not stop the load"
wait_until lacks 'a line of the big file' || fail "the stopped load's window is still there"

keys F3
wait_until has ' Open File ' || fail "F3 did not open the file dialog"
keys big.txt Enter
wait_until reading_with_share || fail "the second load shows no share read"
keys z
# A few more blocks (a progress step each) take the key in while the load
# goes on; then the rest of the file is read at full speed.
wait_for_reads 5 || fail "the second load stopped reading"
reads_at_speed
wait_until row_has "$((rows - 1))" 'F10 Menu' || fail "the second load did not end"
wait_until row_has 2 'za line of the big file' || fail "the key typed while loading was not taken"
row_has 3 'a line of the big file' || fail "the second line is not shown"
keys C-z
wait_until row_has 2 '║a line of the big file' || fail "the key was not undone"
keys M-x
[ "$(exit_status)" = 0 ] || fail "the program did not end well after the loads"
terminal_given_back || fail "the terminal was not given back"
echo "PASS"
