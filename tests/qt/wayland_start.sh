#!/usr/bin/env bash
# corvane-update on Wayland: started under a headless weston with Qt's
# Wayland plugin, it must ask for a fixed size (the same minimum and
# maximum, so no compositor resizes or maximizes it) and show; weston's
# screenshooter takes a picture of the screen.
#
# usage: wayland_start.sh CORVANE_UPDATE WORK_DIR [SCREENSHOT.png]
set -euo pipefail
APP=${1:?usage: wayland_start.sh CORVANE_UPDATE WORK_DIR [SCREENSHOT.png]}
WORK=${2:?usage: wayland_start.sh CORVANE_UPDATE WORK_DIR [SCREENSHOT.png]}
SHOT=${3:-$WORK/wayland.png}
fail() { echo "FAIL: $*" >&2; [ -f "$WORK/app.log" ] && grep -v '^\[' "$WORK/app.log" | tail -n 20 >&2; exit 1; }
rm -rf "$WORK" && mkdir -p "$WORK/runtime"
chmod 700 "$WORK/runtime"
export XDG_RUNTIME_DIR=$WORK/runtime
unset DISPLAY

weston --backend=headless-backend.so --socket=corvane-wayland --width=1280 --height=800 --use-pixman --debug --idle-time=0 \
  >"$WORK/weston.log" 2>&1 &
WESTON=$!
APP_PID=
trap '[ -n "$APP_PID" ] && kill $APP_PID 2>/dev/null; kill $WESTON 2>/dev/null; wait 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/corvane-wayland" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/corvane-wayland" ] || { cat "$WORK/weston.log" >&2; fail "weston did not start"; }
export WAYLAND_DISPLAY=corvane-wayland

# WAYLAND_DEBUG logs every request the window sends to the compositor.
env LANG=en_US.UTF-8 QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$APP" --emulate >"$WORK/app.log" 2>&1 &
APP_PID=$!
for _ in $(seq 100); do grep -q 'xdg_toplevel@[0-9]*\.set_max_size' "$WORK/app.log" && break; sleep 0.1; done
grep -q 'xdg_toplevel@[0-9]*\.set_title("Corvane Keyboard Update v1.00")' "$WORK/app.log" ||
  fail "no window titled Corvane Keyboard Update v1.00"
grep -q 'xdg_toplevel@[0-9]*\.set_app_id("com.corvane.KeyboardUpdate")' "$WORK/app.log" ||
  fail "the app id is not com.corvane.KeyboardUpdate"
min=$(grep -o 'set_min_size([0-9]*, [0-9]*)' "$WORK/app.log" | tail -n 1 | grep -o '[0-9]*, [0-9]*')
max=$(grep -o 'set_max_size([0-9]*, [0-9]*)' "$WORK/app.log" | tail -n 1 | grep -o '[0-9]*, [0-9]*')
[ -n "$max" ] && [ "$min" = "$max" ] || fail "the window may be resized: minimum ($min), maximum ($max)"
read -r width height < <(tr -d ',' <<<"$max")
[ "$width" -gt "$height" ] && [ "$width" -ge 400 ] && [ "$height" -ge 200 ] ||
  fail "the window is $width x $height"
sleep 1
(cd "$WORK" && timeout 10 weston-screenshooter >/dev/null 2>&1) || fail "no screenshot"
mv "$(ls -t "$WORK"/wayland-screenshot-*.png | head -n 1)" "$SHOT"
kill -0 "$APP_PID" || fail "the dialog ended"
echo "on Wayland: a fixed window of $width x $height pixels (with Qt's decoration); screenshot $SHOT"
