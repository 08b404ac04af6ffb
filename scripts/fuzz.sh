#!/usr/bin/env bash
# Runs every libFuzzer target built in BUILD_DIR (./run fuzz and ./run test
# build them first, with clang, into build-fuzz/).
#
# usage: scripts/fuzz.sh BUILD_DIR            each target for FUZZ_SECONDS (default 60)
#        scripts/fuzz.sh BUILD_DIR --smoke    each target for a fixed number of runs
#
# Each target starts from its committed seeds in fuzz/corpus/<target>/. A
# full run keeps what it finds in BUILD_DIR/corpus/<target>/ for the next
# run; an input that breaks a check is written to BUILD_DIR/crashes/.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?usage: scripts/fuzz.sh BUILD_DIR [--smoke]}" && pwd)
MODE=${2:-full}
SECONDS_EACH=${FUZZ_SECONDS:-60}
SMOKE_RUNS=${FUZZ_SMOKE_RUNS:-10000}

targets=()
for seeds in "$ROOT"/fuzz/corpus/*/; do
  targets+=("$(basename "$seeds")")
done
mkdir -p "$BUILD/crashes"

for target in "${targets[@]}"; do
  binary="$BUILD/bin/$target"
  [ -x "$binary" ] || { echo "fuzz: $binary was not built" >&2; exit 1; }
  log="$BUILD/$target.log"
  options=(-print_final_stats=1 -artifact_prefix="$BUILD/crashes/$target-")
  if [ "$MODE" = --smoke ]; then
    # A throw-away working corpus, so that the committed seeds stay as they are.
    work=$(mktemp -d)
    echo "== fuzz smoke: $target, $SMOKE_RUNS runs"
    options+=(-runs="$SMOKE_RUNS" -seed=1 -max_total_time=120)
  else
    work="$BUILD/corpus/$target"
    mkdir -p "$work"
    echo "== fuzz: $target for ${SECONDS_EACH}s"
    options+=(-max_total_time="$SECONDS_EACH")
  fi
  if "$binary" "${options[@]}" "$work" "$ROOT/fuzz/corpus/$target" >"$log" 2>&1; then status=0; else status=$?; fi
  if [ "$MODE" = --smoke ]; then rm -rf "$work"; fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|check failed' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "fuzz: $target failed (exit $status); the input is in $BUILD/crashes/" >&2
    exit "$status"
  fi
done
echo "fuzz: ${#targets[@]} targets clean"
