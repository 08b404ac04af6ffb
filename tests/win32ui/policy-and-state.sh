#!/usr/bin/env bash
# The Win32 dialog as installed, under the administrator's "keep no update
# records" (KeepUpdateRecords = 0 where Group Policy writes it), clicked
# through an update on the emulated keyboard with --emulator-state: no
# record is written, and the state file holds the new firmware while the
# result box is still up (a dialog killed then keeps it).
#
# usage: policy-and-state.sh BIN_DIR WORK
set -euo pipefail
BIN=$1 WORK=$2
source "$(dirname "$0")/wine-desk.sh"
command -v xdotool >/dev/null || { echo "xdotool is missing (package xdotool)" >&2; exit 1; }
desk_start
POLICY='HKLM\SOFTWARE\Policies\Corvane\Keyboard Update'
stop() {
  wine reg delete "$POLICY" /f >/dev/null 2>&1 || true
  desk_stop
}
trap stop EXIT

TITLE="Corvane Keyboard Update v1.00"
fail() { echo "FAIL: $*" >&2; exit 1; }
probe() { LC_ALL=C.UTF-8 wine "$BIN/win32ui_probe.exe" "$@" | tr -d '\r'; }
click_item() {
  local x y
  read -r x y _ < <(probe item "$1" "$2" | sed -n 1p)
  xdotool mousemove "$x" "$y" click 1
}

FOLDER=$WORK/policy-and-state
rm -rf "$FOLDER" && mkdir -p "$FOLDER"
head -c 20480 < <(yes 'Corvane firmware for the policy test') >"$FOLDER/image.bin"
(cd "$FOLDER" && wine "$BIN/corvane-fw.exe" pack image.bin firmware.dat --version 1.05 --pid 0x7a11 >/dev/null)
wine reg add "$POLICY" /v KeepUpdateRecords /t REG_DWORD /d 0 /f >/dev/null
RECORDS=$(wine cmd /c 'echo %LOCALAPPDATA%\corvane-keyboard-update' </dev/null | tr -d '\r')
RECORDS=$(winepath -u "$RECORDS" 2>/dev/null)
files_in_records() { { find "$RECORDS" -type f 2>/dev/null || true; } | sort; }
BEFORE=$(files_in_records)

(cd "$FOLDER" && exec env LC_ALL=C.UTF-8 CORVANE_HID=emulator wine "$BIN/corvane-update.exe" \
   --emulator-state devices.state) &
APP=$!
read -r DIALOG _ < <(probe window "$TITLE" 60) || fail "no dialog"
click_item "$DIALOG" 1007
read -r FILES _ < <(probe owned "$TITLE" 30 | sed -n 1p) || fail "no file dialog"
click_item "$FILES" 0x47c
xdotool sleep 0.3 type --delay 50 firmware.dat
xdotool key Return
read -r CONFIRMATION _ < <(probe owned "$TITLE" 30 | sed -n 1p) || fail "no confirmation"
click_item "$CONFIRMATION" 1
probe gone "$CONFIRMATION" 10 >/dev/null || fail "the confirmation stayed"
read -r RESULT _ < <(probe owned "$TITLE" 120 | sed -n 1p) || fail "no result"
[ "$(probe item "$RESULT" 0xffff | sed -n 2p)" = "Update succeeded." ] || fail "the update did not succeed"

# The result box is up, the dialog still runs: the state is on the disk.
# Layout: the magic line, then the keyboard's version word (1.05 = 0x69).
STATE=$FOLDER/devices.state
[ -f "$STATE" ] || fail "no emulator state while the result box is up"
VERSION=$(tail -c +26 "$STATE" | head -c 4 | od -An -tx1 | tr -d ' \n')
[ "$VERSION" = 69000000 ] || fail "the state holds keyboard version $VERSION, not 1.05 (69000000)"

click_item "$RESULT" 1
probe gone "$RESULT" 10 >/dev/null || fail "the result box stayed"
xdotool key Escape
for _ in $(seq 100); do kill -0 "$APP" 2>/dev/null || break; sleep 0.1; done
wait "$APP" || fail "corvane-update.exe ended with status $?"

[ "$(files_in_records)" = "$BEFORE" ] || fail "a record was written against the policy: $(files_in_records)"
echo "no record under the policy; the state was saved as the update ended"
