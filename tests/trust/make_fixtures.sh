#!/usr/bin/env bash
# Keys and signatures for the signature tests, made with the minisign tool
# itself, so that its signatures and ours check each other.
# usage: make_fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out" && mkdir -p "$out" && cd "$out"
minisign -G -W -p maker.pub -s maker.key >/dev/null
minisign -G -W -p stranger.pub -s stranger.key >/dev/null
# A firmware file: version 1.05 for product 0x7a11, a 6000-byte image, and
# three bytes after the image (signed with the file, never programmed).
firmware() {  # NAME SEED
  { printf '\x69\x00\x00\x00\x00\x00\x00\x00\x70\x17\x00\x00\x11\x7a\x00\x00'
    head -c 12 /dev/zero
    (set +o pipefail; yes "$2" | head -c 6000)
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
# minisign itself must accept what the tests call good.
minisign -Vq -p maker.pub -m fw.dat -x fw.dat.minisig
minisign -Vq -p maker.pub -m fw.dat -x fw.legacy.minisig
rm -f maker.key stranger.key
