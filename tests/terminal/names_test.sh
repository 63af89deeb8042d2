#!/usr/bin/env bash
# File names on a real terminal: a name typed into the file dialog in UTF-8
# is made under those bytes, shows in the window's title, and is listed by
# its characters next time; a name that is no UTF-8 is listed with its
# stray byte as a PC glyph, never sent raw.
set -u
. "$(dirname "$0")/session.sh"

start_shell
printf 'stray\n' >"$work/bad$(printf '\xff').txt"

run_tiva
key F3
wait_until has 'Open File' || fail "F3 opened no file dialog"
tm send-keys -l 'résumé.txt'
wait_until has '║résumé.txt' || fail "the typed name is not shown in the path field"
key Enter
wait_until row_has 1 'résumé.txt' || fail "the new window's title does not show the name"
tm send-keys -l 'é'
key F2
wait_until test -e "$work/résumé.txt" || fail "F2 made no résumé.txt"
[ "$(od -An -tx1 "$work/résumé.txt" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')" = "c3 a9" ] ||
  fail "résumé.txt holds $(od -An -tx1 "$work/résumé.txt")"
key M-x
wait_until terminal_given_back || fail "the terminal was not given back"

run_tiva '*.txt'
wait_until has ' résumé.txt            2' || fail "the UTF-8 name is not listed by its characters"
has " bad$(printf '\xc2\xa0').txt              6" || fail "the name that is no UTF-8 is not listed with its PC glyph"
key M-x
wait_until terminal_given_back || fail "the terminal was not given back"
echo "PASS: a typed UTF-8 name made, titled and listed; a name that is no UTF-8 listed safely"
