#!/usr/bin/env bash
# The Windows installer end to end under wine: CPack builds it (NSIS) and
# the zip. A silent install for every user (/S /AllUsers) and one for the
# current user alone (/S /CurrentUser, into their own programs folder, with
# the Apps entry under HKCU) each put both programs, the Start-menu entry and
# the uninstaller in place; the installed corvane-fw.exe lists the emulated
# devices; a silent uninstall takes it all away again. The installation for
# every user makes the trusted keys' folder and the two above it and locks
# each to administrators (its script is read back: wine keeps no access
# lists), and stops at one that is a link to elsewhere; the one for the
# current user makes none.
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

# The script CPack configured: each key folder gets Administrators as its
# owner, is emptied of access entries and given its own, nothing inherited;
# before any file of the installation for every user is written.
SCRIPT="$WORK/packages/_CPack_Packages/win64/NSIS/project.nsi"
[ -f "$SCRIPT" ] || fail "no $SCRIPT"
LOCK=$(sed -n '/^Function LockKeyFolder$/,/^FunctionEnd$/p' "$SCRIPT")
for line in "nsExec::ExecToLog '\"\$SYSDIR\\icacls.exe\" \"\$0\" /setowner *S-1-5-32-544 /Q'" \
            "nsExec::ExecToLog '\"\$SYSDIR\\icacls.exe\" \"\$0\" /reset /Q'" \
            "nsExec::ExecToLog '\"\$SYSDIR\\icacls.exe\" \"\$0\" /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX /Q'"; do
  grep -qF "  $line" <<<"$LOCK" || fail "LockKeyFolder does not run: $line"
