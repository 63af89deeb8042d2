#!/usr/bin/env bash
# Starts tiva in tmux at 80 x 25 from a shell whose screen shows known text:
# the banner is printed below that text, the desktop and the status line are
# painted with the menu entered, and after SIGTERM the terminal shows the text and the banner
# again, with a shell that echoes, edits lines and reads in canonical mode.
set -u

. "$(dirname "$0")/session.sh"
start_shell

# Known text on the normal screen before the program starts.
tm send-keys "clear; echo before-one; echo before-two" Enter
wait_until has_line 'before-two' || fail "the shell did not print the known text"

tm send-keys "sh -c 'echo \$\$ >.pid; exec \"$tiva\"'; echo EXIT=\$?" Enter
row_of() { grep -nxF -- "$1" "$pane" | head -1 | cut -d: -f1; }

# The desktop: the shade pattern on rows 1 to 23 and the status line.
pattern=$(printf '▒%.0s' {1..80})
painted() { [ "$(sed -n 2p "$pane")" = "$pattern" ] && [ "$(sed -n 24p "$pane")" = "$pattern" ] &&
  [ "$(sed -n 25p "$pane")" = "$menu_hint" ]; }
# With no file named, the menu is entered at once: its hint on the status line.
menu_hint='Alt-X Exit Return/Down Pick option <- Previous menu -> Next menu'
wait_until painted || fail "desktop and status line not painted" "rows 2-24 of ▒, row 25 '$menu_hint'"
[ "$(sed -n 1p "$pane" | sed 's/ *$//')" = "  │><│  File   Edit   Window" ] || fail "row 0 is not the menu bar"
wait_until lacks 'before-one' || fail "the normal screen's text shows through the application's screen"

[ -s "$work/.pid" ] || fail "no process id recorded"
kill -TERM "$(cat "$work/.pid")"
wait_until has_line 'EXIT=1' || fail "tiva did not end with status 1 on SIGTERM" 'EXIT=1'

# The normal screen again: the earlier text, the banner below it.
one=$(row_of 'before-one')
two=$(row_of 'before-two')
first=$(grep -n '^TIVA.* version [0-9][0-9.]*$' "$pane" | head -1 | cut -d: -f1)
second=$(grep -n '^Bugs, questions? Internet: .' "$pane" | head -1 | cut -d: -f1)
exit_row=$(row_of 'EXIT=1')
[ -n "$one" ] && [ -n "$two" ] || fail "the earlier text is gone" $'before-one\nbefore-two'
[ -n "$first" ] && [ -n "$second" ] || fail "the banner is not on the normal screen"
[ "$one" -lt "$two" ] && [ "$two" -lt "$first" ] && [ "$second" -eq $((first + 1)) ] &&
  [ "$second" -lt "$exit_row" ] || fail "the banner is not below the earlier text"

# The shell works: canonical mode and echo, and line editing.
terminal_given_back || fail "terminal modes after exit" 'icanon echo END'
tm send-keys 'echo edit-wrldx'
tm send-keys BSpace Left Left Left o Enter
wait_until has_line 'edit-world' || fail "line editing after exit" 'edit-world'
grep -q $'\e\|\[?\|\[<' "$pane" && fail "stray escape bytes on the normal screen"

echo "PASS: banner, desktop and status line painted, terminal restored after SIGTERM"
exit 0
