#!/usr/bin/env bash
# Checks the Group Policy templates: each file is well-formed XML whose root
# is in the PolicyDefinitions namespace, every $(string.X) the ADMX uses is
# defined in each language's ADML, and the policies write the names and the
# registry key the programs read.
# usage: check_templates.sh POLICY_DIR
set -euo pipefail
dir=$1
ns=http://schemas.microsoft.com/GroupPolicy/2006/07/PolicyDefinitions
admx=$dir/CorvaneKeyboardUpdate.admx
root_is() {  # FILE ELEMENT
  local got
  got=$(xmllint --xpath "namespace-uri(/*)" "$1")
  [ "$got" = "$ns" ] || { echo "$1: root namespace is '$got', not $ns" >&2; exit 1; }
  [ "$(xmllint --xpath "local-name(/*)" "$1")" = "$2" ] || { echo "$1: root is not $2" >&2; exit 1; }
}
xmllint --noout "$admx"
root_is "$admx" policyDefinitions
wanted=$(grep -o '\$(string\.[A-Za-z0-9_]*)' "$admx" | sed 's/^\$(string\.//; s/)$//' | sort -u)
for lang in en-US zh-CN; do
  adml=$dir/$lang/CorvaneKeyboardUpdate.adml
  xmllint --noout "$adml"
  root_is "$adml" policyDefinitionResources
  for id in $wanted; do
    count=$(xmllint --xpath "count(//*[local-name()='string'][@id='$id'])" "$adml")
    [ "$count" = 1 ] || { echo "$adml: string $id defined $count times" >&2; exit 1; }
  done
done
for name in RequireSignedFirmware KeepUpdateRecords AllowWirelessUpdates AllowOnlineCatalogue; do
  key=$(xmllint --xpath "string(//*[local-name()='policy'][@valueName='$name']/@key)" "$admx")
  [ "$key" = 'SOFTWARE\Policies\Corvane\Keyboard Update' ] || { echo "$admx: $name under '$key'" >&2; exit 1; }
done
# CatalogueUrl is a text (REG_SZ) under the same key.
url_key=$(xmllint --xpath "string(//*[local-name()='policy'][@name='CatalogueUrl']/@key)" "$admx")
url_value=$(xmllint --xpath "string(//*[local-name()='policy'][@name='CatalogueUrl']//*[local-name()='text']/@valueName)" "$admx")
[ "$url_key" = 'SOFTWARE\Policies\Corvane\Keyboard Update' ] && [ "$url_value" = CatalogueUrl ] ||
  { echo "$admx: CatalogueUrl under '$url_key' as '$url_value'" >&2; exit 1; }
echo "templates: ADMX and ADML (en-US, zh-CN) well-formed, in $ns, every string defined"