done
MAKE=$(sed -n '/^Function MakeKeyFolders$/,/^FunctionEnd$/p' "$SCRIPT")
[ "$(grep -E '^ *(Push|Call|CreateDirectory|\$\{If\})' <<<"$MAKE" | sed 's/^ *//')" = '${If} $MultiUser.InstallMode == "AllUsers"
Push "${KEY_FOLDER_TOP}"
Call RefuseRedirectedFolder
Push "${KEY_FOLDER_MIDDLE}"
Call RefuseRedirectedFolder
Push "${KEY_FOLDER}"
Call RefuseRedirectedFolder
CreateDirectory "${KEY_FOLDER}"
Push "${KEY_FOLDER_TOP}"
Call LockKeyFolder
Push "${KEY_FOLDER_MIDDLE}"
Call LockKeyFolder
Push "${KEY_FOLDER}"
Call LockKeyFolder' ] || fail "MakeKeyFolders: $MAKE"
grep -qxF '!define KEY_FOLDER "$APPDATA\Corvane\Keyboard Update\trusted-keys"' "$SCRIPT" || fail "the key folder's path"
[ "$(sed -n '/^Section "-Programs"$/,/^SectionEnd$/p' "$SCRIPT" | sed -n '2,3p' | sed 's/^ *//')" = "Call RefuseBesideTheMsi
Call MakeKeyFolders" ] || fail "the key folders are not made first"

desk_start
DRIVE=$WINEPREFIX/drive_c
KEYS="$DRIVE/ProgramData/Corvane/Keyboard Update/trusted-keys"
PLACE="$DRIVE/Program Files/Corvane Keyboard Update"
INSTDIR='C:\Program Files\Corvane Keyboard Update'
# What an earlier run left: uninstalled the proper way, since the installer
# offers to run the old uninstaller and, when that is gone, stops at a box.
if [ -f "$PLACE/Uninstall.exe" ]; then wine "$PLACE/Uninstall.exe" /S "_?=$INSTDIR" || true; fi
wine reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane Keyboard Update' /f \
  >/dev/null 2>&1 || true
rm -rf "$PLACE" "$DRIVE/ProgramData/Corvane"
# A Corvane that leads elsewhere (wine shows a link as a reparse point, as
# Windows shows a junction): refused, nothing installed, nothing made there.
rm -rf "$WORK/elsewhere" && mkdir -p "$WORK/elsewhere"
ln -s "$WORK/elsewhere" "$DRIVE/ProgramData/Corvane"
status=0
wine "$WORK/packages/$NAME.exe" /S /AllUsers || status=$?
rm "$DRIVE/ProgramData/Corvane"
[ "$status" -eq 4 ] || fail "the installer went on over a linked key folder (exit status $status)"
[ ! -e "$PLACE/bin" ] || fail "installed over a linked key folder"
[ -z "$(ls -A "$WORK/elsewhere")" ] || fail "made folders through the link: $(ls -A "$WORK/elsewhere")"
wine "$WORK/packages/$NAME.exe" /S /AllUsers
for file in bin/corvane-fw.exe bin/corvane-update.exe Uninstall.exe; do
  [ -f "$PLACE/$file" ] || fail "not installed: $file"
done
[ -d "$KEYS" ] || fail "the installation for every user made no key folder"
LINK=$(find "$DRIVE" -path '*Start Menu/Programs/Corvane Keyboard Update/Corvane Keyboard Update.lnk')
[ -n "$LINK" ] || fail "no Start-menu entry"
MACHINE_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane Keyboard Update'
value_of() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
[ "$(value_of "$MACHINE_KEY" DisplayVersion)" = "$VERSION" ] || fail "no Apps entry with version $VERSION under HKLM"

LISTED=$(wine "$INSTDIR\\bin\\corvane-fw.exe" --emulate list | tr -d '\r')
echo "$LISTED"
grep -q "7a11 .*firmware 1\.00" <<<"$LISTED" || fail "the installed corvane-fw.exe did not list the emulated keyboard"

# In place (_?=), which leaves the uninstaller itself behind; wine may
# return before it has finished, so the removal is given a few seconds.
wine "$PLACE/Uninstall.exe" /S "_?=$INSTDIR"
machine_install_left() {
  [ -e "$PLACE/bin/corvane-fw.exe" ] || [ -e "$PLACE/bin/corvane-update.exe" ] || [ -e "$LINK" ] ||
    wine reg query "$MACHINE_KEY" >/dev/null 2>&1
}
for _ in $(seq 100); do machine_install_left || break; sleep 0.2; done
for file in bin/corvane-fw.exe bin/corvane-update.exe; do
  [ ! -e "$PLACE/$file" ] || fail "left behind: $file"
done
[ ! -e "$LINK" ] || fail "the Start-menu entry was left behind"
if wine reg query "$MACHINE_KEY" >/dev/null 2>&1; then fail "the Apps entry was left behind"; fi
[ ! -e "$DRIVE/ProgramData/Corvane" ] || fail "the empty key folders were left behind"

# For the current user alone: their programs folder, their Start menu and
# their Apps entry, whose quiet uninstall command removes it all.
USER_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane Keyboard Update'
PROGRAMS=$(winepath -u "$(wine cmd /c echo '%LOCALAPPDATA%' | tr -d '\r')")/Programs
USER_PLACE="$PROGRAMS/Corvane Keyboard Update"
STARTMENU=$(winepath -u "$(wine cmd /c echo '%APPDATA%' | tr -d '\r')")"/Microsoft/Windows/Start Menu/Programs"
USER_LINK="$STARTMENU/Corvane Keyboard Update/Corvane Keyboard Update.lnk"
rm -rf "$USER_PLACE"
wine reg delete "$USER_KEY" /f >/dev/null 2>&1 || true
wine "$WORK/packages/$NAME.exe" /S /CurrentUser
for file in bin/corvane-fw.exe bin/corvane-update.exe Uninstall.exe; do
  [ -f "$USER_PLACE/$file" ] || fail "not installed for the user: $file"
done
[ ! -e "$PLACE/bin" ] || fail "the per-user install wrote to Program Files"
[ ! -e "$DRIVE/ProgramData/Corvane" ] || fail "the per-user install made the key folders"
[ -f "$USER_LINK" ] || fail "no Start-menu entry in the user's own Start menu"
[ "$(value_of "$USER_KEY" DisplayVersion)" = "$VERSION" ] || fail "no Apps entry with version $VERSION under HKCU"
if wine reg query "$MACHINE_KEY" >/dev/null 2>&1; then
  fail "the per-user install registered itself for every user"
fi
LISTED=$(wine "$(winepath -w "$USER_PLACE/bin/corvane-fw.exe")" --emulate list | tr -d '\r')
grep -q "7a11 .*firmware 1\.00" <<<"$LISTED" || fail "the user's corvane-fw.exe did not list the emulated keyboard"

QUIET=$(value_of "$USER_KEY" QuietUninstallString)
UNINSTALLER=$(sed 's/^"\([^"]*\)".*/\1/' <<<"$QUIET")
read -r -a OPTIONS <<<"$(sed 's/^"[^"]*" *//' <<<"$QUIET")"
[ "${OPTIONS[*]}" = "/CurrentUser /S" ] || fail "quiet uninstall command: $QUIET"
# The uninstaller copies itself away and returns at once; the removal is
# given a few seconds.
wine "$UNINSTALLER" "${OPTIONS[@]}"
user_install_left() {
  [ -e "$USER_PLACE" ] || [ -e "$USER_LINK" ] || wine reg query "$USER_KEY" >/dev/null 2>&1
}
for _ in $(seq 100); do user_install_left || break; sleep 0.2; done
[ ! -e "$USER_PLACE" ] || fail "left behind in the user's programs folder: $(find "$USER_PLACE")"
[ ! -e "$USER_LINK" ] || fail "the user's Start-menu entry was left behind"
if wine reg query "$USER_KEY" >/dev/null 2>&1; then fail "the user's Apps entry was left behind"; fi

# Through the pages, as a person does: each page's default button, the
# installation mode page among them (the command line chose the current
# user); the finish page's box starts the dialog once the installer closes
# (through Explorer: the installer runs with administrator rights here).
command -v xdotool >/dev/null || fail "xdotool is missing (package xdotool)"
probe() { wine "$BUILD/bin/win32ui_probe.exe" "$@" | tr -d '\r'; }
SETUP_TITLE="Corvane Keyboard Update Setup"
DIALOG_TITLE="Corvane Keyboard Update v1.00"
(CORVANE_HID=emulator LC_ALL=C.UTF-8 exec wine "$WORK/packages/$NAME.exe" /CurrentUser) &
read -r SETUP _ < <(probe window "$SETUP_TITLE" 60) || fail "no installer window"
PAGES=()
for _ in $(seq 60); do
  probe window "$DIALOG_TITLE" 0 >/dev/null && break
  if ITEM=$(probe item "$SETUP" 1 2>/dev/null); then
    read -r X Y ENABLED _ <<<"$(sed -n 1p <<<"$ITEM")"
    BUTTON=$(sed -n '2,$p' <<<"$ITEM")
    if [ "$ENABLED" = 1 ]; then
      PAGES+=("$BUTTON")
      xdotool mousemove "$X" "$Y" click 1
    fi
  fi
  sleep 1
done
echo "pressed: ${PAGES[*]}"
read -r DIALOG _ < <(probe window "$DIALOG_TITLE" 30) || fail "the finish page did not start the dialog"
[ -f "$USER_PLACE/bin/corvane-update.exe" ] || fail "the installer's pages did not install for the current user"
[[ " ${PAGES[*]} " == *" I &Agree "* && " ${PAGES[*]} " == *" &Install "* && " ${PAGES[*]} " == *" &Finish "* ]] ||
  fail "the pages went: ${PAGES[*]}"
wineserver -k || true
wineserver -w || true
wineserver -p
wine "$USER_PLACE/Uninstall.exe" /S /CurrentUser "_?=$(winepath -w "$USER_PLACE")"
rm -rf "$USER_PLACE"
wine reg delete "$USER_KEY" /f >/dev/null 2>&1 || true
echo "installed, listed and uninstalled $NAME for every user and for the current user; the pages started the dialog"
