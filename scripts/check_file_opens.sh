#!/usr/bin/env bash
# Fails when a file is opened by name without the one long-path helper:
# a C++ stream not given OpenablePath(...), or, in Windows code, a file call
# not given LongPathForm(...). On Windows a plain name stops at MAX_PATH
# characters, and a file in a deeper folder would read as missing. The HID
# backend opens device interfaces, not files; records/ has its own wide
# file calls, which take the same helper.
#
# usage: scripts/check_file_opens.sh [REPOSITORY]
set -euo pipefail
ROOT=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$ROOT"
FOLDERS=(app assembly cli devices emulator hid image system trust ui)
broken=0
while IFS= read -r line; do
  echo "$line: a stream opened by name without OpenablePath()" >&2
  broken=1
done < <(grep -rnE 'std::(i|o)?fstream[[:space:]]*(\(|[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\()' "${FOLDERS[@]}" \
           --include='*.cpp' --include='*.h' | grep -v 'OpenablePath(' || true)
while IFS= read -r line; do
  echo "$line: a Windows file call without LongPathForm()" >&2
  broken=1
done < <(grep -rnE '::(CreateFileW|FindFirstFileW|FindFirstFileExW|GetFileAttributesW|GetFileAttributesExW|_wopen|_wfopen|CreateDirectoryW|DeleteFileW|MoveFileExW)\(' \
           "${FOLDERS[@]}" --include='*.cpp' --include='*.h' | grep '/win32/' | grep -v '^hid/win32/' |
           grep -v 'LongPathForm(' || true)
if [ "$broken" -ne 0 ]; then exit 1; fi
echo "every file is opened through the long-path helper"
