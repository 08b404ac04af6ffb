#!/usr/bin/env bash
# Records six updates on the emulated devices: wired and wireless, first and
# repeat, and two that fail (every erase refused; every block comparison
# unanswered). For each, in OUT_DIR: NAME.record, the update's own record
# (what `corvane-fw history --export` gives a user), and NAME.out, what was
# printed and the exit status.
#
# usage: tests/wire/record_wire.sh BUILD_DIR OUT_DIR
set -euo pipefail
FW=$(cd "${1:?usage: record_wire.sh BUILD_DIR OUT_DIR}" && pwd)/bin/corvane-fw
OUT=$(mkdir -p "${2:?usage: record_wire.sh BUILD_DIR OUT_DIR}" && cd "$2" && pwd)
SCENARIOS=$(cd "$(dirname "$0")/../../emulator/scenarios" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
unset LANG LC_ALL LC_MESSAGES

# Fast emulated time; the faults are placed by request or hit every
# request, so every run sends the same reports in the same order.
sed -e 's/^time.scale.*/time.scale = 0.01/' "$SCENARIOS/default.scn" >fast.scn
cp fast.scn refused-erase.scn
echo 'fault = refuse_erase device=keyboard p=1' >>refused-erase.scn
cp fast.scn silent-crc.scn
echo 'fault = drop_reply device=keyboard p=1 code=0xc3' >>silent-crc.scn

# Two blocks, the second a short one.
head -c 5000 < <(yes 'Corvane wire record ') >image.bin
"$FW" pack image.bin image.dat --version 1.05 --pid 0x7a11 >/dev/null

# record NAME SCENARIO [update options...]: one update, in a state folder of
# its own; its exit status ends NAME.out.
record() {
  local name=$1 scn=$2; shift 2
  local status=0
  export XDG_STATE_HOME=$WORK/state-$name
  "$FW" --emulate="$scn" --emulator-state "$name.state" \
    update image.dat --yes "$@" >"$OUT/$name.out" 2>/dev/null || status=$?
  echo "exit $status" >>"$OUT/$name.out"
  "$FW" history --export "$OUT/$name.record" >/dev/null
}

record wired-first fast.scn
cp wired-first.state wired-repeat.state
record wired-repeat fast.scn
record wireless-first fast.scn --wireless
cp wireless-first.state wireless-repeat.state
record wireless-repeat fast.scn --wireless
record wired-refused-erase refused-erase.scn
record wired-silent-crc silent-crc.scn
