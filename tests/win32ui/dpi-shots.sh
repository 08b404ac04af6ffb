#!/usr/bin/env bash
# The dialog at 150 % and 200 % display scaling (144 and 192 DPI) under
# wine, in English and in Chinese, shot for the documentation. Wine takes
# the DPI from HKCU\Control Panel\Desktop LogPixels when its server starts.
#
# usage: dpi-shots.sh BIN_DIR WORK OUT_DIR
#   writes OUT_DIR/dialog-windows-{en,zh}-{144,192}dpi.png
set -euo pipefail
BIN=$1 WORK=$2 OUT=$3
DESK_SIZE=2048x1536  # room for the dialog at 200 %
source "$(dirname "$0")/wine-desk.sh"
desk_start
mkdir -p "$OUT"
TITLE="Corvane Keyboard Update v1.00"

for dpi in 144 192; do
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -k && wineserver -w && wineserver -p
  for language in en zh; do
    case $language in
      en) LOCALE=(LC_ALL=C.UTF-8) ;;
      zh) LOCALE=(LOCPATH="$DESK_LOCALES" LC_ALL=zh_CN.UTF-8) ;;
    esac
    env "${LOCALE[@]}" CORVANE_HID=emulator wine "$BIN/corvane-update.exe" &
    APP=$!
    read -r DIALOG X Y W H < <(env "${LOCALE[@]}" wine "$BIN/win32ui_probe.exe" window "$TITLE" 60 | tr -d '\r') ||
      { echo "no dialog at $dpi DPI ($language)" >&2; exit 1; }
    sleep 1
    import -window root -crop "${W}x${H}+${X}+${Y}" +repage "$OUT/dialog-windows-$language-${dpi}dpi.png"
    echo "$dpi DPI ($language): the dialog is ${W} x ${H} pixels"
    xdotool key Escape
    wait "$APP" || true
  done
done
