#!/usr/bin/env bash
# The Linux dialog at 200 % scaling (QT_SCALE_FACTOR=2) under Xvfb, in
# English and in Chinese, on the emulated devices, shot for the
# documentation; prints each window's size.
#
# usage: scale-shots.sh CORVANE_UPDATE OUT_DIR
#   writes OUT_DIR/dialog-{en,zh}-200.png
set -euo pipefail
APP=${1:?usage: scale-shots.sh CORVANE_UPDATE OUT_DIR}
OUT=${2:?usage: scale-shots.sh CORVANE_UPDATE OUT_DIR}
mkdir -p "$OUT"
WORK=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$WORK/display" 2>/dev/null &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 50); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$WORK/display")
TITLE="Corvane Keyboard Update v1.00"

for language in en zh; do
  case $language in en) lang=en_US.UTF-8 ;; zh) lang=zh_CN.UTF-8 ;; esac
  env LANG=$lang LC_ALL= QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$APP" --emulate &
  app=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name "^$TITLE\$" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window ($language)" >&2; kill $app; exit 1; }
  sleep 1  # the first probe of the emulated devices enables the button
  import -window "$window" "$OUT/dialog-$language-200.png"
  echo "$language at 200 %: $(identify -format '%w x %h' "$OUT/dialog-$language-200.png") pixels"
  kill $app
  wait $app 2>/dev/null || true
done
