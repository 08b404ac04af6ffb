#!/usr/bin/env bash
# corvane-fw doing its whole job on the emulated keyboard, no hardware needed:
# pack a sample image into a firmware file, update the keyboard with it, then
# run the same update again, which finds every block already in place.
#
# usage: scripts/demo.sh BUILD_DIR     (./run demo builds first, then calls this)
set -euo pipefail
BUILD=$(cd "${1:?usage: scripts/demo.sh BUILD_DIR}" && pwd)
export PATH="$BUILD/bin:$PATH"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

if [ -t 1 ]; then BOLD=$'\033[1m' PLAIN=$'\033[0m'; else BOLD='' PLAIN=''; fi
step() { printf '\n%s== %s%s\n' "$BOLD" "$*" "$PLAIN"; }
# Shows a command the way you would type it, then runs it.
run() { printf '$ %s\n' "$*"; "$@"; }

# Framed commands in a trace: report 0x81 to target 5 or 6, code at byte 2.
count_commands() {
  awk -v code="$2" '$2 == "write" && $3 ~ /^810[56]/ && substr($3, 5, 2) == code' "$1" | wc -l
}

# Each run of corvane-fw starts a fresh emulator. With --emulator-state the
# emulated keyboard keeps its flash and version in a file between runs, as a
# real keyboard keeps its firmware between two updates.
EMULATE=(--emulate --emulator-state keyboard.state)

step "A sample firmware: 40 KiB of a pattern, packed as version 1.05 for the keyboard (0x7a11)"
head -c 40960 < <(yes 'Corvane demo firmware ') >sample.bin
run corvane-fw pack sample.bin sample.dat --version 1.05 --pid 0x7a11
run corvane-fw info sample.dat

step "What is attached: the emulated keyboard and dongle, both at firmware 1.00"
run corvane-fw "${EMULATE[@]}" list

step "Update the keyboard on its cable (--yes answers the question the dialog would ask)"
run corvane-fw "${EMULATE[@]}" --trace first.trace update sample.dat --yes

step "The same update again: the keyboard already holds every block"
run corvane-fw "${EMULATE[@]}" --trace second.trace update sample.dat --yes

step "What went over the wire (counted in the --trace files)"
printf '%-12s %12s %8s %16s\n' "" "CRC compares" "erases" "chunks written"
for run in first second; do
  printf '%-12s %12d %8d %16d\n' "$run run" "$(count_commands "$run.trace" c3)" \
    "$(count_commands "$run.trace" 04)" "$(count_commands "$run.trace" 03)"
done
echo
echo "The second run compared each of the 10 blocks with the device, found them equal,"
echo "and erased and wrote nothing. Try: $BUILD/bin/corvane-fw --help"
