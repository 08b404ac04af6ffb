#!/usr/bin/env bash
# Replays every record kept in tests/wire/records with the corvane-fw given:
# today's tool must send the same reports and end the same way.
#
# usage: tests/wire/replay_wire.sh CORVANE_FW [RUNNER]   (RUNNER: e.g. wine)
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
FW=${1:?usage: replay_wire.sh CORVANE_FW [RUNNER]}
RUNNER=${2:-}
failures=0
for record in "$HERE"/records/*.record; do
  if output=$($RUNNER "$FW" replay "$record" 2>&1 </dev/null); then
    echo "$(basename "$record"): $(printf '%s' "$output" | tr -d '\r' | tail -n 1)"
  else
    echo "--- $(basename "$record") does not replay:"
    printf '%s\n' "$output" | tr -d '\r'
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
