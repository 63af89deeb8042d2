#!/usr/bin/env bash
# Ends tiva in tmux by the signals that end it (SIGTERM, SIGHUP, SIGINT,
# SIGQUIT, the user and timer signals, SIGXCPU, SIGSEGV, SIGBUS, SIGFPE,
# SIGILL, SIGABRT, SIGSYS, SIGTRAP) while it types into a file window and an
# untitled window, while a dialog is open, and during the save of a large
# file; SIGTERM in the middle of fast typing (the copy then holds a first
# part of what was typed, never a torn text); and by killing its terminal
# (the tmux session). Each time the ".#"
# copies hold exactly the typed texts, the exit status is 1 for a request to
# end and 3 for a fault, a fault prints its message, and the shell gets a
# sane terminal back. During a save, the file or its backup still holds what
# the file had before.
set -u

. "$(dirname "$0")/session.sh"
injected=0

# A shell in a fresh session, in the directory run/ with the file a.txt
# (instead of the shared one in the scratch directory itself).
start_shell() {
  stop_server
  rm -rf "$work/run" "$work/.pid" "$work/state"
  mkdir -p "$work/run"
  printf 'one\r\ntwo\r\n' >"$work/run/a.txt"
  new_session "$work/run"
}

# tiva with the given arguments; its process id in $work/.pid.
start_tiva() {
  tm send-keys "clear; sh -c 'echo \$\$ >\"$work/.pid\"; exec \"$tiva\" $*' 2>\"$work/stderr\"; echo EXIT=\$?" Enter
  wait_until has 'F10' || fail "tiva did not start"
}

# Types into an untitled window and into a.txt; each text is waited for.
type_texts() {
  tm send-keys M-f n
  wait_until has 'noname.txt' || fail "no untitled window"
  tm send-keys -l 'hello there'
  wait_until has 'hello there' || fail "typing into the untitled window"
  tm send-keys F6
  tm send-keys -l 'xyz'
  wait_until has 'xyzone' || fail "typing into a.txt"
}

# The terminal is back in good order: the shell echoes and reads lines.
check_terminal() { terminal_given_back || fail "terminal modes after $1"; }

