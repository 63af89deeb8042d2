#!/usr/bin/env bash
# The keys users of other editors reach for, through tmux as a terminal
# sends them: Shift with the arrows and with Ctrl-Right marks a block that
# Ctrl-B C copies, Ctrl-Right and Ctrl-End move, Ctrl-T L goes to a line, F1
# shows the help and Esc closes it, and a search for nothing says so.
set -u
. "$(dirname "$0")/session.sh"

start_shell
printf 'one two three\r\nfour\r\nfive' >"$work/k.txt"
run_tiva k.txt
wait_until has 'one two three' || fail "k.txt did not open"

# Shift-Right twice and Shift-Ctrl-Right: "one " (to the next word) plus
# nothing more on the line; Ctrl-End and Ctrl-B C copy it to the end.
key S-Right
key S-Right
key S-C-Right
key C-End
key C-b
key c
wait_until has 'fiveone ' || fail "the Shift block was not copied: $(row 4)"
# Ctrl-T L 2 goes to the second line; x typed there.
key C-t
key l
wait_until has 'Go to line:' || fail "Ctrl-T L asked for no line"
tm send-keys -l 2
key Enter
key x
wait_until has 'xfour' || fail "Ctrl-T L 2 did not go to line 2"
# F1: the editor's keys; Esc closes the help.
key F1
wait_until has ' HELP ' || fail "F1 opened no help"
wait_until has 'Ctrl-Left, Ctrl-Right' || fail "the help lists no word moves"
key Escape
wait_until lacks ' HELP ' || fail "Esc did not close the help"
# A search for what is not there.
key C-t
key f
wait_until has 'SEARCH TEXT' || fail "Ctrl-T F opened no dialog"
tm send-keys -l zzz
key Enter
wait_until row_has 24 'Not found' || fail "no Not found: $(row 24)"
key F2
key M-x
[ "$(exit_status)" = 0 ] || fail "exit status $(cat "$work/.status")"
printf 'one two three\r\nxfour\r\nfiveone ' | cmp -s - "$work/k.txt" ||
  fail "k.txt holds $(bytes "$work/k.txt")"
echo "PASS: Shift marking, word and text moves, Ctrl-T L, F1, Not found in a real terminal"
