#!/usr/bin/env bash
# Keys and signatures for the signature tests, made with the minisign tool
# itself, so that its signatures and ours check each other.
# usage: make_fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out" && mkdir -p "$out" && cd "$out"
minisign -G -W -p maker.pub -s maker.key >/dev/null
minisign -G -W -p stranger.pub -s stranger.key >/dev/null
# A firmware file: version 1.05 for product 0x7a11, an image of SIZE bytes
# (6000 unless given), and three bytes after the image (signed with the file,
# never programmed).
firmware() {  # NAME SEED [SIZE]
  local size=${3:-6000}
  { printf '\x69\x00\x00\x00\x00\x00\x00\x00'
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((size & 255)) $((size >> 8 & 255)) \
                $((size >> 16 & 255)) $((size >> 24 & 255)))"
    printf '\x11\x7a\x00\x00'
    head -c 12 /dev/zero
    (set +o pipefail; yes "$2" | head -c "$size")
    printf 'end'; } >"$1"
}
firmware fw.dat maker-firmware
firmware other.dat other-firmware
minisign -S -s maker.key -m fw.dat -x fw.dat.minisig -t "Corvane Test Maker, firmware 1.05" >/dev/null
minisign -S -l -s maker.key -m fw.dat -x fw.legacy.minisig -t "Corvane Test Maker, legacy form" >/dev/null
minisign -S -s maker.key -m other.dat -x other.dat.minisig -t "Corvane Test Maker, another file" >/dev/null
minisign -S -s stranger.key -m fw.dat -x fw.stranger.minisig -t "Someone else" >/dev/null
# A file over 64 KiB in the legacy form: more than libgcrypt takes in one piece.
{ head -c 28 fw.dat; (set +o pipefail; yes big-firmware | head -c 70000); } >big.dat
minisign -S -l -s maker.key -m big.dat -x big.legacy.minisig -t "Corvane Test Maker, big legacy" >/dev/null
# The legacy form's edge: 65000 bytes in all (28 + 64969 + 3), checked; one
# byte more, not; the big file again, in the default form.
firmware edge.dat edge-firmware 64969
firmware past-edge.dat edge-firmware 64970
minisign -S -l -s maker.key -m edge.dat -x edge.legacy.minisig -t "Corvane Test Maker, legacy at the edge" >/dev/null
minisign -S -l -s maker.key -m past-edge.dat -x past-edge.legacy.minisig -t "Corvane Test Maker, past the edge" \
  >/dev/null
minisign -S -s maker.key -m big.dat -x big.dat.minisig -t "Corvane Test Maker, big prehashed" >/dev/null
# minisign itself must accept what the tests call good, and the legacy
# signatures too large for the tool to check.
minisign -Vq -p maker.pub -m fw.dat -x fw.dat.minisig
minisign -Vq -p maker.pub -m fw.dat -x fw.legacy.minisig
minisign -Vq -p maker.pub -m edge.dat -x edge.legacy.minisig
minisign -Vq -p maker.pub -m past-edge.dat -x past-edge.legacy.minisig
minisign -Vq -p maker.pub -m big.dat -x big.legacy.minisig
minisign -Vq -p maker.pub -m big.dat -x big.dat.minisig
rm -f maker.key stranger.key
