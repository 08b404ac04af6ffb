#!/usr/bin/env bash
# Fetches Debian's own kernel package (linux-image-amd64 resolved to the
# versioned linux-image-6.x it depends on) and unpacks it into DIR, never
# installing it. Prints the kernel release. Kept between runs: a second call
# with the same package does nothing.
#
# usage: tests/realbus/kernel.sh DIR
set -euo pipefail
DIR=${1:?usage: kernel.sh DIR}
mkdir -p "$DIR"

resolve() { apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'; }
package=$(resolve)
if [ -z "$package" ]; then
  flock /tmp/apt.lock apt-get update -qq >&2
  package=$(resolve)
fi
[ -n "$package" ] || { echo "kernel.sh: apt knows no linux-image-amd64 to fetch" >&2; exit 1; }
release=${package#linux-image-}

if [ ! -f "$DIR/$package.unpacked" ]; then
  rm -rf "$DIR/root" "$DIR"/*.deb "$DIR"/*.unpacked
  (cd "$DIR" && flock /tmp/apt.lock apt-get download -qq "$package" >&2 2>/dev/null) ||
    (cd "$DIR" && flock /tmp/apt.lock apt-get download "$package" >&2)
  dpkg-deb -x "$DIR"/"$package"_*.deb "$DIR/root"
  rm -f "$DIR"/"$package"_*.deb
  # The package's own install script runs depmod; busybox's does the same here.
  busybox depmod -b "$DIR/root" "$release"
  touch "$DIR/$package.unpacked"
fi
echo "$release"
