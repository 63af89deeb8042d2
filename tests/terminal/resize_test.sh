#!/usr/bin/env bash
# A size change while the editor waits for a key in the error box: shrinking
# the terminal pushes the top rows out of view, so the screen must be sent
# again at once, not only after the key that ends the wait.
set -u
. "$(dirname "$0")/session.sh"

start_shell
printf 'fixed text\r\n' >"$work/ro.txt"
chmod 444 "$work/ro.txt"

run_tiva ro.txt
warning='WARNING: This file is read-only'
wait_until has "$warning" || fail "no read-only warning"
warning_row=$(grep -nF -- "$warning" "$pane" | cut -d: -f1)
menu_bar='  │><│  File   Edit   Window'

whole_screen() {
  row_is 0 "$menu_bar" && row_has "$((warning_row - 1))" "$warning" &&
    row_is 24 'PRESS ANY KEY TO CONTINUE'
}
tm resize-window -x 60 -y 20
# The rows pushed out at the top are back once the smaller size is taken.
wait_until row_is 0 "$menu_bar" || fail "the screen was not sent again at the smaller size"
tm resize-window -x 80 -y 25
wait_until whole_screen || fail "the screen was not sent again while the error box waits"

key Enter
wait_until row_has 2 'fixed text' || fail "the text is not shown after the box"
key M-x
[ "$(exit_status)" = 0 ] || fail "Exit did not end with status 0"
terminal_given_back || fail "the terminal was not given back"
echo PASS
