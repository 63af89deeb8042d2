# Shared by the terminal tests that drive the editor as a user does: a
# scratch directory, a tmux server of its own at 80 x 25 (or the size given
# to start_shell) running a plain shell there, polling helpers and a cleanup
# that runs whatever happens. Source it, then call start_shell [COLUMNS
# ROWS]; run_tiva ARGS... starts the editor in that shell and records its
# process id; exit_status waits for it to end.

tiva=${TIVA_TIVA:?TIVA_TIVA names the built tiva program}
[ -x "$tiva" ] || { echo "FAIL: $tiva is not built"; exit 1; }
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tiva-term.XXXXXX")
socket="tiva-term-$$-$RANDOM"
pane="$work/.pane"
tm() { LANG=C.UTF-8 tmux -u -f /dev/null -L "$socket" "$@"; }
cleanup() {
  if [ -s "$work/.pid" ]; then kill -KILL "$(cat "$work/.pid")" >/dev/null 2>&1; fi
  tm kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Arguments go to capture-pane (-e keeps the colours).
capture() { tm capture-pane -p "$@" >"$pane" 2>/dev/null; }
# Polls the pane until the test (a command on the captured pane) passes or
# about 10 s have gone.
wait_until() {
  local i
  for ((i = 0; i < 200; i++)); do
    capture
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
has() { grep -qF -- "$1" "$pane"; }
lacks() { ! grep -qF -- "$1" "$pane"; }
has_line() { grep -qxF -- "$1" "$pane"; }
# Screen row (0 to rows - 1) without trailing blanks.
row() { sed -n "$(($1 + 1))p" "$pane" | sed 's/ *$//'; }
row_is() { [ "$(row "$1")" = "$2" ]; }
row_has() { row "$1" | grep -qF -- "$2"; }

# A second argument is what was expected, shown before the pane.
fail() {
  echo "FAIL: $1"
  if [ $# -ge 2 ]; then
    echo "--- expected"
    printf '%s\n' "$2"
  fi
  capture
  echo "--- pane"
  cat "$pane"
  exit 1
}

# The terminal's size, set by start_shell.
columns=80
rows=25

# Ends the tmux server, if one runs, and waits until it is gone: kill-server
# returns before the server has exited, and a session started meanwhile
# reaches the dying server ("server exited unexpectedly").
stop_server() {
  local i
  tm kill-server >/dev/null 2>&1
  for ((i = 0; i < 200; i++)); do
    case $(tm has-session 2>&1) in
      *"no server running"* | *"error connecting"*) return 0 ;;
    esac
    sleep 0.05
  done
}

# A detached session at columns x rows in directory dir, running the shell.
new_session() {
  local dir=$1
  tm new-session -d -x "$columns" -y "$rows" -c "$dir" \
    "env PS1='$ ' HOME='$work' XDG_STATE_HOME='$work/state' HISTFILE=/dev/null LANG=C.UTF-8 TERM=xterm-256color bash --norc --noprofile -i" ||
    fail "tmux did not start"
  wait_until has '$' || fail "no shell prompt"
}

start_shell() {
  columns=${1:-80}
  rows=${2:-25}
  new_session "$work"
}

# Starts the editor in the shell with these arguments (quoted for the shell
# as they are given) and waits until its status line is painted.
run_tiva() {
  local words="" w
  for w in "${tiva_env[@]}" "$tiva" "$@"; do words+=" $(printf '%q' "$w")"; done
  rm -f "$work/.pid" "$work/.status"
  tm send-keys "clear; sh -c 'echo \$\$ >.pid; exec \"\$0\" \"\$@\"'$words; echo \$? >.status; echo EXIT=\$(cat .status)" Enter
  wait_until test -s "$work/.pid" || fail "tiva did not start"
  wait_until status_line_painted || fail "the status line was not painted"
}
# What run_tiva puts before the program: nothing, or env and its settings.
tiva_env=()

# Makes the editor's reads of regular files slow while reads_slowed is in
# force (see tests/terminal/preload/slowread.cpp): each waits a tenth of a
# second, so a load of N blocks of the file takes at least N tenths however
# fast the machine. Call it before run_tiva. A sanitizer runtime the program
# links must come first in the preload list.
slow_reads_library() {
  local lib=${TIVA_SLOWREAD:?TIVA_SLOWREAD names the built read-slowing library} asan
  [ -f "$lib" ] || fail "$lib is not built"
  asan=$(ldd "$tiva" | awk '$1 ~ /^libasan/ { print $3 }')
  tiva_env=(env "LD_PRELOAD=${asan:+$asan:}$lib" "TIVA_SLOW_READS=$work/.slow")
}
reads_slowed() { : >"$work/.slow"; }
reads_at_speed() { rm -f "$work/.slow"; }
# How many reads were slowed since reads_slowed.
slowed_reads() { stat -c %s "$work/.slow" 2>/dev/null || echo 0; }
# Waits until N more reads than before have been slowed (N tenths of a
# second at the least).
wait_for_reads() {
  local goal=$(($(slowed_reads) + $1)) i
  for ((i = 0; i < 400; i++)); do
    [ "$(slowed_reads)" -ge "$goal" ] && return 0
    sleep 0.05
  done
  return 1
}

status_line_painted() { [ -n "$(row $((rows - 1)))" ]; }

# Waits for the editor to end; prints its exit status.
exit_status() {
  local i
  for ((i = 0; i < 200; i++)); do
    if [ -s "$work/.status" ]; then
      cat "$work/.status"
      return 0
    fi
    sleep 0.05
  done
  echo "still running"
}

keys() { tm send-keys "$@"; }
# One key. Esc goes in the form no later byte can change (kitty's CSI 27 u):
# a lone ESC byte is an Esc only if nothing follows it for a tenth of a
# second, and a busy editor would read it together with the next key as an
# Alt key. Every other key is whole in what tmux writes.
key() {
  if [ "$1" = Escape ]; then tm send-keys -l $'\e[27u'; else tm send-keys "$1"; fi
}

# The file's bytes as C escapes, for comparing texts with CR LF.
bytes() { od -An -c "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# The shell works again after the editor: canonical mode and echo.
terminal_given_back() {
  tm send-keys "stty -a | tr ' ;' '\\n\\n' | grep -E '^-?(icanon|echo)\$' | tr '\\n' ' '; echo END" Enter
  wait_until has_line 'icanon echo END'
}
