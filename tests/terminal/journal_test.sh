#!/usr/bin/env bash
# kill -9, which no handler sees, at a spread of moments: after typing, a
# paste, Ctrl-K, a replace-all and an undo, 0.1 s after a key, and during the
# save of a large file. Each time the next start asks about the unsaved
# changes (or, when the save was whole, needs not), and the recovered text,
# saved, is the text of the last completed step byte for byte. The work tree
# (a git repository) holds nothing new at any point before that save: the
# journals live in the state directory.
set -u
. "$(dirname "$0")/session.sh"
command -v git >/dev/null || { echo "SKIP: git is not installed"; exit 77; }
start_shell

tree=$work/tree
mkdir -p "$tree"
git -C "$tree" init -q
base=$'alpha cat\nbravo cat\ncharlie\n'
printf '%s' "$base" >"$tree/a.txt"
git -C "$tree" add a.txt
git -C "$tree" -c user.name=t -c user.email=t@t commit -qm base

# The text after each step, and what the pane shows once it is done.
texts=(
  $'Xalpha cat\nbravo cat\ncharlie\n'
  $'XP1alpha cat\nbravo cat\ncharlie\n'
  $'XP1alpha cat\ncharlie\n'
  $'XP1alpha cow\ncharlie\n'
  $'XP1alpha cat\ncharlie\n'
)
step() {
  case $1 in
    0) key X; wait_until has 'Xalpha cat' ;;
    1) tm set-buffer P1; tm paste-buffer -p; wait_until has 'XP1alpha' ;;
    2) key Down; key C-k; wait_until lacks 'bravo' ;;
    3) key C-t; key r; wait_until has 'Search for'
       tm send-keys -l cat; key Tab; tm send-keys -l cow
       key Tab; key Down; key Down; key Down; key Down; key Space; key Enter
       wait_until has '1 replaced' ;;
    4) key C-z; wait_until has 'XP1alpha cat' ;;
  esac
}

nothing_new() {
  local status
  status=$(git -C "$tree" status --porcelain)
  [ -z "$status" ] || fail "$1: the work tree holds new files: $status"
}

kill_now() {
  kill -KILL "$(cat "$work/.pid")"
  wait_until test -s "$work/.status" || fail "tiva did not end on kill -9"
}

# Starts the editor on the file again, answers the recovery question Yes,
# saves, and compares the file with the text wanted.
recover_and_check() {
  local file=$1 want=$2 what=$3
  run_tiva "$file"
  wait_until has 'Recover them?' || fail "$what: no recovery question"
  nothing_new "$what, asked"
  key y
  wait_until lacks 'Recover them?' || fail "$what: the question stays"
  key F2
  local i
  for ((i = 0; i < 200; i++)); do
    [ "$(cat "$file")" = "$(printf '%s' "$want")" ] && [ "$(wc -c <"$file")" = "$(printf '%s' "$want" | wc -c)" ] && break
    sleep 0.05
  done
  cmp -s "$file" <(printf '%s' "$want") || fail "$what: recovered $(od -c "$file" | head -5)"
  key M-x
  [ "$(exit_status)" = 0 ] || fail "$what: tiva did not end"
}

reset_file() {
  git -C "$tree" checkout -q -- a.txt
  rm -f "$tree"/*.BAK
  rm -rf "$work/state"
}

# After each completed step.
for ((k = 0; k < ${#texts[@]}; k++)); do
  reset_file
  run_tiva "$tree/a.txt"
  wait_until has 'alpha cat' || fail "a.txt is not shown"
  for ((s = 0; s <= k; s++)); do step "$s" || fail "step $s did not complete"; done
  kill_now
  nothing_new "killed after step $k"
  recover_and_check "$tree/a.txt" "${texts[$k]}" "killed after step $k"
done

# Killed 0.1 s after a key, whether or not it was handled: one of the two
# texts around it.
reset_file
run_tiva "$tree/a.txt"
wait_until has 'alpha cat' || fail "a.txt is not shown"
step 0
key Y
sleep 0.1
kill_now
nothing_new "killed 0.1 s after a key"
run_tiva "$tree/a.txt"
wait_until has 'Recover them?' || fail "0.1 s after a key: no recovery question"
key y
wait_until lacks 'Recover them?' || fail "0.1 s after a key: the question stays"
key F2
wait_until lacks 'SAVING' || true
for ((i = 0; i < 200; i++)); do
  case "$(cat "$tree/a.txt")" in "XYalpha cat"* | "Xalpha cat"*) break ;; esac
  sleep 0.05
done
got=$(cat "$tree/a.txt")
[ "$got" = "$(printf '%s' "${texts[0]}")" ] || [ "$got" = "$(printf '%s' "XY${texts[0]#X}")" ] ||
  fail "0.1 s after a key: recovered $(od -c "$tree/a.txt" | head -3)"
key M-x
exit_status >/dev/null

# During the save of a large file: the file holds the old text or the new
# one, and the next start gives the new one back, with a question when the
# save did not end.
line=$(printf 'line of a large file %.0s' {1..3})
for ((i = 0; i < 2000000; i++)); do echo "$line"; done >"$work/big.txt" 2>/dev/null || true
for pause in 0.02 0.1 0.3; do
  rm -rf "$work/state" "$work"/big.txt.BAK "$work"/.tiva-*
  head -c 60000000 "$work/big.txt" >"$tree/big.txt"
  cp "$tree/big.txt" "$work/old.txt"
  run_tiva "$tree/big.txt"
  wait_until has 'line of a large file' || fail "big.txt is not shown"
  key Z
  wait_until has 'Zline of' || fail "typing into big.txt"
  key F2
  sleep "$pause"
  kill_now
  { printf 'Z'; cat "$work/old.txt"; } >"$work/new.txt"
  run_tiva "$tree/big.txt"
  if wait_until has 'Recover them?'; then
    key y
    wait_until lacks 'Recover them?' || fail "save at ${pause}s: the question stays"
    key F2
    for ((i = 0; i < 400; i++)); do cmp -s "$tree/big.txt" "$work/new.txt" && break; sleep 0.05; done
  fi
  cmp -s "$tree/big.txt" "$work/new.txt" || fail "save at ${pause}s: big.txt is not the text typed"
  key M-x
  wait_until has 'Would you like' && key n
  exit_status >/dev/null
  rm -f "$tree/big.txt" "$tree"/big.txt.BAK "$tree"/.tiva-*
done

echo "PASS: kill -9 after every step, 0.1 s after a key and during a save; every text recovered"
exit 0
