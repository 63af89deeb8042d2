#!/usr/bin/env bash
# Runs termdemo in tmux at 80 x 25: checks the glyphs and colours it draws,
# that every key typed arrives as its key word (one at a time, each waited
# for), that a mouse click arrives as a press and a release, and that the
# shell is sane after the program ends (echo and canonical input on, output
# of a typed command shown, no stray escape bytes, the start-up line kept).
set -u

bin=${TIVA_BIN_DIR:?TIVA_BIN_DIR names the directory of the built test programs}
demo=$bin/termdemo
[ -x "$demo" ] || { echo "FAIL: $demo is not built"; exit 1; }
. "$(dirname "$0")/session.sh"
start_shell
wait_for() { wait_until has "$1"; }
wait_for_line() { wait_until has_line "$1"; }
tm send-keys "'$demo'" Enter
wait_for 'KEY -- ----' || fail "termdemo did not draw its screen"

# Glyphs: the frame with its title, the PC symbols, the shade pattern.
capture
expected_frame='▒▒▒▒▒▒▒▒▒▒╔════════════════════════ Terminal ════════════════════════╗▒▒▒▒▒▒▒▒▒▒'
[ "$(sed -n 4p "$pane")" = "$expected_frame" ] || fail "frame row" "$expected_frame"
grep -qF '☺☻♥♦♣♠♫⌂░▒▓█αß°√' "$pane" || fail "PC symbols" '☺☻♥♦♣♠♫⌂░▒▓█αß°√'
[ "$(sed -n 12p "$pane")" = "▒▒▒▒▒▒▒▒▒▒╚══════════════════════════════════════════════════════════╝▒▒▒▒▒▒▒▒▒▒" ] ||
  fail "frame bottom"

# Colours: red background, bright yellow, white on blue, blue on light grey.
capture -e
for sgr in $'\e[41m RED' $'\e[93mYELLOW' $'\e[97m\e[44m' $'\e[34m\e[47m'; do
  grep -qF -- "$sgr" "$pane" || fail "colour $(printf %q "$sgr")"
done

# Keys: tmux name and the key word the program must read.
keys=(
  F2 3C00 F3 3D00 M-F3 6A00 M-F5 6C00 M-F6 6D00 F10 4400 M-x 2D00
  C-b 3002 C-t 1414 BSpace 0E08 Tab 0F09 Enter 1C0D Escape 011B
  Up 4800 Down 5000 Left 4B00 Right 4D00 Home 4700 End 4F00
  PPage 4900 NPage 5100 IC 5200 DC 5300 a 1E61 A 1E41
  C-c 2E03 C-z 2C1A C-s 1F13 C-q 1011 'C-\' 2B1C
)
expected="$work/expected"
actual="$work/actual"
: >"$expected"
: >"$actual"
count=0
for ((k = 0; k < ${#keys[@]}; k += 2)); do
  name=${keys[k]}
  word=${keys[k + 1]}
  echo "$name $word" >>"$expected"
  tm send-keys "$name"
  next=$(((count + 1) % 100))
  if wait_for "$(printf 'KEY %02d ' "$next")"; then
    count=$((count + 1))
    got=$(grep -o 'KEY [0-9][0-9] [0-9A-F]\{4\}' "$pane" | awk '{print $3}')
    echo "$name $got" >>"$actual"
  else
    echo "$name (nothing)" >>"$actual"
  fi
done
if ! diff -u "$expected" "$actual" >"$work/diff"; then
  capture
  echo "FAIL: key words (expected vs read)"
  cat "$work/diff"
  exit 1
fi

# Mouse: a left press at cell (10, 5) and its release, sent as the
# terminal's reports.
tm send-keys -l $'\e[<0;11;6M'
wait_for 'MOUSE 1  80  40' || fail "mouse press" 'MOUSE 1  80  40'
tm send-keys -l $'\e[<0;11;6m'
wait_for 'MOUSE 0  80  40' || fail "mouse release" 'MOUSE 0  80  40'

# A size change: smaller, then back; the screen is sent again whole.
tm resize-window -x 60 -y 20
wait_for '╔════════════════════════ Terminal ═════════════' || fail "redraw after shrinking"
tm resize-window -x 80 -y 25
for ((i = 0; i < 200; i++)); do
  capture
  [ "$(sed -n 4p "$pane")" = "$expected_frame" ] && break
  sleep 0.05
done
[ "$(sed -n 4p "$pane")" = "$expected_frame" ] || fail "redraw after growing" "$expected_frame"

# A stop from outside gives the terminal back to the shell; fg takes it over
# again and repaints.
shell_pid=$(tm display-message -p '#{pane_pid}')
demo_pid=$(pgrep -P "$shell_pid" -x termdemo)
[ -n "$demo_pid" ] || fail "termdemo's process not found"
kill -TSTP "$demo_pid"
wait_for 'Stopped' || fail "a stopped termdemo did not give the terminal back"
tm send-keys fg Enter
for ((i = 0; i < 200; i++)); do
  capture
  [ "$(sed -n 4p "$pane")" = "$expected_frame" ] && break
  sleep 0.05
done
[ "$(sed -n 4p "$pane")" = "$expected_frame" ] || fail "no repaint after fg" "$expected_frame"
tm send-keys F2
count=$((count + 1))
wait_for "$(printf 'KEY %02d 3C00' "$((count % 100))")" || fail "keys after fg" "KEY $count 3C00"

# q twice ends the program.
total=$((count + 2))
tm send-keys q q
wait_for_line "termdemo: $total keys" || fail "termdemo did not end, or miscounted" "termdemo: $total keys"
tm send-keys 'echo EXIT=$?' Enter
wait_for_line 'EXIT=0' || fail "termdemo did not end with status 0" 'EXIT=0'
grep -qF 'termdemo: started' "$pane" || fail "the start-up line is gone from the normal screen"

# The shell is sane again.
terminal_given_back || fail "terminal modes after exit" 'icanon echo END'
tm send-keys 'echo hello-$((6*7))' Enter
wait_for_line 'hello-42' || fail "a typed command shows its output" 'hello-42'
grep -q $'\e\|\[?\|\[<\|[0-9];[0-9]' "$pane" && fail "stray escape bytes on the normal screen"

# Monochrome when NO_COLOR is set: reverse, bright and underline, no colours.
tm send-keys "NO_COLOR=1 '$demo'; echo EXIT=\$?" Enter
wait_for 'KEY -- ----' || fail "termdemo did not draw its screen in monochrome"
capture -e
grep -qF $'\e[7m TERMDEMO' "$pane" || fail "monochrome menu row in reverse video"
grep -q $'\e\[4[0-7]m' "$pane" && fail "colours on a monochrome terminal"
tm send-keys q q
for ((i = 0; i < 200; i++)); do
  capture
  [ "$(grep -c 'EXIT=0' "$pane")" -ge 2 ] && break
  sleep 0.05
done
[ "$(grep -c 'EXIT=0' "$pane")" -ge 2 ] || fail "monochrome termdemo did not end"

echo "PASS: $((${#keys[@]} / 2)) keys, mouse press and release, terminal restored"
exit 0
