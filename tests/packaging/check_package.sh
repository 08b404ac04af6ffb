#!/usr/bin/env bash
# Checks what a user installs: the desktop entry and the AppStream metadata
# validate, the udev rule opens this vendor's hidraw nodes to the seat's user
# and nothing more, and the Debian package holds every file, names its
# run-time dependencies, and its command line runs from the unpacked package.
set -euo pipefail
SOURCE=$1
BUILD=$2
APP=com.corvane.KeyboardUpdate
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$SOURCE/packaging/$APP.desktop"
appstreamcli validate --no-net "$SOURCE/packaging/$APP.metainfo.xml"

rule="$SOURCE/packaging/70-corvane-keyboard.rules"
grep -q '^SUBSYSTEM=="hidraw", ATTRS{idVendor}=="4b3d", TAG+="uaccess"$' "$rule" || fail "udev rule"
if grep -v '^#' "$rule" | grep -Eq 'MODE|GROUP|OWNER'; then fail "udev rule sets a mode, group or owner"; fi
[ "$(grep -vc '^#' "$rule")" -eq 1 ] || fail "udev rule has more than one rule"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$BUILD" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/*.deb)
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/corvane-fw ./usr/bin/corvane-update ./usr/lib/udev/rules.d/70-corvane-keyboard.rules \
            ./usr/share/applications/$APP.desktop ./usr/share/metainfo/$APP.metainfo.xml \
            ./usr/share/icons/hicolor/16x16/apps/$APP.png ./usr/share/icons/hicolor/32x32/apps/$APP.png \
            ./usr/share/icons/hicolor/256x256/apps/$APP.png ./usr/share/icons/hicolor/scalable/apps/$APP.svg; do
  grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libhidapi-hidraw0 libqt6widgets6 libudev1 libsystemd0 udev; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

dpkg-deb -x "$deb" "$work/root"
listing=$("$work/root/usr/bin/corvane-fw" --emulate list)
grep -qi 'keyboard' <<<"$listing" || fail "packaged corvane-fw --emulate list printed: $listing"
for side in 16 24 32 48 64 128 256; do
  file "$work/root/usr/share/icons/hicolor/${side}x$side/apps/$APP.png" | grep -q "$side x $side" ||
    fail "icon ${side}x$side is not $side x $side"
done
xmllint --noout "$work/root/usr/share/icons/hicolor/scalable/apps/$APP.svg" 2>/dev/null ||
  grep -q '<svg' "$work/root/usr/share/icons/hicolor/scalable/apps/$APP.svg" || fail "the scalable icon is no SVG"
grep -qx 'StartupWMClass=corvane-update' "$work/root/usr/share/applications/$APP.desktop" || fail "no StartupWMClass"
grep -q 'qt6-wayland' <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends lacks qt6-wayland"
echo "package checks passed: $(basename "$deb")"
