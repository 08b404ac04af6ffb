#!/usr/bin/env bash
# Fails when an update on the emulated devices sends, reads, shows, prints
# or ends differently from the records kept in tests/wire/records. The
# records are compared without what changes from run to run (the tool's
# version, the date, the time of each event). After a change that means to
# alter the wire, record anew:
#   tests/wire/record_wire.sh build tests/wire/records
#
# usage: tests/wire/check_wire.sh BUILD_DIR
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
NOW=$(mktemp -d)
trap 'rm -rf "$NOW"' EXIT
"$HERE/record_wire.sh" "${1:?usage: check_wire.sh BUILD_DIR}" "$NOW/made"

# The record as it must stay from run to run: without the tool's version,
# the date, the event times and the handle numbers; without the looks for
# the device and the reads that only take what is waiting (after a
# restart, how many looks find it gone depends on timing); and without the
# dongle's keyboard queries (target 4) and their replies: the dongle poll
# asks for the link on a handle of its own as often as time allows, and
# every handle reads every report.
# The kept records are of format 1 (plain text, version-before before the
# events), the tool writes format 2 (compressed, version-before after
# them): both are compared as text, without the format line and with
# version-before last.
steady() {
  zcat -f "$1" |
    sed -E -e '/^(tool|system|devices|time-unit|started|ended|summary|corvane-keyboard-update record) /d' \
           -e 's/^[0-9]+ (list|open|find|write|read|message) /\1 /' \
           -e 's/^(write|read) h[0-9]+ /\1 /' |
    grep -v -E -e '^(list|open|find) ' -e '^read 0 ' -e '^write ok 8104' -e '^read [0-9]+ ok 020403' |
    awk '/^version-before / { before = $0; next } { print } END { print before }'
}
mkdir "$NOW/kept" "$NOW/new"
for file in "$HERE"/records/*; do
  name=$(basename "$file")
  case "$name" in
    *.record) steady "$file" >"$NOW/kept/$name"; steady "$NOW/made/$name" >"$NOW/new/$name" ;;
    *) cp "$file" "$NOW/kept/$name"; cp "$NOW/made/$name" "$NOW/new/$name" ;;
  esac
done
diff -ru "$NOW/kept" "$NOW/new"
echo "the wire, the texts and the exit statuses are as recorded ($(ls "$HERE"/records/*.record | wc -l) updates)"
