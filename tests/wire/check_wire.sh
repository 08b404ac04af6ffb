#!/usr/bin/env bash
# Fails when an update on the emulated devices sends, reads, prints or ends
# differently from the records kept in tests/wire/records. After a change
# that means to alter the wire, record anew:
#   tests/wire/record_wire.sh build tests/wire/records
#
# usage: tests/wire/check_wire.sh BUILD_DIR
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
NOW=$(mktemp -d)
trap 'rm -rf "$NOW"' EXIT
"$HERE/record_wire.sh" "${1:?usage: check_wire.sh BUILD_DIR}" "$NOW"
diff -ru "$HERE/records" "$NOW"
echo "the wire, the texts and the exit statuses are as recorded ($(ls "$NOW" | wc -l) updates)"
