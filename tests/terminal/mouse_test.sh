#!/usr/bin/env bash
# The mouse from a real terminal: a click places the cursor where typing
# then goes, and the wheel scrolls the text three lines a notch.
set -u
. "$(dirname "$0")/session.sh"

start_shell
for i in $(seq 0 59); do printf 'line %d\r\n' "$i"; done >"$work/lines.txt"

run_tiva lines.txt
wait_until row_has 2 'line 0' || fail "the text is not shown"

# SGR reports as the terminal sends them: 1-based column and row, M for a
# press, m for a release, 64 and 65 for the wheel.
mouse() { tm send-keys -l "$(printf '\033[<%s' "$1")"; }

# Row 4 shows line 2; column 9 on the screen is its column 8, past its end.
mouse '0;10;5M'
mouse '0;10;5m'
keys X
wait_until row_has 4 'line 2  X' || fail "the click did not place the cursor past the line's end"

mouse '65;10;10M'
mouse '65;10;10M'
wait_until row_has 2 'line 6' || fail "two notches of the wheel did not scroll six lines"
mouse '64;10;10M'
wait_until row_has 2 'line 3' || fail "a notch up did not scroll back three lines"

key M-x
wait_until has 'Would you like to save' || fail "no question for the changed file"
key n
[ "$(exit_status)" = 0 ] || fail "Exit did not end with status 0"
terminal_given_back || fail "the terminal was not given back"
echo PASS
