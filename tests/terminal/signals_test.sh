#!/usr/bin/env bash
# The emergency ways out, as a user meets them: with two changed windows and
# one unchanged, SIGTERM, SIGHUP and SIGINT write both changed texts under
# ".#" names exactly as they stood, end with status 1 and give the terminal
# back; SIGSEGV does the same, shows the fault text on the normal screen and
# ends with status 3; a fault with nothing changed writes nothing and still
# says what happened.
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
start_three() {
  rm -f "$work"/*.txt "$work"/*.#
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

for signal in TERM HUP INT SEGV; do
  start_three
  change_two
  kill -"$signal" "$(cat "$work/.pid")"
  status=$(exit_status)
  if [ "$signal" = SEGV ]; then want=3; else want=1; fi
  [ "$status" = "$want" ] || fail "SIG$signal: exit status $status, not $want"
  [ "$(bytes "$work/c.#")" = "$(printf 'Ccharlie\r\n' | od -An -c | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')" ] ||
    fail "SIG$signal: c.# holds $(bytes "$work/c.#" 2>&1)"
  [ "$(bytes "$work/b.#")" = "$(printf 'Bbravo\r\n' | od -An -c | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')" ] ||
    fail "SIG$signal: b.# holds $(bytes "$work/b.#" 2>&1)"
  [ -e "$work/a.#" ] && fail "SIG$signal: the unchanged a.txt got an emergency copy"
  [ "$(cat "$work/a.txt")" = $'alpha\r' ] || fail "SIG$signal: a.txt changed"
  [ "$(stat -c %a "$work/c.#")" = 600 ] || fail "SIG$signal: c.# is not for the owner only"
  wait_until has_line "EXIT=$want" || fail "SIG$signal: the shell did not come back"
  if [ "$signal" = SEGV ]; then
    for line in "${fault_lines[@]}"; do has_line "$line" || fail "SIGSEGV: no line '$line'"; done
    grep -q "^${contact_line}..*" "$pane" || fail "SIGSEGV: no contact line"
  else
    has 'Congratulations' && fail "SIG$signal: the fault text was shown"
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

echo "PASS: SIGTERM, SIGHUP, SIGINT and SIGSEGV save the changed texts and give the terminal back"