expect_copies() {
  local what=$1
  [ -f "$work/run/a.txt.#" ] || fail "$what: no a.txt.# copy"
  [ "$(od -An -c "$work/run/a.txt.#")" = "$(printf 'xyzone\r\ntwo\r\n' | od -An -c)" ] ||
    fail "$what: a.txt.# holds $(od -An -c "$work/run/a.txt.#")"
  [ -f "$work/run/noname.txt.#" ] || fail "$what: no noname.txt.# copy"
  [ "$(od -An -c "$work/run/noname.txt.#")" = "$(printf 'hello there' | od -An -c)" ] ||
    fail "$what: noname.txt.# holds $(od -An -c "$work/run/noname.txt.#")"
  [ "$(cat "$work/run/a.txt")" = "$(printf 'one\r\ntwo\r\n')" ] || fail "$what: a.txt itself changed"
  [ "$(stat -c %a "$work/run/a.txt.#")" = 600 ] || fail "$what: a.txt.# is readable by others"
}

status_of() {
  case $1 in
    SEGV | BUS | FPE | ILL | ABRT | SYS | TRAP) echo 3 ;;
    *) echo 1 ;;
  esac
}

for sig in ${TIVA_SIGNALS:-TERM HUP INT QUIT USR1 USR2 ALRM VTALRM PROF XCPU SEGV BUS FPE ILL ABRT SYS TRAP}; do
  for when in typing dialog; do
    start_shell
    start_tiva a.txt
    type_texts
    if [ $when = dialog ]; then
      tm send-keys F3
      wait_until has 'Open File' || fail "no file dialog"
    fi
    kill -"$sig" "$(cat "$work/.pid")"
    injected=$((injected + 1))
    status=$(status_of "$sig")
    wait_until has_line "EXIT=$status" || fail "SIG$sig $when: exit status not $status"
    expect_copies "SIG$sig $when"
    if [ "$status" = 3 ]; then
      has 'Congratulations. You have discovered a bug in tiva.' || fail "SIG$sig: no fault message"
      grep -q 'Abnormal program termination' "$work/stderr" || fail "SIG$sig: no abort message"
    fi
    check_terminal "SIG$sig $when"
  done
done

# A signal in the middle of fast typing: the copy holds the file with
# some first part of the burst typed in, never a torn or mixed text.
burst=$(printf 'abcdefghij%.0s' {1..24})
torn=''
for pause in 0.01 0.02 0.04 0.06 0.1; do
  start_shell
  start_tiva a.txt
  wait_until has 'two' || fail "a.txt not shown"
  pid=$(cat "$work/.pid")
  # Ten bursts of a tenth each, the signal while they arrive.
  (for ((k = 0; k < 24; k += 1)); do tm send-keys -l "${burst:$((k * 10)):10}"; done) &
  sleep "$pause"
  kill -TERM "$pid"
  wait
  injected=$((injected + 1))
  # What is still typed after the end goes to the shell, on the same line.
  wait_until has "EXIT=1" || fail "SIGTERM in a burst: exit status not 1"
  if [ -f "$work/run/a.txt.#" ]; then
    copy=$(cat "$work/run/a.txt.#")
    typed=${copy%%one$'\r'*}
    [ "$copy" = "${typed}one"$'\r\n'"two"$'\r' ] && [ "${burst#"$typed"}" != "$burst" -o -z "$typed" ] &&
      [ "${burst:0:${#typed}}" = "$typed" ] || fail "SIGTERM in a burst: a.txt.# is torn: $(od -c "$work/run/a.txt.#" | head -3)"
    torn="$torn ${#typed}"
  fi
done
echo "burst lengths in the copies:$torn"

# The terminal killed: tmux closes the pane, the program gets SIGHUP.
start_shell
start_tiva a.txt
type_texts
pid=$(cat "$work/.pid")
tm kill-session
injected=$((injected + 1))
for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "tiva still runs after its terminal was killed"
expect_copies "kill-session"

# A signal during the save of a large file, at several moments of it (the
# backup copy, the write): the copy holds the text, and the file or its
# backup holds what the file had.
state() {
  local f=$1
  if [ ! -e "$f" ]; then echo none
  elif cmp -s "$f" "$work/old"; then echo old
  elif [ "$(head -c 3 "$f")" = Qxx ] && [ "$(stat -c %s "$f")" = $(($(stat -c %s "$work/old") + 1)) ]; then echo new
  else echo partial
  fi
}
phases=""
for sig in TERM SEGV; do
  for pause in 0 0.01 0.03 0.06 0.3; do
    start_shell
    yes "$(printf 'x%.0s' {1..200})" | head -n 200000 | sed 's/$/\r/' >"$work/run/big.txt"
    cp "$work/run/big.txt" "$work/old"
    start_tiva big.txt
    wait_until has 'big.txt' || fail "big.txt not opened"
    tm send-keys -l 'Q'
    wait_until has 'Qxxx' || fail "typing into big.txt"
    tm send-keys F2
    sleep "$pause"
    kill -"$sig" "$(cat "$work/.pid")"
    injected=$((injected + 1))
    wait_until has "EXIT=" || fail "SIG$sig during a save: tiva did not end"
    file=$(state "$work/run/big.txt") backup=$(state "$work/run/big.txt.BAK") copy=$(state "$work/run/big.txt.#")
    phases="$phases SIG$sig@${pause}s:file=$file,bak=$backup,copy=$copy"
    [ "$file" = old ] || [ "$backup" = old ] ||
      fail "SIG$sig during a save: neither big.txt nor big.BAK holds the old text ($file, $backup)"
    [ "$copy" = new ] || [ "$file" = new ] || {
      ls -la "$work/run" >&2; od -c "$work/run/big.txt.#" | head -3 >&2; od -c "$work/run/big.txt.#" | tail -3 >&2
      fail "SIG$sig during a save: the text is lost (copy $copy, file $file)"
    }
    [ "$copy" = none ] || [ "$copy" = new ] || fail "SIG$sig during a save: big.txt.# is $copy"
    check_terminal "SIG$sig during a save"
  done
done
echo "save phases hit:$phases"

echo "PASS: $injected signals and terminal kills, every .# copy exact, terminal given back"
exit 0
