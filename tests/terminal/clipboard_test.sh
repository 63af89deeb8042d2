#!/usr/bin/env bash
# Extract reaches the terminal's clipboard: tmux, with set-clipboard on,
# takes the editor's clipboard string as a paste buffer of its own. The PC
# text arrives as UTF-8 with LF line ends, and the screen shows no trace of
# the string.
set -u
. "$(dirname "$0")/session.sh"

start_shell
tm set-option -g set-clipboard on || fail "tmux took no set-clipboard option"
tm delete-buffer >/dev/null 2>&1
printf 'caf\202 \263\r\n\ttwo\r\nrest\r\n' >"$work/pc.txt"

run_tiva pc.txt
wait_until row_has 4 'rest' || fail "pc.txt is not shown"
for k in C-b b Down Down C-b e C-b t; do key "$k"; done
buffer_is() { [ "$(tm show-buffer 2>/dev/null | LC_ALL=C od -An -c | tr -s ' \n' ' ')" = "$1" ]; }
expected=' c a f 303 251 342 224 202 \n \t t w o \n '
for ((i = 0; i < 100; i++)); do
  buffer_is "$expected" && break
  sleep 0.05
done
buffer_is "$expected" || fail "tmux's buffer holds $(tm show-buffer 2>&1 | od -An -c)" "$expected"
capture
row_has 24 'F10 Menu' || fail "the status line is not the window's hint"
row_has 2 'café │' || fail "the text changed"
grep -q '52;' "$pane" && fail "the clipboard string shows on the screen"

key M-x
[ "$(exit_status)" = 0 ] || fail "tiva did not end with status 0"
terminal_given_back || fail "the terminal was not given back"
echo "PASS clipboard"
