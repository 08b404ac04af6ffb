#!/usr/bin/env bash
# Signing with a code-signing certificate given in the environment: CPack
# makes the installer, the MSI and the zip with a throwaway self-signed
# certificate made here. Each of them, the programs inside each package and
# the installer's uninstaller carry a SHA-256 signature by that certificate
# (osslsigncode verify); the password shows up neither on osslsigncode's
# command line nor in what the build prints; and the signed installer and
# programs still run under wine.
#
# usage: signing.sh BUILD_DIR WORK
set -euo pipefail
BUILD=$1 WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/wine-desk.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in openssl osslsigncode msiextract unzip; do
  command -v $tool >/dev/null || fail "$tool is missing"
done

SIGNED=$WORK/signed
rm -rf "$SIGNED" && mkdir -p "$SIGNED/packages" "$SIGNED/bin"
CN="Corvane test signing $$.$RANDOM"
PASSWORD="not on the command line \$1 \"'"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$CN" -addext extendedKeyUsage=codeSigning \
  -keyout "$SIGNED/key.pem" -out "$SIGNED/cert.pem" 2>/dev/null
printf '%s' "$PASSWORD" | openssl pkcs12 -export -inkey "$SIGNED/key.pem" -in "$SIGNED/cert.pem" \
  -out "$SIGNED/cert.pfx" -passout stdin

# osslsigncode, seen through a wrapper that writes down its arguments.
cat >"$SIGNED/bin/osslsigncode" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$SIGNED/osslsigncode-arguments"
exec $(command -v osslsigncode) "\$@"
EOF
chmod +x "$SIGNED/bin/osslsigncode"

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
NAME=corvane-keyboard-update-$VERSION-win64
(cd "$SIGNED/packages" &&
  PATH="$SIGNED/bin:$PATH" CORVANE_SIGN_PFX="$SIGNED/cert.pfx" CORVANE_SIGN_PASSWORD="$PASSWORD" \
    cpack --config "$BUILD/CPackConfig.cmake" -G "NSIS;ZIP;External" >cpack.log 2>&1) ||
  { cat "$SIGNED/packages/cpack.log"; fail "cpack"; }
[ -s "$SIGNED/osslsigncode-arguments" ] || fail "osslsigncode never ran"
if grep -qF "$PASSWORD" "$SIGNED/osslsigncode-arguments"; then fail "the password was on osslsigncode's command line"; fi
if grep -qF "$PASSWORD" "$SIGNED/packages/cpack.log"; then fail "the password was printed"; fi

signed_by_test_certificate() {
  local report
  report=$(osslsigncode verify -CAfile "$SIGNED/cert.pem" -in "$1" 2>&1) || { echo "$report"; fail "$1: not verified"; }
  grep -qF "Subject: /CN=$CN" <<<"$report" || fail "$1: not signed by the test certificate"
  grep -q "Message digest algorithm *: SHA256" <<<"$report" || fail "$1: not a SHA-256 signature"
  echo "signed: ${1#"$SIGNED/"}"
}
unzip -q "$SIGNED/packages/$NAME.zip" -d "$SIGNED/zip"
msiextract -C "$SIGNED/msi" "$SIGNED/packages/$NAME.msi" >/dev/null
for file in "packages/$NAME.exe" "packages/$NAME.msi" "zip/$NAME/bin/corvane-fw.exe" "zip/$NAME/bin/corvane-update.exe" \
            "msi/Corvane Keyboard Update/bin/corvane-fw.exe" "msi/Corvane Keyboard Update/bin/corvane-update.exe"; do
  signed_by_test_certificate "$SIGNED/$file"
done
# The check itself: an unsigned program is refused.
if osslsigncode verify -CAfile "$SIGNED/cert.pem" -in "$BUILD/bin/corvane-fw.exe" >/dev/null 2>&1; then
  fail "osslsigncode verify accepted an unsigned program"
fi

desk_start
# The signed installer, for the current user: its uninstaller is signed too,
# and the signed programs it installed run.
PLACE=$(winepath -u "$(wine cmd /c echo '%LOCALAPPDATA%' | tr -d '\r')")"/Programs/Corvane Keyboard Update"
rm -rf "$PLACE"
wine "$SIGNED/packages/$NAME.exe" /S /CurrentUser
for file in Uninstall.exe bin/corvane-fw.exe bin/corvane-update.exe; do
  signed_by_test_certificate "$PLACE/$file"
done
LISTED=$(wine "$(winepath -w "$PLACE/bin/corvane-fw.exe")" --emulate list | tr -d '\r')
grep -q "7a11 .*firmware 1\.00" <<<"$LISTED" || fail "the signed corvane-fw.exe did not list the emulated keyboard"
(CORVANE_HID=emulator LC_ALL=C.UTF-8 exec wine "$(winepath -w "$PLACE/bin/corvane-update.exe")") &
DIALOG_RUN=$!
wine "$BUILD/bin/win32ui_probe.exe" window "Corvane Keyboard Update v1.00" 60 >/dev/null ||
  fail "the signed corvane-update.exe showed no dialog"
kill "$DIALOG_RUN" 2>/dev/null || true
wineserver -k || true
wineserver -w || true
wineserver -p
wine "$PLACE/Uninstall.exe" /S /CurrentUser "_?=$(winepath -w "$PLACE")"
for _ in $(seq 100); do [ -e "$PLACE/bin" ] || break; sleep 0.2; done
[ ! -e "$PLACE/bin" ] || fail "the signed uninstaller left $PLACE/bin"
rm -rf "$PLACE"
echo "signed and verified the installer, the MSI, the zip and the programs in each; the signed programs run"
