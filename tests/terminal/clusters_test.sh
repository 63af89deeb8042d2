#!/usr/bin/env bash
# Every script drawn whole on a real terminal: each row read back from tmux
# is the text's clusters (or the marked placeholders of what terminals draw
# at no agreed width), the right frame in its column, after drawing,
# scrolling, an edit and a resize alike. The widths are tmux's own, which
# the editor also learns by its probes.
set -u
. "$(dirname "$0")/session.sh"

start_shell
# One line per script, then lines enough to scroll.
{
  printf 'नमस्ते दुनिया\n'                  # Devanagari: 10 cells
  printf 'สวัสดีครับ\n'                     # Thai: 7
  printf 'بِسْمِ اللَّهِ\n'                  # Arabic with marks: 8
  printf 'Vie\xcc\xa3\xcc\x82t \xc3\x8a\xcc\x84\n' # two marks on a letter, and a pair that composes to none: 6
  printf '👍🏽 ok\n'                        # a skin tone: 4 + 3
  printf '👨‍👩‍👧 🇩🇪 1️⃣ x\n'                 # ZWJ family, flag, keycap: 2 + 1 + 2 + 1 + 1 + 1 + 1
  printf 'a\xe2\x80\x8bb\xe2\x81\xa0c\xe2\x80\x8d d \xe1\x85\xa1 \xcd\xb8 \xef\xb7\x90 \xf3\xa0\x80\x81 e\n'
  printf 'abcd\xc3\xa9\n'
  for i in $(seq 1 40); do printf 'line %s\n' "$i"; done
} >"$work/c.txt"
# The rows as the text's clusters, each padded to the window's 78 cells.
texts=('नमस्ते दुनिया' 'สวัสดีครับ' 'بِسْمِ اللَّهِ' 'Việt Ê̄' '👍🏽 ok' '👨‍👩‍👧 🇩🇪 1️⃣ x' 'a�b�c d � � � � e' 'abcdé')
cells=(10 7 8 6 7 9 17 5)
expected_row() { printf '║%s%*s║' "${texts[$1]}" $((78 - cells[$1])) ''; }
rows_shown() {
  local first=$1 i
  for i in "${!texts[@]}"; do
    [ $((first + i)) -ge 2 ] || continue
    row_is $((first + i)) "$(expected_row "$i")" || return 1
  done
}
check_rows() {
  wait_until rows_shown "$1" || {
    local i want=""
    for i in "${!texts[@]}"; do want+="$(expected_row "$i")"$'\n'; done
    fail "$2" "$want"
  }
}

run_tiva c.txt
check_rows 2 "the clusters are not drawn whole in their cells"
# The text scrolls by four lines and back.
for _ in $(seq 1 24); do key Down; done
check_rows -2 "scrolling down left a stale cell"
key C-Home
check_rows 2 "scrolling back left a stale cell"
# A zero-width space typed into "abcdé" is a placeholder of its own.
for _ in $(seq 1 7); do key Down; done
key Home
key Right
key Right
tm send-keys -l $'\u200b'
texts[7]='ab�cdé'
cells[7]=6
check_rows 2 "a zero-width space typed left a stale cell"
# A narrower terminal and back: every row drawn again in its cells.
tm resize-window -x 60 -y 25
wait_until lacks "$(expected_row 0)" || fail "the window did not follow the narrower terminal"
tm resize-window -x 80 -y 25
check_rows 2 "a resize left a stale cell"
key M-x
wait_until has '?' || fail "no question for the changed c.txt"
key n
wait_until terminal_given_back || fail "the terminal was not given back"
echo "PASS: Devanagari, Thai, Arabic, marks, emoji sequences and format characters drawn whole in their cells"
