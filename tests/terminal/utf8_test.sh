#!/usr/bin/env bash
# Character sets on a real terminal: a UTF-8 file shows its characters (a
# wide one over two cells, the frame after it in its place), an é typed into
# it is saved as its UTF-8 bytes, and a PC file still shows its PC glyphs.
set -u
. "$(dirname "$0")/session.sh"

start_shell
printf 'caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xe2\x80\x94 ok\n' >"$work/u.txt"
printf '\xc9\xcd\xcd\xbb caf\x82\r\n' >"$work/pc.txt"

run_tiva u.txt
wait_until has 'café 日本 — ok' || fail "the UTF-8 text is not shown as its characters"
# The right frame stays in the last column: the wide characters took two
# cells each, and nothing after them shifted.
capture
[ "$(sed -n 3p "$pane" | sed 's/ *$//' | tail -c 4)" = '║' ] || fail "the frame after wide characters moved"
keys End
key Left
key Left
key Left
tm send-keys -l 'é'
wait_until has 'café 日本 —é ok' || fail "typing é"
key F2
# The backup is linked before the new text is renamed over the name: wait
# for the text itself.
saved() {
  [ "$(od -An -tx1 "$work/u.txt" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')" = \
    "63 61 66 c3 a9 20 e6 97 a5 e6 9c ac 20 e2 80 94 c3 a9 20 6f 6b 0a" ]
}
wait_until saved || fail "u.txt holds $(od -An -tx1 "$work/u.txt")"
[ -e "$work/u.txt.BAK" ] || fail "F2 wrote no u.txt.BAK"
key M-x
wait_until terminal_given_back || fail "the terminal was not given back"

run_tiva pc.txt
wait_until has '╔══╗ café' || fail "the PC text does not show its PC glyphs"
key M-x
wait_until terminal_given_back || fail "the terminal was not given back"
echo "PASS: a UTF-8 file shown as its characters, é typed and saved as UTF-8, a PC file in its PC glyphs"
