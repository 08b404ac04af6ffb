#!/usr/bin/env bash
# The MSI under wine, as an administrator deploys it: msiexec /qn installs
# both programs, the Start-menu entry and one Apps entry with the version;
# the installed corvane-fw.exe lists the emulated devices; a newer version
# installed over an older one replaces it (one entry, the newer files), so
# does a rebuild of the same version (a product code of its own), and
# the older one then refuses to go over the newer; and
# msiexec /x takes away every file, the entry and the registry values.
# The administrator's policy given to 1.0.0 (REQUIRESIGNEDFIRMWARE=1
# KEEPUPDATERECORDS=0 ALLOWONLINECATALOGUE=0 CATALOGUEURL=https://...) holds
# after the upgrade to 1.0.1 without them, as
# corvane-fw.exe policy shows; a property given to an upgrade changes its
# value. The key folder and the two above it are in the MSI with their
# access lists, owner Administrators (read back with msiinfo: wine applies
# no access list), and the install makes them.
#
# Both versions are made from one staged copy of the programs (the version
# is a wixl variable); the older one's programs carry a few extra bytes, so
# that the files show which version is installed.
#
# usage: msi.sh BUILD_DIR WORK
set -euo pipefail
BUILD=$1 WORK=$2
HERE=$(cd "$(dirname "$0")" && pwd)
MAKE_MSI=$HERE/../../packaging/windows/make-msi.sh
source "$HERE/wine-desk.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$WORK/msi" && mkdir -p "$WORK/msi"
cmake --install "$BUILD" --prefix "$WORK/msi/new" --strip >/dev/null
cp -r "$WORK/msi/new" "$WORK/msi/old"
for program in "$WORK"/msi/old/bin/*.exe; do printf 'older build' >>"$program"; done
"$MAKE_MSI" "$WORK/msi/old" 1.0.0 "$WORK/msi/old.msi"
"$MAKE_MSI" "$WORK/msi/new" 1.0.1 "$WORK/msi/new.msi"
# A rebuild of the same version: a product code of its own.
"$MAKE_MSI" "$WORK/msi/new" 1.0.1 "$WORK/msi/rebuilt.msi"
# Both programs are versioned files, with their version records' numbers
# (the policy templates beside them are data files, without a version).
FILE_VERSIONS=$(msiinfo export "$WORK/msi/new.msi" File | tr -d '\r' | awk -F'\t' 'NR > 3 && $3 ~ /\.exe$/ {print $3, $5, $6}' | sort)
PROJECT_VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
[ "$FILE_VERSIONS" = "corvane-fw.exe $PROJECT_VERSION.0 1033
corvane-update.exe $PROJECT_VERSION.0 1033" ] || fail "the File table's versions: $FILE_VERSIONS"
# The MSI's tables, one row a line: "NAME<tab>column<tab>column...", the
# table's header lines left out.
rows() { msiinfo export "$WORK/msi/new.msi" "$1" | tr -d '\r' | tail -n +4 | sort; }
[ "$(rows Directory | grep -E '^(CorvaneDataDir|KeyboardUpdateDataDir|TrustedKeysDir)\s')" = "$(printf '%s\t%s\t%s\n' \
    CorvaneDataDir CommonAppDataFolder Corvane KeyboardUpdateDataDir CorvaneDataDir 'Keyboard Update' \
    TrustedKeysDir KeyboardUpdateDataDir trusted-keys)" ] || fail "the key folders' Directory rows: $(rows Directory)"
[ "$(rows CreateFolder | cut -f1 | tr '\n' ' ')" = "CorvaneDataDir KeyboardUpdateDataDir TrustedKeysDir " ] ||
  fail "the CreateFolder rows: $(rows CreateFolder)"
SDDL='O:BAG:SYD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)'
[ "$(rows MsiLockPermissionsEx)" = "$(for folder in CorvaneDataDir KeyboardUpdateDataDir TrustedKeysDir; do
    printf 'Lock%s\t%s\tCreateFolder\t%s\t\n' "$folder" "$folder" "$SDDL"; done)" ] ||
  fail "the key folders' access lists: $(rows MsiLockPermissionsEx)"
sequence_of() { rows InstallExecuteSequence | awk -F'\t' -v action="$1" '$1 == action {print $3}'; }
# The policy values are read back before CostFinalize weighs the components.
for property in REQUIRESIGNEDFIRMWARE KEEPUPDATERECORDS ALLOWWIRELESSUPDATES ALLOWONLINECATALOGUE CATALOGUEURL; do
  if [ "$property" = CATALOGUEURL ]; then
    # A string: the one read back is set as it is.
    [ "$(rows CustomAction | awk -F'\t' -v p="$property" '$3 == p {print $2, $4}')" = "2099 [INSTALLEDCATALOGUEURL]" ] ||
      fail "$property is not read back: $(rows CustomAction)"
  else
    [ "$(rows CustomAction | awk -F'\t' -v p="$property" '$3 == p {print $2, $4}' | sort | tr '\n' ' ')" = "2099 0 2099 1 " ] ||
      fail "$property is not read back: $(rows CustomAction)"
  fi
  for action in $(rows CustomAction | awk -F'\t' -v p="$property" '$3 == p {print $1}'); do
    [ "$(sequence_of "$action")" -gt "$(sequence_of AppSearch)" ] &&
      [ "$(sequence_of "$action")" -lt "$(sequence_of CostFinalize)" ] || fail "$action runs at $(sequence_of "$action")"
  done
done

# A version that is not three numbers is refused before wixl runs.
if "$MAKE_MSI" "$WORK/msi/new" 1.0 "$WORK/msi/bad.msi" 2>/dev/null; then fail "make-msi.sh took the version 1.0"; fi

desk_start
DRIVE=$WINEPREFIX/drive_c
PLACE="$DRIVE/Program Files/Corvane Keyboard Update"
INSTDIR='C:\Program Files\Corvane Keyboard Update'
UNINSTALL='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Every Apps entry named "Corvane Keyboard Update", one a line: its
# DisplayVersion, or with "codes" its key's name (the MSI's product code).
entries() {
  wine reg query "$UNINSTALL" /s 2>/dev/null | tr -d '\r' |
    awk -v what="${1:-versions}" '
      /^HKEY/ {name = ""; version = ""; n = split($0, parts, "\\"); key = parts[n]}
      $1 == "DisplayName" {sub(/^ *DisplayName +REG_SZ +/, ""); name = $0}
      $1 == "DisplayVersion" {version = $3}
      name == "Corvane Keyboard Update" && version != "" {print (what == "codes" ? key : version); name = ""}'
}
# The MSI's own entry, at the top of the Start menu's programs (the NSIS
# installer's, in a folder of its own, may be there from the installer test,
# which runs before in the same prefix).
start_menu_entries() { find "$DRIVE" -path '*Start Menu/Programs/Corvane Keyboard Update.lnk'; }

# What an earlier run left (each build of an MSI has a product code of its own).
for code in $(entries codes); do wine msiexec /x "$code" /qn >/dev/null 2>&1 || true; done
[ -z "$(entries)" ] || fail "an earlier installation is still registered: $(entries)"
rm -rf "$DRIVE/ProgramData/Corvane"

# What corvane-fw.exe policy shows for one setting: "yes (where)" or "no (default)".
policy_of() {
  wine "$INSTDIR\\bin\\corvane-fw.exe" policy | tr -d '\r' | awk -v name="$1" '$1 == name {$1 = ""; sub(/^ +/, ""); gsub(/ +/, " "); print}'
}
POLICY_KEY='HKLM\SOFTWARE\Policies\Corvane\Keyboard Update'
wine reg delete "$POLICY_KEY" /f >/dev/null 2>&1 || true
KEYS="$DRIVE/ProgramData/Corvane/Keyboard Update/trusted-keys"

MIRROR=https://mirror.example.com/firmware/catalogue.json
wine msiexec /i "$WORK/msi/old.msi" /qn REQUIRESIGNEDFIRMWARE=1 KEEPUPDATERECORDS=0 ALLOWONLINECATALOGUE=0 \
  CATALOGUEURL="$MIRROR" ||
  fail "msiexec /i old.msi exited with $?"
[ "$(entries)" = 1.0.0 ] || fail "after installing 1.0.0 the Apps entries are: $(entries)"
[ -d "$KEYS" ] || fail "the install made no key folder"
[ "$(policy_of RequireSignedFirmware)" = "yes ($POLICY_KEY\RequireSignedFirmware)" ] ||
  fail "1.0.0 with REQUIRESIGNEDFIRMWARE=1: $(policy_of RequireSignedFirmware)"
cmp -s "$WORK/msi/old/bin/corvane-update.exe" "$PLACE/bin/corvane-update.exe" || fail "1.0.0's dialog is not installed"
[ -n "$(start_menu_entries)" ] || fail "no Start-menu entry"

wine msiexec /i "$WORK/msi/new.msi" /qn /l*v "$(winepath -w "$WORK/msi/upgrade.log")" ||
  fail "msiexec /i new.msi exited with $?"
# The upgrade read the values back into their properties (wine keeps the
# older version's values anyway, so its log shows that it did).
started() { grep -a -o 'Action start [0-9:]*: [A-Za-z]*\.' "$WORK/msi/upgrade.log" | sed 's/.*: //; s/\.$//' | tr '\n' ' '; }
STARTED=$(started)
[[ " $STARTED" == *" KeepRequireSignedOn "* && " $STARTED" == *" KeepKeepRecordsOff "* &&
   " $STARTED" == *" KeepAllowOnlineOff "* && " $STARTED" == *" KeepCatalogueUrl "* ]] ||
  fail "the upgrade did not keep the policy: $STARTED"
[[ " $STARTED" != *" KeepRequireSignedOff "* && " $STARTED" != *" KeepKeepRecordsOn "* &&
   " $STARTED" != *" KeepAllowWireless"* && " $STARTED" != *" KeepAllowOnlineOn "* ]] || fail "the upgrade set a value it did not find: $STARTED"
[ "$(entries)" = 1.0.1 ] || fail "after installing 1.0.1 over 1.0.0 the Apps entries are: $(entries)"
for program in corvane-fw.exe corvane-update.exe; do
  cmp -s "$WORK/msi/new/bin/$program" "$PLACE/bin/$program" || fail "$program is not 1.0.1's"
done
[ "$(start_menu_entries | wc -l)" -eq 1 ] || fail "Start-menu entries: $(start_menu_entries)"
# Upgraded without the properties: the policy holds as 1.0.0 set it.
[ "$(policy_of RequireSignedFirmware)" = "yes ($POLICY_KEY\RequireSignedFirmware)" ] ||
  fail "after the upgrade without REQUIRESIGNEDFIRMWARE: $(policy_of RequireSignedFirmware)"
[ "$(policy_of KeepUpdateRecords)" = "no ($POLICY_KEY\KeepUpdateRecords)" ] ||
  fail "after the upgrade without KEEPUPDATERECORDS: $(policy_of KeepUpdateRecords)"
[ "$(policy_of AllowOnlineCatalogue)" = "no ($POLICY_KEY\AllowOnlineCatalogue)" ] ||
  fail "after the upgrade without ALLOWONLINECATALOGUE: $(policy_of AllowOnlineCatalogue)"
[ "$(policy_of CatalogueUrl)" = "$MIRROR ($POLICY_KEY\CatalogueUrl)" ] ||
  fail "after the upgrade without CATALOGUEURL: $(policy_of CatalogueUrl)"
[ "$(policy_of AllowWirelessUpdates)" = "yes (default)" ] ||
  fail "after the upgrade, never set: $(policy_of AllowWirelessUpdates)"
[ -d "$KEYS" ] || fail "the upgrade took the key folder away"
# The rebuild replaces the same version: one entry, not two side by side.
NEW_CODE=$(entries codes)
wine msiexec /i "$WORK/msi/rebuilt.msi" /qn REQUIRESIGNEDFIRMWARE=0 || fail "msiexec /i rebuilt.msi exited with $?"
# A property given to an upgrade is the new value; the others are kept.
[ "$(policy_of RequireSignedFirmware)" = "no ($POLICY_KEY\RequireSignedFirmware)" ] ||
  fail "after an upgrade with REQUIRESIGNEDFIRMWARE=0: $(policy_of RequireSignedFirmware)"
[ "$(policy_of KeepUpdateRecords)" = "no ($POLICY_KEY\KeepUpdateRecords)" ] ||
  fail "after a second upgrade without KEEPUPDATERECORDS: $(policy_of KeepUpdateRecords)"
[ "$(entries)" = 1.0.1 ] || fail "after installing a rebuild of 1.0.1 the Apps entries are: $(entries)"
[ "$(entries codes)" != "$NEW_CODE" ] || fail "the rebuild did not replace the installed 1.0.1"
# The older version refuses to go over the newer one.
if wine msiexec /i "$WORK/msi/old.msi" /qn; then fail "1.0.0 installed over 1.0.1"; fi
[ "$(entries)" = 1.0.1 ] || fail "after trying 1.0.0 over 1.0.1 the Apps entries are: $(entries)"
cmp -s "$WORK/msi/new/bin/corvane-fw.exe" "$PLACE/bin/corvane-fw.exe" || fail "trying 1.0.0 over 1.0.1 changed the files"
LISTED=$(wine "$INSTDIR\\bin\\corvane-fw.exe" --emulate list | tr -d '\r')
echo "$LISTED"
grep -q "7a11 .*firmware 1\.00" <<<"$LISTED" || fail "the installed corvane-fw.exe did not list the emulated keyboard"

wine msiexec /x "$WORK/msi/rebuilt.msi" /qn || fail "msiexec /x exited with $?"
[ -z "$(entries)" ] || fail "the Apps entry was left behind: $(entries)"
[ ! -e "$PLACE" ] || fail "left behind: $(find "$PLACE")"
[ -z "$(start_menu_entries)" ] || fail "the Start-menu entry was left behind"
if wine reg query 'HKLM\Software\Corvane\Corvane Keyboard Update' >/dev/null 2>&1; then
  fail "the registry values were left behind"
fi
# wine keeps a component that several versions have shared (the policy
# values) registered after a major upgrade, and so leaves its values behind
# at the removal (Windows Installer removes them): not asserted here.
wine reg delete "$POLICY_KEY" /f >/dev/null 2>&1 || true
[ ! -e "$DRIVE/ProgramData/Corvane" ] || fail "the empty key folders were left behind: $(find "$DRIVE/ProgramData/Corvane")"
echo "installed 1.0.0, upgraded to 1.0.1 and removed it with msiexec"
