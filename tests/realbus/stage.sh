#!/usr/bin/env bash
# The real-bus stage: a QEMU guest boots Debian's own kernel (fetched as a
# package and unpacked here, never installed), shares this machine's root
# read-only over 9p under a tmpfs overlay, puts corvane-gadget's keyboard and
# dongle on dummy_hcd, and runs the cases of cases.sh against them through
# the kernel's usbhid, hidraw and udev. Prints one line per case and fails
# when a case fails (the ones in expected-failures excepted, shown as XFAIL)
# or when the machine cannot run the guest.
#
# usage: tests/realbus/stage.sh BUILD WINDOWS_BUILD [CASE...]   (default: every case)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:?usage: stage.sh BUILD WINDOWS_BUILD [CASE...]}" && pwd)
WINDOWS_BUILD=${2:-}
[ -n "$WINDOWS_BUILD" ] && [ -d "$WINDOWS_BUILD" ] && WINDOWS_BUILD=$(cd "$WINDOWS_BUILD" && pwd)
shift 2 || shift $#
ALL_CASES="fw_list fw_wired_keyboard fw_wired_dongle fw_wireless_keyboard fw_repeat gadget_unplug_fault gadget_busy_controller perm_uaccess_tag
           perm_no_access perm_seat_access fw_cable_pull wine_list wine_wired wine_cable_pull qt_hotplug qt_update
           fw_two_list fw_two_device fw_two_all fw_two_unclear"
CASES=${*:-$ALL_CASES}
STAGE=$BUILD/realbus
RESULTS=$STAGE/results
GUEST_BOUND=${CORVANE_REALBUS_TIMEOUT:-900}  # seconds for the whole guest run
start=$SECONDS

cannot() { echo "real-bus stage: cannot run: $*" >&2; exit 1; }
for tool in qemu-system-x86_64 busybox cpio dpkg-deb apt-get udevadm setfacl; do
  command -v "$tool" >/dev/null || cannot "$tool is missing (see the package lists in ./run)"
done
# The guest reads this machine's files as the user QEMU runs as, and makes
# users of its own from /etc/passwd and /etc/shadow.
[ "$(id -u)" -eq 0 ] || cannot "it needs root: the guest shares this machine's root (9p) and its own root must read all of it"
[ -x "$BUILD/bin/corvane-gadget" ] && [ -x "$BUILD/bin/corvane-fw" ] || cannot "build $BUILD first"

release=$("$HERE/kernel.sh" "$STAGE/kernel") || cannot "Debian's kernel package could not be fetched"
KERNEL_ROOT=$STAGE/kernel/root
"$HERE/initramfs.sh" "$KERNEL_ROOT" "$release" "$STAGE/initrd.gz"

# What the cases compare against: the same updates on the in-process emulator.
rm -rf "$RESULTS"
mkdir -p "$RESULTS/work"
WORK=$RESULTS/work
FW=$BUILD/bin/corvane-fw
head -c 40960 < <(yes 'Corvane real-bus firmware ') >"$WORK/image.bin"
"$FW" pack "$WORK/image.bin" "$WORK/keyboard.dat" --version 1.08 --pid 0x7a11 >/dev/null
"$FW" pack "$WORK/image.bin" "$WORK/dongle.dat" --version 1.08 --pid 0x7a17 >/dev/null
# The real bus brings its own frame time: the model adds none.
sed -e 's/^latency.report_us.*/latency.report_us = 0/' "$ROOT/emulator/scenarios/default.scn" >"$WORK/gadget.scn"
sed -e 's/^keyboard.cable.*/keyboard.cable = no/' "$WORK/gadget.scn" >"$WORK/wireless.scn"
reference() {  # NAME SCENARIO ARGS...
  local name=$1 scenario=$2; shift 2
  "$FW" --emulate="$scenario" --emulator-state "$WORK/ref-$name.state" --trace "$WORK/ref-$name.trace" \
    update "$@" --yes >/dev/null 2>&1 || cannot "the reference update $name fails on the emulator"
}
reference keyboard "$WORK/gadget.scn" "$WORK/keyboard.dat"
reference dongle "$WORK/gadget.scn" "$WORK/dongle.dat"
reference wireless "$WORK/wireless.scn" "$WORK/keyboard.dat" --wireless
writes() { awk '$2 == "write" && $3 ~ /^810[56]/ && substr($3, 5, 2) == "03"' "$1" | wc -l; }
writes "$WORK/ref-keyboard.trace" >"$WORK/writes.keyboard"
writes "$WORK/ref-dongle.trace" >"$WORK/writes.dongle"
"$FW" --emulate="$WORK/gadget.scn" list >"$WORK/list.expected"

