#!/usr/bin/env bash
# Every menu item picked from its menu by its letter, and the shortcuts that
# have no other terminal test, each with what the user sees it do.
set -u
. "$(dirname "$0")/session.sh"
start_shell
printf 'alpha\r\n' >"$work/a.txt"
run_tiva a.txt
wait_until has 'alpha' || fail "a.txt is not shown"

# The system menu lies left of File.
system() { key M-f; key Left; key "$1"; }
system a
wait_until has ' About TIVA ' || fail "About"
key Enter
wait_until lacks ' About TIVA ' || fail "Enter did not close About"
system d
wait_until row_has 0 "$(date +%Y)" || fail "Date & time did not show the clock"
system d
wait_until lacks "$(date +%Y)" || fail "Date & time did not hide the clock"
system s
wait_until has 'Shell Command:' || fail "Shell command"
tm send-keys -l 'echo from-the-shell'
key Enter
wait_until lacks 'Shell Command:' || fail "the shell command did not run"
# Alt-F5 sent while the command still runs would reach its terminal instead.
wait_until has 'alpha' || fail "the editor did not come back after the shell command"
key M-F5
wait_until has_line 'from-the-shell' || fail "User screen (Alt-F5) does not show the command's output"
key q
wait_until has 'alpha' || fail "a key did not end the user screen"

key M-f; key n
wait_until row_has 2 'noname.txt' || fail "New"
key M-w; key z
wait_until row_has 1 'noname.txt' || fail "Zoom"
key F5
wait_until row_has 2 'noname.txt' || fail "F5 did not unzoom"
key M-w; key n
wait_until row_has 1 '═01═' || fail "Next"
key M-w; key p
wait_until row_has 2 '═02═' || fail "Previous"
key M-w; key c
wait_until lacks 'noname.txt' || fail "Close"
key M-w; key u
wait_until lacks 'alpha' || fail "User screen"
key q
wait_until has 'alpha' || fail "back from the user screen"

key M-f; key o
wait_until has ' Open File ' || fail "Open"
key Escape
wait_until lacks ' Open File ' || fail "Esc did not close the file dialog"
key M-f; key a
wait_until has ' Save as... ' || fail "Save as"
key Escape
key M-f; key s
wait_until test -e "$work/a.txt.BAK" || fail "Save wrote no backup"

# The block is the word on the first line: extract, show the clipboard, paste, cut.
keys C-b b
key End
keys C-b e
key M-e; key e
key M-e; key i
wait_until has ' CLIPBOARD ' || fail "Clipboard"
wait_until row_has 3 'alpha' || fail "Extract put nothing into the clipboard"
key M-F3
wait_until lacks ' CLIPBOARD ' || fail "Alt-F3 did not hide the clipboard"
key M-e; key p
wait_until row_has 2 'alphaalpha' || fail "Paste"
key M-e; key c
once() { [ "$(row 2 | grep -o alpha | wc -l)" = 1 ]; }
wait_until once || fail "Cut"

system x
wait_until has "Would you like to save" || fail "Exit did not ask about the changed a.txt"
key n
[ "$(exit_status)" = 0 ] || fail "Exit from the system menu: status $(cat "$work/.status")"
echo "PASS: every menu item from its menu, and the shortcuts"
