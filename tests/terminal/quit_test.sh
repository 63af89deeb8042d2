#!/usr/bin/env bash
# The program as a user meets it from the shell: --help and --version, a
# file, a pattern and a file opening in that order, one key typed and saved
# with its backup, Exit with unchanged windows, Exit refused with Cancel and
# then accepted with Yes, Alt-X while the question is up, an already open
# file brought up again, Save as with only the clipboard, F10 in the menu,
# and "--" before a name that looks like an option.
set -u
. "$(dirname "$0")/session.sh"

# Texts asked for on the command line come before anything else, without a
# terminal.
"$tiva" --help </dev/null >"$work/help" 2>&1 || fail "--help did not end with status 0"
grep -q '^Usage: tiva ' "$work/help" || fail "--help: $(cat "$work/help")"
"$tiva" --version </dev/null | grep -qx 'tiva [0-9][0-9.]*' || fail "--version: $("$tiva" --version 2>&1)"

start_shell
window_hint='F10 Menu Alt-F3 Close'
menu_hint='Alt-X Exit Return/Down Pick option'
question='Would you like to save'

printf 'alpha\r\n' >"$work/a.txt"
printf 'bravo\n' >"$work/b.txt"
printf 'charlie\r\n' >"$work/c.txt"

# A file, a pattern and a file: the second file on top, the dialog under
# it, the first file at the bottom.
run_tiva a.txt '*.txt' c.txt
wait_until row_has 2 'c.txt' || fail "c.txt is not on top"
key M-F3
wait_until has ' Open File ' || fail "the dialog is not under c.txt"
key Escape
# The screen may be caught while it is redrawn: wait for the whole new
# state, a.txt under the dialog and the dialog gone.
dialog_closed() { row_has 1 'a.txt' && lacks ' Open File '; }
wait_until row_has 1 'a.txt' || fail "a.txt is not under the dialog"
wait_until dialog_closed || fail "the dialog did not close"
# One key end to end: x typed, F2 writes the file and its backup.
key x
wait_until has 'xalpha' || fail "typing x"
key F2
# The backup is linked before the new text is renamed over the name: wait
# for the text itself.
a_saved() { [ "$(bytes "$work/a.txt")" = 'x a l p h a \r \n' ]; }
wait_until a_saved || fail "a.txt holds $(bytes "$work/a.txt")"
[ "$(bytes "$work/a.txt.BAK")" = 'a l p h a \r \n' ] || fail "a.txt.BAK holds $(bytes "$work/a.txt.BAK")"
# Opening a file that is open already brings its window up again.
key F3
wait_until has ' Open File ' || fail "F3 opened no dialog"
tm send-keys -l "$work/b.txt"
key Enter
wait_until row_has 2 'b.txt' || fail "b.txt did not open"
key F3
wait_until has ' Open File ' || fail "F3 opened no dialog"
tm send-keys -l "$work/a.txt"
key Enter
wait_until row_has 1 '═01═' || fail "a.txt did not come up again"
wait_until lacks '═03═' || fail "a.txt was opened a second time"
# Exit with the two unchanged windows.
key M-x
[ "$(exit_status)" = 0 ] || fail "Exit with unchanged windows: status $(cat "$work/.status")"
wait_until has_line 'EXIT=0' || fail "no shell after Exit"
terminal_given_back || fail "terminal not given back after Exit"

# Three windows, the middle one changed: Cancel stops the quit after the top
# one has closed; then Alt-X while the question is up; then Yes.
run_tiva a.txt b.txt c.txt
wait_until row_has 4 'charlie' || fail "c.txt is not on top"
key F6
wait_until row_has 3 'bravo' || fail "F6 did not bring b.txt up"
key Z
wait_until has 'Zbravo' || fail "typing into b.txt"
key M-F6
wait_until row_has 4 'charlie' || fail "Alt-F6 did not bring c.txt back"
key M-x
wait_until has "$question \"b.txt\" ?" || fail "no question for the changed b.txt"
wait_until lacks 'charlie' || fail "c.txt did not close first"
key c
wait_until lacks "$question" || fail "Cancel did not close the question"
wait_until has 'Zbravo' || fail "b.txt is gone after Cancel"
wait_until lacks 'charlie' || fail "c.txt came back after Cancel"
wait_until row_is 24 "$window_hint Home BegOfLn End EndOfLn ^K DelLn ^B Block ^T More ^Z Undo" ||
  fail "not editing after Cancel"
key M-x
wait_until has "$question" || fail "no question on the second Exit"
# Alt-X while the question is up asks nothing more: the Yes after it answers
# this question and ends the program, where a second question would take it
# and keep the program running.
key M-x
key y
[ "$(exit_status)" = 0 ] || fail "Alt-X during the question asked again, or Exit after Yes: status $(cat "$work/.status")"
[ "$(bytes "$work/b.txt")" = 'Z b r a v o \n' ] || fail "b.txt holds $(bytes "$work/b.txt")"
[ "$(bytes "$work/b.txt.BAK")" = 'b r a v o \n' ] || fail "b.txt.BAK holds $(bytes "$work/b.txt.BAK")"
[ -e "$work/c.txt.BAK" ] && fail "the unchanged c.txt was written"

# Without arguments: the menu. F10 in the menu does nothing more; the
# clipboard alone gets no Save as.
run_tiva
wait_until row_is 24 "$menu_hint <- Previous menu -> Next menu" || fail "the menu is not entered at start"
# The menu stays for want of a window: the e and i after the Esc are still
# taken by the menu bar.
key F10
key Escape
key e
key i
wait_until has ' CLIPBOARD ' || fail "the menu left for want of a window, or Edit, Clipboard did not show the clipboard"
key F10
wait_until row_has 24 "$menu_hint" || fail "F10 did not enter the menu"
key F10
key Escape
wait_until row_has 24 "$window_hint" || fail "one Esc did not leave the menu after a second F10"
key F10
key f
key a
# The menu has gone once the key is taken; a dialog would have its own hint.
wait_until row_has 24 "$window_hint" || fail "Save as for the clipboard did not leave the menu for the window"
wait_until lacks ' Save as... ' || fail "Save as opened a dialog for the clipboard"
key Escape
key M-x
[ "$(exit_status)" = 0 ] || fail "Exit with the clipboard: status $(cat "$work/.status")"

# "--" before a name that looks like an option.
run_tiva -- --help
wait_until row_has 1 '--help' || fail "tiva -- --help did not edit a file named --help"
key M-x
[ "$(exit_status)" = 0 ] || fail "Exit from --help window"

echo "PASS: command line, open order, one key saved with its backup, the quit protocol, menus"
