#!/usr/bin/env bash
# The emergency ways out, as a user meets them: with two changed windows and
# one unchanged, every signal that ends a program by default writes both
# changed texts under ".#" names exactly as they stood and gives the
# terminal back (line mode, the normal screen, no mouse reports); a request
# to end ends with status 1, a fault shows the fault text on the normal
# screen and ends with status 3. A fault with nothing changed writes nothing
# and still says what happened. Faults sent from outside during the save of
# a large text do not cut it short.
set -u
. "$(dirname "$0")/session.sh"
start_shell

contact_line='Please send a message to '
fault_lines=(
  'Congratulations. You have discovered a bug in tiva.'
  "All your files have been saved with '.#' extensions."
  'indicating how, when, and - if possible - why the error'
  'occurred. Thank you.'
  'Abnormal program termination'
)

# Three files, c on top; c and b get a letter typed at their start.
# A run ended by a signal leaves its journals: each run starts without them.
start_three() {
  rm -rf "$work"/*.txt "$work"/*.# "$work/state"
  printf 'alpha\r\n' >"$work/a.txt"
  printf 'bravo\r\n' >"$work/b.txt"
  printf 'charlie\r\n' >"$work/c.txt"
  run_tiva a.txt b.txt c.txt
  wait_until has 'charlie' || fail "c.txt is not shown"
}
change_two() {
  key C
  wait_until has 'Ccharlie' || fail "typing into c.txt"
  key F6
  wait_until row_has 3 'bravo' || fail "F6 did not bring b.txt up"
  key B
  wait_until has 'Bbravo' || fail "typing into b.txt"
}

# The normal screen is shown again and no mouse report is asked for.
screen_given_back() { [ "$(tm display -p '#{alternate_on}#{mouse_any_flag}#{mouse_button_flag}#{mouse_all_flag}')" = 0000 ]; }

# Each signal and the exit status it ends the editor with.
signals=(
  TERM:1 HUP:1 INT:1 QUIT:1 USR1:1 USR2:1 ALRM:1 VTALRM:1 PROF:1 XCPU:1 IO:1 PWR:1 STKFLT:1 RTMIN:1 RTMAX:1
  SEGV:3 ABRT:3 SYS:3 TRAP:3
)
for entry in "${signals[@]}"; do
  signal=${entry%:*} want=${entry#*:}
  start_three
  change_two
  kill -s "$signal" "$(cat "$work/.pid")"
  status=$(exit_status)
  [ "$status" = "$want" ] || fail "SIG$signal: exit status $status, not $want"
  [ "$(bytes "$work/c.txt.#")" = "$(printf 'Ccharlie\r\n' | od -An -c | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')" ] ||
    fail "SIG$signal: c.txt.# holds $(bytes "$work/c.txt.#" 2>&1)"
  [ "$(bytes "$work/b.txt.#")" = "$(printf 'Bbravo\r\n' | od -An -c | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')" ] ||
    fail "SIG$signal: b.txt.# holds $(bytes "$work/b.txt.#" 2>&1)"
  [ -e "$work/a.txt.#" ] && fail "SIG$signal: the unchanged a.txt got an emergency copy"
  [ "$(cat "$work/a.txt")" = $'alpha\r' ] || fail "SIG$signal: a.txt changed"
  [ "$(stat -c %a "$work/c.txt.#")" = 600 ] || fail "SIG$signal: c.txt.# is not for the owner only"
  wait_until has_line "EXIT=$want" || fail "SIG$signal: the shell did not come back"
  screen_given_back || fail "SIG$signal: the alternate screen or mouse reports were left on"
  if [ "$want" = 3 ]; then
    for line in "${fault_lines[@]}"; do has_line "$line" || fail "SIG$signal: no line '$line'"; done
    grep -q "^${contact_line}..*" "$pane" || fail "SIG$signal: no contact line"
  else
    wait_until lacks 'Congratulations' || fail "SIG$signal: the fault text was shown"
  fi
  terminal_given_back || fail "SIG$signal: the terminal was not given back"
done

# A fault with nothing changed.
start_three
kill -SEGV "$(cat "$work/.pid")"
[ "$(exit_status)" = 3 ] || fail "fault without changes: status is not 3"
wait_until has_line 'EXIT=3' || fail "fault without changes: no shell"
for line in "${fault_lines[@]}"; do has_line "$line" || fail "fault without changes: no line '$line'"; done
ls "$work"/*.# >/dev/null 2>&1 && fail "fault without changes wrote $(ls "$work"/*.#)"
terminal_given_back || fail "fault without changes: terminal not given back"

# An old copy under the plain name stays; the new one takes the next free
# name, and the fault text says where it went.
start_three
printf 'old copy' >"$work/c.txt.#"
change_two
kill -SEGV "$(cat "$work/.pid")"
[ "$(exit_status)" = 3 ] || fail "fault over an old copy: status is not 3"
wait_until has_line 'EXIT=3' || fail "fault over an old copy: no shell"
[ "$(cat "$work/c.txt.#")" = 'old copy' ] || fail "fault over an old copy: the old c.txt.# was written over"
[ "$(head -c 8 "$work/c.txt.1.#")" = 'Ccharlie' ] || fail "fault over an old copy: no c.txt.1.#"
has_line "All your files have been saved with '.#' extensions." || fail "fault over an old copy: no saved line"
has_line "c.txt was saved as c.txt.1.#" || fail "fault over an old copy: the new name is not shown"

# A request to end, then faults sent from outside while the large text is
# being saved: the copy is whole.
rm -f "$work"/*.txt "$work"/*.#
yes "$(printf 'y%.0s' {1..100})" | head -n 300000 | sed 's/$/\r/' >"$work/big.txt"
{ printf 'Q'; cat "$work/big.txt"; } >"$work/want"
run_tiva big.txt
wait_until has 'yyyy' || fail "big.txt is not shown"
key Q
wait_until has 'Qyyy' || fail "typing into big.txt"
pid=$(cat "$work/.pid")
kill -TERM "$pid"
# The request must be taken first: pending together, the fault would be (the
# lower number goes first). It is taken once the process's pending set lacks
# it (or the process has gone).
term_taken() {
  local pending
  pending=$(awk '/^ShdPnd:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) || return 0
  [ -z "$pending" ] || (((16#$pending & (1 << ($(kill -l TERM) - 1))) == 0))
}
wait_until term_taken || fail "SIGTERM was not taken"
sent=0
while kill -SEGV "$pid" 2>/dev/null; do sent=$((sent + 1)); done
status=$(exit_status)
[ "$status" = 1 ] || fail "SIGTERM, then SIGSEGV from outside: exit status $status, not 1"
cmp -s "$work/big.txt.#" "$work/want" ||
  fail "SIGTERM, then $sent SIGSEGV from outside: big.txt.# is $(stat -c %s "$work/big.txt.#" 2>&1) bytes, not $(stat -c %s "$work/want")"
terminal_given_back || fail "SIGTERM, then SIGSEGV: the terminal was not given back"

echo "PASS: ${#signals[@]} signals save the changed texts and give the terminal back; $sent faults sent during a save did not cut it short"
