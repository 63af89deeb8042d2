#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs each of them for a
# bounded time, all at once, from the committed seed corpus; fails when any of
# them finds a crash, a leak or a broken property. TIVA_FUZZ_SECONDS sets the
# time per fuzzer (default 60); names on the command line pick fuzzers.
# Inputs found are kept in build/fuzz/corpus, failing ones in
# build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$PWD
seconds=${TIVA_FUZZ_SECONDS:-60}
dir=build/fuzz
cxx=${TIVA_FUZZ_CXX:-clang++}
if ! command -v "$cxx" >/dev/null; then
  echo "tests/fuzz/run.sh: $cxx not found (install clang and libclang-rt-dev)" >&2
  exit 2
fi
CXX=$cxx cmake -S . -B "$dir" -G Ninja -DTIVA_FUZZ=ON -DTIVA_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fuzzers=("$@")
if [ ${#fuzzers[@]} -eq 0 ]; then
  for src in tests/fuzz/*Fuzzer.cpp; do fuzzers+=("$(basename "$src" .cpp)"); done
fi
cmake --build "$dir" -j "${TIVA_JOBS:-8}" --target "${fuzzers[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$dir/artifacts" "$dir/logs"
pids=()
for name in "${fuzzers[@]}"; do
  mkdir -p "$dir/corpus/$name" "$dir/scratch/$name"
  seeds=tests/fuzz/corpus/$name
  [ -d "$seeds" ] || seeds=
  # The whole program needs long key sequences from the start.
  extra=()
  [ "$name" = ApplicationFuzzer ] && extra=(-len_control=0 -max_len=2048)
  # Each fuzzer works in a scratch directory of its own, so that files it
  # makes can never meet the tree or another fuzzer's files.
  # Paths are absolute: a fuzzer may change its working directory.
  (cd "$dir/scratch/$name" && TMPDIR=$PWD exec "$top/$dir/tests/fuzz/$name" -max_total_time="$seconds" \
    -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 "${extra[@]}" -artifact_prefix="$top/$dir/artifacts/$name-" \
    "$top/$dir/corpus/$name" ${seeds:+"$top/$seeds"}) >"$dir/logs/$name.log" 2>&1 &
  pids+=($!)
done
status=0
for k in "${!fuzzers[@]}"; do
  name=${fuzzers[$k]}
  log=$dir/logs/$name.log
  if wait "${pids[$k]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    corpus=$(ls "$dir/corpus/$name" | wc -l)
    printf '%-20s ok: %s inputs in %s s, corpus %s\n' "$name" "${runs:-?}" "$seconds" "$corpus"
  else
    status=1
    printf '%-20s FAILED (log %s):\n' "$name" "$log"
    grep -v -E '^#[0-9]+|NEW_FUNC' "$log" | tail -40
  fi
done
exit $status
