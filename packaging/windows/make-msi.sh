#!/usr/bin/env bash
# Builds the MSI from an installed tree (bin\corvane-fw.exe and
# bin\corvane-update.exe) with wixl (package wixl, from msitools).
# The version is a wixl variable, so one tree makes any version's MSI.
#
# usage: make-msi.sh STAGE_DIR VERSION OUTPUT.msi
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: make-msi.sh STAGE_DIR VERSION OUTPUT.msi" >&2; exit 2; }
HERE=$(cd "$(dirname "$0")" && pwd)
STAGE=$(cd "$1" && pwd)
VERSION=$2
OUTPUT=$(realpath -m "$3")
command -v wixl >/dev/null || { echo "make-msi.sh: wixl is missing (package wixl)" >&2; exit 1; }
[[ $VERSION =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "make-msi.sh: the version must be three numbers, not '$VERSION'" >&2; exit 2; }
for program in corvane-fw.exe corvane-update.exe; do
  [ -f "$STAGE/bin/$program" ] || { echo "make-msi.sh: no bin/$program in $STAGE" >&2; exit 1; }
done

# wixl resolves the sources' paths against the folder it runs in, and
# takes relative ones only.
cd "$STAGE"
ICON=$(realpath --relative-to="$STAGE" "$HERE/../../ui/win32/corvane-update.ico")
wixl --arch x64 -D Version="$VERSION" -D StageDir=. -D IconFile="$ICON" \
  -o "$OUTPUT" "$HERE/corvane-keyboard-update.wxs"
# A policy value is written only when its public property is given
# (REQUIRESIGNEDFIRMWARE=1 ...): the components' conditions, set in the
# MSI's Component table since wixl has no Condition element.
for row in PolicyRequireSigned:REQUIRESIGNEDFIRMWARE PolicyKeepRecords:KEEPUPDATERECORDS \
           PolicyAllowWireless:ALLOWWIRELESSUPDATES; do
  msibuild "$OUTPUT" -q "UPDATE \`Component\` SET \`Condition\` = '${row#*:}' WHERE \`Component\` = '${row%%:*}'"
done