cat >"$RESULTS/config.sh" <<CONFIG
ROOT='$ROOT'
BUILD='$BUILD'
WINDOWS_BUILD='$WINDOWS_BUILD'
RELEASE='$release'
KERNEL_ROOT='$KERNEL_ROOT'
CASES='$(echo $CASES)'
CONFIG

# qemu_command ACCEL_ARGS... -- GUEST_SCRIPT: the guest's command line in QEMU.
qemu_command() {
  local accel=()
  while [ "$1" != -- ]; do accel+=("$1"); shift; done
  QEMU=(qemu-system-x86_64 "${accel[@]}" -smp 2 -m 3072 -nographic -no-reboot -monitor none \
    -kernel "$KERNEL_ROOT/boot/vmlinuz-$release" -initrd "$STAGE/initrd.gz" \
    -append "console=ttyS0 quiet panic=-1 rdinit=/init corvane.guest=$2 corvane.results=$RESULTS" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs local,path="$RESULTS",mount_tag=results,security_model=none)
}

# KVM only where it runs a guest: a nested one may answer its API and run
# nothing, so a guest that writes a word and powers off decides.
accel=(-machine q35,accel=tcg -cpu max,pku=off,smap=off)
if [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
  printf 'echo up >"$1/kvm-probe"; busybox poweroff -f\n' >"$RESULTS/probe.sh"
  qemu_command -machine q35,accel=kvm -cpu host -- "$RESULTS/probe.sh"
  timeout 10 "${QEMU[@]}" >/dev/null 2>&1 || true
  [ -f "$RESULTS/kvm-probe" ] && accel=(-machine q35,accel=kvm -cpu host)
fi
echo "== real bus: Debian kernel $release, ${accel[1]#q35,accel=}, cases: $(echo $CASES)"

guest_start=$SECONDS
status=0
qemu_command "${accel[@]}" -- "$HERE/guest.sh"
timeout "$GUEST_BOUND" "${QEMU[@]}" >"$STAGE/console.log" 2>&1 || status=$?
[ $status -eq 124 ] && echo "real-bus stage: the guest did not finish within $GUEST_BOUND s" >&2

# The summary, with the expected failures marked.
declare -A expected
while read -r name reason; do
  case $name in '' | '#'*) continue ;; esac
  expected[$name]=$reason
done <"$HERE/expected-failures"
failed=0
printf '%-22s %-6s %5s  %s\n' CASE RESULT TIME "WHAT IT SAW"
for name in $CASES; do
  line=$(grep -m1 "^$name " "$RESULTS/summary" 2>/dev/null || true)
  if [ -z "$line" ]; then
    verdict=FAIL seconds=- saw="did not run (see $STAGE/console.log and $RESULTS/guest.log)"
  else
    read -r _ verdict seconds saw <<<"$line"
  fi
  if [ -n "${expected[$name]+set}" ]; then
    case $verdict in PASS) verdict=XPASS ;; FAIL) verdict=XFAIL ;; esac
  fi
  [ "$verdict" = FAIL ] && failed=$((failed + 1))
  printf '%-22s %-6s %5s  %s\n' "$name" "$verdict" "$seconds" "$saw"
done
grep '^guest-setup' "$RESULTS/summary" 2>/dev/null && failed=$((failed + 1))
# A failed case's own log, so that a run elsewhere (CI) shows why.
for name in $CASES; do
  grep -q "^$name FAIL" "$RESULTS/summary" 2>/dev/null && [ -z "${expected[$name]+set}" ] || continue
  echo "-- $name: the last lines of its log"
  grep -v ' progress ' "$RESULTS/cases/$name.log" 2>/dev/null | tail -120 | sed 's/^/   /'
done
for name in $CASES; do
  [ -n "${expected[$name]+set}" ] && grep -q "^$name PASS" "$RESULTS/summary" 2>/dev/null &&
    echo "  $name passes now: remove it from tests/realbus/expected-failures"
done
echo "== real bus: $((SECONDS - start)) s in all, the guest $((SECONDS - guest_start)) s; $failed failed; logs in $RESULTS/cases"
[ "$failed" -eq 0 ]
