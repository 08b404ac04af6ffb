#!/usr/bin/env bash
# The dialog as a screen reader meets it: corvane-update on the emulated
# devices under Xvfb, with the accessibility bus (at-spi2) of a private
# D-Bus session, listed by screen_reader.py and compared with the expected
# listings beside this script: English with the keyboard on its cable,
# Chinese, and English with nothing attached (the disabled button says why).
#
# usage: screen_reader.sh CORVANE_UPDATE WORK_DIR
set -euo pipefail
APP=${1:?usage: screen_reader.sh CORVANE_UPDATE WORK_DIR}
WORK=${2:?usage: screen_reader.sh CORVANE_UPDATE WORK_DIR}
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$WORK"

if [ -z "${CORVANE_A11Y_SESSION:-}" ]; then
  export CORVANE_A11Y_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>/dev/null &
XVFB=$!
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
BUS=$!
APP_PID=
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  kill "$BUS" "$XVFB" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$WORK/display")
# The accessibility bus answers once its launcher is up.
for _ in $(seq 100); do
  dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.1
done

# listing NAME LANG SCENARIO_LINES: starts the window, lists it, compares.
listing() {
  local name=$1 lang=$2 extra=$3 status=0
  printf 'time.scale = 0.01\n%b' "$extra" >"$WORK/$name.scn"
  # Under AddressSanitizer, strict string checks take libxkbcommon-x11's
  # strndup of a keymap name that is not NUL-terminated for an overflow: the
  # system library, not the dialog.
  env LANG="$lang" LC_ALL= LC_MESSAGES= ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
    "$APP" --emulate="$WORK/$name.scn" >"$WORK/$name.app.log" 2>&1 &
  APP_PID=$!
  # A bus that does not answer at once aborts the client (SIGTRAP): once more.
  /usr/bin/python3 "$HERE/screen_reader.py" --expect "$HERE/screen_reader_$name.txt" >"$WORK/$name.listing" ||
    status=$?
  if [ "$status" -gt 128 ]; then
    sleep 1
    status=0
    /usr/bin/python3 "$HERE/screen_reader.py" --expect "$HERE/screen_reader_$name.txt" >"$WORK/$name.listing" ||
      status=$?
  fi
  echo "== $name"
  cat "$WORK/$name.listing"
  kill "$APP_PID" 2>/dev/null
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=
  return $status
}

failed=0
listing english en_US.UTF-8 "" || failed=1
listing chinese zh_CN.UTF-8 "" || failed=1
listing nothing_attached en_US.UTF-8 "keyboard.cable = no\nkeyboard.linked = no\ndongle.cable = no\n" || failed=1
exit $failed
