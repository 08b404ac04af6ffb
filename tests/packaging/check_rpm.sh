#!/usr/bin/env bash
# The RPM for Fedora and openSUSE, read back with rpm: it holds the same
# files as the Debian package and none of the folders the system owns, its
# requirements are the libraries the programs link (by soname, which any
# distribution resolves) and never a Debian package's name, and its
# post-install scriptlet reloads the udev rule.
set -euo pipefail
BUILD=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v rpmbuild >/dev/null || fail "rpmbuild is missing (package rpm)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$BUILD" && cpack -G "DEB;RPM" -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/*.deb)
rpm=$(ls "$work"/*.rpm)

# The same files (directories aside) in both packages.
deb_files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}' | sort)
rpm_files=$(rpm -qpl "$rpm" | sort)
[ -n "$deb_files" ] || fail "the .deb lists no files"
for file in $rpm_files; do
  grep -qx "$file" <<<"$deb_files" || {
    # rpm lists the folders it owns among the files: only ours may be there.
    fail "the RPM holds $file, which the .deb does not"
  }
done
for file in $deb_files; do
  grep -qx "$file" <<<"$rpm_files" || fail "the RPM lacks $file"
done

# Requirements: sonames, rpm's own capabilities and the scriptlet's shell.
requires=$(rpm -qpR "$rpm")
echo "$requires"
while read -r requirement; do
  case $requirement in
    lib*.so*|ld-linux*.so*|rtld\(GNU_HASH\)|rpmlib\(*\)*|/bin/sh) ;;
    *) fail "a requirement that is no library: $requirement" ;;
  esac
done <<<"$requires"
for lib in 'libhidapi-hidraw.so.0()(64bit)' 'libQt6Widgets.so.6()(64bit)' 'libudev.so.1()(64bit)'; do
  grep -qxF "$lib" <<<"$requires" || fail "no requirement for $lib"
done
debian_names=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*//; s/ //g' | grep -v '^$')
for name in $debian_names; do
  if grep -qx "$name\( .*\)\?" <<<"$requires"; then fail "the RPM requires the Debian package $name"; fi
done

scripts=$(rpm -qp --scripts "$rpm")
grep -q 'postinstall scriptlet' <<<"$scripts" || fail "no post-install scriptlet"
grep -q 'udevadm control --reload-rules' <<<"$scripts" || fail "the scriptlet does not reload the udev rules"
echo "RPM checks passed: $(basename "$rpm")"
