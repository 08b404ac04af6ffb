#!/usr/bin/env bash
# The Windows installer end to end under wine: CPack builds it (NSIS) and
# the zip; a silent install (/S) puts both programs, the Start-menu entry and
# the uninstaller in place; the installed corvane-fw.exe lists the emulated
# devices; a silent uninstall takes it all away again.
#
# usage: installer.sh BUILD_DIR WORK
set -euo pipefail
BUILD=$1 WORK=$2
source "$(dirname "$0")/wine-desk.sh"
command -v makensis >/dev/null || { echo "makensis is missing (package nsis)" >&2; exit 1; }
fail() { echo "FAIL: $*" >&2; exit 1; }

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
NAME=corvane-keyboard-update-$VERSION-win64
rm -rf "$WORK/packages" && mkdir -p "$WORK/packages"
(cd "$WORK/packages" && cpack --config "$BUILD/CPackConfig.cmake" -G "NSIS;ZIP" >cpack.log 2>&1) ||
  { cat "$WORK/packages/cpack.log"; fail "cpack"; }
[ -f "$WORK/packages/$NAME.exe" ] || fail "no $NAME.exe"
ZIPPED=$(unzip -Z1 "$WORK/packages/$NAME.zip")
for program in corvane-fw.exe corvane-update.exe; do
  grep -qx "$NAME/bin/$program" <<<"$ZIPPED" || fail "$program missing from the zip"
done

desk_start
DRIVE=$WINEPREFIX/drive_c
PLACE="$DRIVE/Program Files/Corvane Keyboard Update"
INSTDIR='C:\Program Files\Corvane Keyboard Update'
# What an earlier run left: uninstalled the proper way, since the installer
# offers to run the old uninstaller and, when that is gone, stops at a box.
if [ -f "$PLACE/Uninstall.exe" ]; then wine "$PLACE/Uninstall.exe" /S "_?=$INSTDIR" || true; fi
wine reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane Keyboard Update' /f \
  >/dev/null 2>&1 || true
rm -rf "$PLACE"
wine "$WORK/packages/$NAME.exe" /S
for file in bin/corvane-fw.exe bin/corvane-update.exe Uninstall.exe; do
  [ -f "$PLACE/$file" ] || fail "not installed: $file"
done
LINK=$(find "$DRIVE" -path '*Start Menu/Programs/Corvane Keyboard Update/Corvane Keyboard Update.lnk')
[ -n "$LINK" ] || fail "no Start-menu entry"

LISTED=$(wine "$INSTDIR\\bin\\corvane-fw.exe" --emulate list | tr -d '\r')
echo "$LISTED"
grep -q "7a11 .*firmware 1\.00" <<<"$LISTED" || fail "the installed corvane-fw.exe did not list the emulated keyboard"

# In place (_?=), which leaves the uninstaller itself behind; wine may
# return before it has finished, so the removal is given a few seconds.
wine "$PLACE/Uninstall.exe" /S "_?=$INSTDIR"
for _ in $(seq 100); do
  [ -e "$PLACE/bin/corvane-fw.exe" ] || [ -e "$PLACE/bin/corvane-update.exe" ] || [ -e "$LINK" ] || break
  sleep 0.2
done
for file in bin/corvane-fw.exe bin/corvane-update.exe; do
  [ ! -e "$PLACE/$file" ] || fail "left behind: $file"
done
[ ! -e "$LINK" ] || fail "the Start-menu entry was left behind"
echo "installed, listed and uninstalled $NAME"
