#!/usr/bin/env bash
# Start-up with too little address space: at every limit between the one the
# program cannot even be loaded under and the one it starts under, it says
# "tiva: not enough memory to start", ends with status 2 and leaves the
# terminal's settings as they were. The limits are found by search, not
# fixed: they move with the build.
set -u
. "$(dirname "$0")/session.sh"

# The sanitizers' runtime reserves terabytes of address space at start.
if ldd "$tiva" | grep -q libasan; then
  echo "SKIP: a sanitizer build cannot start under an address space limit"
  exit 77
fi

start_shell
# One start under a limit in KiB; result is then loader, memory or started.
try_limit() {
  rm -f "$work/.status" "$work/.err"
  tm send-keys "clear; stty -g >.before; (ulimit -v $1; exec $(printf '%q' "$tiva")) 2>.err; echo \$? >.status; stty -g >.after" Enter
  local i
  for ((i = 0; i < 200; i++)); do
    [ -s "$work/.status" ] && break
    capture
    if status_line_painted; then
      tm send-keys M-x
      wait_until test -s "$work/.status" || fail "the program under $1 KiB did not end"
      result=started
      return
    fi
    sleep 0.05
  done
  wait_until test -s "$work/.after" || fail "no settings after the start under $1 KiB"
  case "$(cat "$work/.status")" in
    # The loader says it cannot map the libraries, or under the smallest
    # limits faults itself before anything of the program runs.
    127) result=loader ;;
    139) [ -s "$work/.err" ] && fail "under $1 KiB: a fault: $(cat "$work/.err")"; result=loader ;;
    2)
      [ "$(cat "$work/.err")" = "tiva: not enough memory to start" ] || fail "under $1 KiB: $(cat "$work/.err")"
      cmp -s "$work/.before" "$work/.after" || fail "under $1 KiB the terminal's settings changed"
      result=memory
      ;;
    *) fail "under $1 KiB: exit status $(cat "$work/.status"): $(cat "$work/.err")" ;;
  esac
}

# The highest limit the loader fails under, by halving.
low=1024 high=65536
try_limit $low
[ "$result" = loader ] || fail "the program loads under $low KiB"
try_limit $high
[ "$result" = started ] || fail "the program does not start under $high KiB"
while ((high - low > 16)); do
  middle=$(((low + high) / 2))
  try_limit $middle
  if [ "$result" = loader ]; then low=$middle; else high=$middle; fi
done
# Upwards from there in small steps until it starts.
refused=0
for ((limit = low + 16; limit < 65536; limit += 16)); do
  try_limit $limit
  [ "$result" = started ] && break
  [ "$result" = memory ] && refused=$((refused + 1))
done
((refused > 0)) || fail "no limit between loading and starting (from $low KiB) was met"
echo "PASS: $refused limits from $low KiB refused with the message, started at $limit KiB"
