#!/usr/bin/env bash
# Standard input and view-only windows from the shell: "-" after a pipe of
# three lines, with the keys typed afterwards reaching the editor from the
# terminal and Exit asking about the unsaved text; an empty pipe; a writer
# that goes on, stopped by Esc with what came kept; "-- -" naming a file;
# "-" refused twice and from the terminal itself; and -R, whose window
# refuses a typed key and closes without a question.
set -u
. "$(dirname "$0")/session.sh"

question='Would you like to save'

# Refused before anything is shown: no terminal needed.
"$tiva" - - </dev/null >"$work/out" 2>"$work/err"
[ $? = 2 ] || fail "a second - did not end with status 2"
grep -q '^tiva: standard input can be read only once$' "$work/err" || fail "a second -: $(cat "$work/err")"
[ -s "$work/out" ] && fail "a second - wrote to standard output: $(cat "$work/out")"

start_shell
# The text on a row of the window, framed on the left and blank after it.
text_is() { [[ "$(row "$1")" == "$2 "* ]]; }

# Starts the editor behind a pipe from the shell command given.
run_piped() {
  rm -f "$work/.pid" "$work/.status"
  tm send-keys "clear; $1 | sh -c 'echo \$\$ >.pid; exec \"\$0\" \"\$@\"' $(printf '%q' "$tiva") $2; echo \$? >.status; echo EXIT=\$(cat .status)" Enter
  wait_until test -s "$work/.pid" || fail "tiva did not start"
}

# Three lines from a pipe; then keys come from the terminal.
run_piped "printf 'a\\nb\\nc\\n'" -
wait_until row_has 2 'a' || fail "the piped text is not shown"
wait_until row_has 1 'noname.txt' || fail "the window has a name"
text_is 2 '║a' && text_is 3 '║b' && text_is 4 '║c' || fail "the three lines" $'║a\n║b\n║c'
key x
wait_until text_is 2 '║xa' || fail "a key typed after the pipe did not reach the editor" '║xa'
key M-x
wait_until has "$question" || fail "Exit did not ask about the text read"
key n
[ "$(exit_status)" = 0 ] || fail "Exit after No: status $(cat "$work/.status")"
terminal_given_back || fail "terminal not given back after the piped text"

# An empty pipe: one empty line, still a text nobody saved.
run_piped "printf ''" -
wait_until row_has 1 'noname.txt' || fail "no window for an empty pipe"
key M-x
wait_until has "$question" || fail "Exit did not ask about the empty input"
key n
[ "$(exit_status)" = 0 ] || fail "Exit after an empty pipe: status $(cat "$work/.status")"

# A writer that goes on: the lines read show, Esc keeps them.
run_piped "(echo \$BASHPID >.writer; printf 'one\\ntwo\\n'; exec sleep 600)" -
wait_until has 'READING FILE... 2 lines read' || fail "no count of the lines read" 'READING FILE... 2 lines read'
key Escape
wait_until has 'Input stopped after 2 lines' || fail "Esc did not stop the reading"
text_is 2 '║one' && text_is 3 '║two' || fail "the lines read before Esc" $'║one\n║two'
key y
wait_until text_is 2 '║yone' || fail "a key after the stop did not reach the editor" '║yone'
key M-x
wait_until has "$question" || fail "Exit did not ask after the stop"
key n
# The shell waits for the whole pipeline, the writer too.
wait_until has 'Bugs, questions? Internet: ' || fail "Exit after the stop did not end the editor"
kill "$(cat "$work/.writer")" 2>/dev/null
[ "$(exit_status)" = 0 ] || fail "Exit after the stop: status $(cat "$work/.status")"

# "--" ends the options: "-" is a file's name.
printf 'dash\n' >"$work/-"
run_tiva -- -
wait_until text_is 2 '║dash' || fail "-- - did not open the file named -" '║dash'
key M-x
[ "$(exit_status)" = 0 ] || fail "Exit from the file named -: status $(cat "$work/.status")"

# Standard input the terminal itself.
rm -f "$work/.status"
tm send-keys "clear; $(printf '%q' "$tiva") -; echo \$? >.status" Enter
[ "$(exit_status)" = 2 ] || fail "- from the terminal: status $(cat "$work/.status")"
wait_until has 'tiva: standard input is a terminal' || fail "no message for - from the terminal"

# View only: a typed key changes nothing, Exit asks nothing.
printf 'kept\n' >"$work/v.txt"
run_tiva -R v.txt
wait_until text_is 2 '║kept' || fail "-R v.txt did not open" '║kept'
wait_until row_has 23 '[View]' || fail "no view-only mark on the frame"
key x
wait_until has 'View only: this text cannot be changed' || fail "the refused key said nothing"
text_is 2 '║kept' || fail "a typed key changed the view-only text" '║kept'
key M-x
[ "$(exit_status)" = 0 ] || fail "Exit from the view: status $(cat "$work/.status")"
[ "$(bytes "$work/v.txt")" = 'k e p t \n' ] || fail "v.txt holds $(bytes "$work/v.txt")"
[ -e "$work/v.BAK" ] && fail "the view wrote a backup"

echo "PASS: - from pipes (three lines, empty, stopped by Esc), -- -, - refused twice and from the terminal, -R"
exit 0
