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
command -v msibuild >/dev/null || { echo "make-msi.sh: msibuild is missing (package msitools)" >&2; exit 1; }
[[ $VERSION =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "make-msi.sh: the version must be three numbers, not '$VERSION'" >&2; exit 2; }
for program in corvane-fw.exe corvane-update.exe; do
  [ -f "$STAGE/bin/$program" ] || { echo "make-msi.sh: no bin/$program in $STAGE" >&2; exit 1; }
done

# The four numbers of a program's version record (VS_FIXEDFILEINFO: its
# signature and structure version, then the file version's high and low
# words, each two little-endian halves); nothing when it has none.
file_version() {
  local at
  at=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe\x00\x00\x01\x00' "$1" | head -1 | cut -d: -f1)
  [ -n "$at" ] || return 0
  od -An -tu2 -j $((at + 8)) -N 8 "$1" | awk '{print $2 "." $1 "." $4 "." $3}'
}

# wixl resolves the sources' paths against the folder it runs in, and
# takes relative ones only.
cd "$STAGE"
ICON=$(realpath --relative-to="$STAGE" "$HERE/../../app/win32/corvane-update.ico")
wixl --arch x64 -D Version="$VERSION" -D StageDir=. -D IconFile="$ICON" \
  -o "$OUTPUT" "$HERE/corvane-keyboard-update.wxs"
# A policy value is written only when its public property is given
# (REQUIRESIGNEDFIRMWARE=1 ...): the components' conditions, set in the
# MSI's Component table since wixl has no Condition element.
for row in PolicyRequireSigned:REQUIRESIGNEDFIRMWARE PolicyKeepRecords:KEEPUPDATERECORDS \
           PolicyAllowWireless:ALLOWWIRELESSUPDATES PolicyAllowOnline:ALLOWONLINECATALOGUE \
           PolicyCatalogueUrl:CATALOGUEURL; do
  msibuild "$OUTPUT" -q "UPDATE \`Component\` SET \`Condition\` = '${row#*:}' WHERE \`Component\` = '${row%%:*}'"
done
# The key folders' access lists (MsiLockPermissionsEx, Windows Installer 5),
# applied by CreateFolders; wixl has no element for them. Owner
# Administrators; protected (P: nothing inherited from %ProgramData%, whose
# entries let every user add folders and files); SYSTEM and Administrators
# full control, Users read and execute (0x1200a9), each for the folder, its
# subfolders and its files.
KEY_FOLDER_SDDL='O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)'
msibuild "$OUTPUT" -q "CREATE TABLE \`MsiLockPermissionsEx\` (\`MsiLockPermissionsEx\` CHAR(72) NOT NULL,
  \`LockObject\` CHAR(72) NOT NULL, \`Table\` CHAR(32) NOT NULL, \`SDDLText\` LONGCHAR NOT NULL,
  \`Condition\` CHAR(255) PRIMARY KEY \`MsiLockPermissionsEx\`)"
for folder in CorvaneDataDir KeyboardUpdateDataDir TrustedKeysDir; do
  msibuild "$OUTPUT" -q "INSERT INTO \`MsiLockPermissionsEx\` (\`MsiLockPermissionsEx\`, \`LockObject\`, \`Table\`, \`SDDLText\`)
    VALUES ('Lock$folder', '$folder', 'CreateFolder', '$KEY_FOLDER_SDDL')"
done
# wixl leaves two things out, filled in here with msibuild (msitools):
# - the programs' versions (from their version records) in the File table,
#   so that Windows Installer treats them as versioned files, as it would
#   with WiX;
# - AllowSameVersionUpgrades: the product code is new in every build, so a
#   rebuild of the same version would otherwise install beside the one
#   installed (two Apps entries over one folder). The row that finds older
#   versions takes the same version too (VersionMaxInclusive, 0x200); the
#   attributes are part of the row's key, so the row is replaced.
upgrade_code=$(msiinfo export "$OUTPUT" Upgrade | tr -d '\r' | awk -F'\t' '$7 == "WIX_UPGRADE_DETECTED" {print $1}')
[ -n "$upgrade_code" ] || { echo "make-msi.sh: wixl wrote no upgrade row" >&2; exit 1; }
queries=("DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'"
         "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`)
          VALUES ('$upgrade_code', '$VERSION', 513, 'WIX_UPGRADE_DETECTED')")
for program in corvane-fw.exe corvane-update.exe; do
  version=$(file_version "$STAGE/bin/$program")
  [ -n "$version" ] || { echo "make-msi.sh: bin/$program has no version record" >&2; exit 1; }
  queries+=("UPDATE \`File\` SET \`Version\` = '$version', \`Language\` = '1033' WHERE \`FileName\` = '$program'")
done
for query in "${queries[@]}"; do msibuild "$OUTPUT" -q "$query"; done
