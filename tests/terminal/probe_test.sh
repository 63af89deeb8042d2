#!/usr/bin/env bash
# The width probes against a terminal that answers them: tmux's four
# cursor-position reports arrive and are counted as answers, give every
# kind of emoji sequence the cells tmux takes for it (termdemo starts from
# other widths, so each answer shows), leave nothing of the probes on the
# screen, and are never read as keys: the first key the program reads is
# the first one typed.
set -u

bin=${TIVA_BIN_DIR:?TIVA_BIN_DIR names the directory of the built test programs}
demo=$bin/termdemo
[ -x "$demo" ] || { echo "FAIL: $demo is not built"; exit 1; }
. "$(dirname "$0")/session.sh"
start_shell
tm send-keys "'$demo' --other-widths" Enter
wait_until has 'PROBES 4 ZWJ 2 FLAG 2 VS16 1 TONE 4' ||
  fail "tmux's answers to the width probes were not all taken" 'PROBES 4 ZWJ 2 FLAG 2 VS16 1 TONE 4'
has 'KEY -- ----' || fail "an answer to a probe was read as a key" 'KEY -- ----'
# The probes' row (the second) shows the desktop again, and no probe
# sequence is left anywhere.
shade=$(printf '▒%.0s' $(seq 1 80))
row_is 1 "$shade" || fail "the probes' row kept something of them" "$shade"
for glyph in '👨' '👩' '👧' '🇩' '❤' '👍'; do
  lacks "$glyph" || fail "a probe's $glyph is left on the screen"
done
tm send-keys a
wait_until has 'KEY 01 1E61' || fail "the first key read was not the one typed" 'KEY 01 1E61'
tm send-keys q q
wait_until has 'termdemo: 3 keys' || fail "termdemo did not end after its three keys"
echo "PASS: tmux answers the width probes, which change the widths, leave nothing and are no keys"
