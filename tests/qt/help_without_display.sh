#!/usr/bin/env bash
# corvane-update --help and --version answer without a display (no window
# opens); a wrong option ends with status 2 and a reason.
#
# usage: help_without_display.sh CORVANE_UPDATE
set -uo pipefail
APP=${1:?usage: help_without_display.sh CORVANE_UPDATE}
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$APP" "$@" 2>&1; }

out=$(run --help) || fail "--help ended with status $?: $out"
grep -q '^usage: corvane-update' <<<"$out" || fail "--help printed: $out"
grep -q -- '--emulator-state FILE' <<<"$out" || fail "--help does not name --emulator-state"
out=$(run --version) || fail "--version ended with status $?: $out"
grep -qE '^corvane-update [0-9]+\.[0-9]+\.[0-9]+$' <<<"$out" || fail "--version printed: $out"
out=$(run --bogus); status=$?
[ "$status" -eq 2 ] || fail "--bogus ended with status $status"
grep -q 'unknown option --bogus' <<<"$out" || fail "--bogus printed: $out"
out=$(run --emulator-state x.state); status=$?
[ "$status" -eq 2 ] || fail "--emulator-state without --emulate ended with status $status: $out"
echo "help, version and wrong options answered without a window"
