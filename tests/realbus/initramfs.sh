#!/usr/bin/env bash
# Builds the guest's initramfs: busybox, the modules that reach the host's
# root over virtio-9p and lay a tmpfs overlay on it, and tests/realbus/init.
#
# usage: tests/realbus/initramfs.sh KERNEL_ROOT RELEASE OUTPUT
set -euo pipefail
KROOT=$1 RELEASE=$2 OUT=$3
HERE=$(cd "$(dirname "$0")" && pwd)
MODULES=$KROOT/lib/modules/$RELEASE
STAGING=$(mktemp -d)
trap 'rm -rf "$STAGING"' EXIT

mkdir -p "$STAGING"/{bin,dev,proc,sys,host,rw,newroot,results} "$STAGING/lib/modules/$RELEASE"
cp /bin/busybox "$STAGING/bin/busybox"
cp "$HERE/init" "$STAGING/init"
chmod +x "$STAGING/init"

# Each wanted module with every module it needs, from modules.dep.
declare -A wanted
add_module() {
  local entry
  entry=$(grep -E "(^|/)$1\.ko(\.[a-z]+)?:" "$MODULES/modules.dep") || { echo "no module $1" >&2; exit 1; }
  local file=${entry%%:*}
  [ -n "${wanted[$file]+set}" ] && return 0
  wanted[$file]=1
  for dependency in ${entry#*:}; do
    add_module "$(basename "${dependency%%.ko*}")"
  done
}
for module in virtio_pci 9pnet_virtio 9p overlay; do add_module "$module"; done
for file in "${!wanted[@]}"; do
  mkdir -p "$STAGING/lib/modules/$RELEASE/$(dirname "$file")"
  cp "$MODULES/$file" "$STAGING/lib/modules/$RELEASE/$file"
done
cp "$MODULES"/modules.dep "$MODULES"/modules.alias "$MODULES"/modules.builtin "$STAGING/lib/modules/$RELEASE/" 2>/dev/null || true

(cd "$STAGING" && find . | cpio -o -H newc --quiet) | gzip -1 >"$OUT"
