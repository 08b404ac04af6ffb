#!/usr/bin/env bash
# The setup program for every user and the MSI install into one folder and
# one set of registry keys, so each refuses while the other is installed,
# under wine both ways: the setup program (/S /AllUsers) over the MSI exits
# with 3 and changes nothing; the MSI over the setup program's installation
# fails its launch condition and changes nothing; with the other gone,
# each installs. (An installation for the current user alone has a folder
# and keys of its own, and is not checked.)
#
# usage: exclusive-installers.sh BUILD_DIR WORK
set -euo pipefail
BUILD=$1 WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine-desk.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
OUT=$WORK/exclusive
rm -rf "$OUT" && mkdir -p "$OUT"
(cd "$OUT" && cpack --config "$BUILD/CPackConfig.cmake" -G NSIS >cpack.log 2>&1) || { cat "$OUT/cpack.log"; fail "cpack"; }
SETUP=$OUT/corvane-keyboard-update-$VERSION-win64.exe
cmake --install "$BUILD" --prefix "$OUT/stage" --strip >/dev/null
"$HERE/../../packaging/windows/make-msi.sh" "$OUT/stage" "$VERSION" "$OUT/package.msi"

desk_start
PLACE="$WINEPREFIX/drive_c/Program Files/Corvane Keyboard Update"
INSTDIR='C:\Program Files\Corvane Keyboard Update'
SETUP_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane Keyboard Update'
setup_installed() { wine reg query "$SETUP_KEY" >/dev/null 2>&1; }
msi_installed() { wine reg query 'HKLM\Software\Corvane\Corvane Keyboard Update' /v InstallFolder >/dev/null 2>&1; }
remove_setup() {
  wine "$PLACE/Uninstall.exe" /S "_?=$INSTDIR" || true
  for _ in $(seq 100); do setup_installed || break; sleep 0.2; done
  ! setup_installed || fail "the setup program's installation was not removed"
}
# What an earlier run (or test) left.
if [ -f "$PLACE/Uninstall.exe" ]; then remove_setup; fi
for code in $(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null | tr -d '\r' |
              sed -n 's/.*\\\({[0-9A-F-]*}\)$/\1/p'); do
  [ "$(wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code" /v DisplayName 2>/dev/null |
       tr -d '\r' | sed -n 's/^ *DisplayName *REG_SZ *//p')" = "Corvane Keyboard Update" ] || continue
  wine msiexec /x "$code" /qn >/dev/null 2>&1 || true
done
! setup_installed && ! msi_installed || fail "an earlier installation is still there"

# The setup program over the MSI.
wine msiexec /i "$OUT/package.msi" /qn || fail "msiexec /i exited with $?"
msi_installed || fail "the MSI did not install"
status=0
wine "$SETUP" /S /AllUsers || status=$?
[ "$status" = 3 ] || fail "the setup program for every user over the MSI exited with $status, not 3"
[ ! -e "$PLACE/Uninstall.exe" ] || fail "the setup program wrote its uninstaller beside the MSI's files"
! setup_installed || fail "the setup program registered itself beside the MSI"
msi_installed || fail "the refused setup program changed the MSI's installation"
wine msiexec /x "$OUT/package.msi" /qn || fail "msiexec /x exited with $?"

# The MSI over the setup program's installation for every user.
wine "$SETUP" /S /AllUsers || fail "the setup program did not install with the MSI gone"
setup_installed || fail "the setup program did not register itself"
if wine msiexec /i "$OUT/package.msi" /qn; then fail "the MSI installed over the setup program's installation"; fi
! msi_installed || fail "the refused MSI wrote its registry values"
[ -f "$PLACE/Uninstall.exe" ] || fail "the refused MSI changed the setup program's files"
remove_setup
wine msiexec /i "$OUT/package.msi" /qn || fail "the MSI did not install with the setup program gone"
wine msiexec /x "$OUT/package.msi" /qn || fail "msiexec /x exited with $?"
echo "the setup program for every user and the MSI each refused while the other was installed"
