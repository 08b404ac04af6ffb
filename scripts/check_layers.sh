#!/usr/bin/env bash
# Fails when a source file includes something from its own floor or a floor
# above it. The floors, from the ground up; folders on one line share a
# floor and include nothing of each other. A folder's platform subfolders
# (hid/linux, app/win32, ...) belong to it. Tests are not part of the house.
#
# usage: scripts/check_layers.sh [REPOSITORY]
set -euo pipefail
ROOT=$(cd "${1:-$(dirname "$0")/..}" && pwd)

FLOORS=(
  "bytes texts system"
  "hid image net"
  "protocol trust"
  "engine emulator catalogue"
  "devices"
  "ui"
  "records"
  "assembly"
  "app cli bench fuzz gadget"
  "packaging"
)

declare -A floor_of
for i in "${!FLOORS[@]}"; do
  for folder in ${FLOORS[$i]}; do floor_of[$folder]=$i; done
done

cd "$ROOT"
broken=0
while IFS= read -r line; do
  file=${line%%:*}
  from=${file%%/*}
  target=$(sed -E 's/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$line")
  to=${target%%/*}
  [ "$to" = "$target" ] && continue       # a file beside it or a system header
  [ -n "${floor_of[$to]+set}" ] || continue  # not a folder of ours (a generated header)
  [ "$from" = "$to" ] && continue
  if [ "${floor_of[$to]}" -ge "${floor_of[$from]}" ]; then
    echo "$file includes \"$target\": $to/ is not below $from/" >&2
    broken=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${!floor_of[@]}" \
           --include='*.cpp' --include='*.h' --include='*.in' 2>/dev/null || true)

for folder in */; do
  folder=${folder%/}
  case "$folder" in build* | tests | docs | scripts | cmake | dist | Testing) continue ;; esac
  if ! ls "$folder"/*.cpp "$folder"/*.h "$folder"/*/*.cpp "$folder"/*/*.h >/dev/null 2>&1; then continue; fi
  if [ -z "${floor_of[$folder]+set}" ]; then
    echo "$folder/ holds sources but stands on no floor: add it to FLOORS in scripts/check_layers.sh" >&2
    broken=1
  fi
done

if [ "$broken" -ne 0 ]; then exit 1; fi
echo "every include runs down a floor (${#floor_of[@]} folders on ${#FLOORS[@]} floors)"
