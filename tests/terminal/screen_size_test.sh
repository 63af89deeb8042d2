#!/usr/bin/env bash
# The screen is the terminal's size: at 132 x 43 the window fills it, and
# when the terminal shrinks to 100 x 30 and grows back the window follows,
# the status line stays on the last row and the text stays as it was.
set -u
. "$(dirname "$0")/session.sh"

start_shell 132 43
for i in $(seq 0 59); do printf 'line %d\r\n' "$i"; done >"$work/lines.txt"

run_tiva lines.txt
menu_bar='  │><│  File   Edit   Window'

# The window's frame on the desktop's first and last rows, across the whole
# width; the status line below it; the text inside.
chars() { LC_ALL=C.UTF-8 wc -m | tr -d ' '; }
fills() {
  local width=$1 height=$2
  row_is 0 "$menu_bar" &&
    [ "$(row 1 | chars)" = $((width + 1)) ] && row 1 | grep -q '^╔.*╗$' &&
    [ "$(row $((height - 2)) | chars)" = $((width + 1)) ] && row $((height - 2)) | grep -q '^╚.*█┘$' &&
    row_has $((height - 1)) 'F10 Menu' &&
    row 2 | grep -q '^║line 0 ' &&
    row_has $((height - 3)) "line $((height - 5))"
}
wait_until fills 132 43 || fail "the window does not fill 132 x 43"
[ "$(tm display -p '#{cursor_x},#{cursor_y}')" = '1,2' ] || fail "the cursor is not at the text's start"

tm resize-window -x 100 -y 30
wait_until fills 100 30 || fail "the screen did not follow the terminal to 100 x 30"
tm resize-window -x 132 -y 43
wait_until fills 132 43 || fail "the screen did not follow the terminal back to 132 x 43"

key M-x
[ "$(exit_status)" = 0 ] || fail "Exit did not end with status 0"
terminal_given_back || fail "the terminal was not given back"
echo PASS
