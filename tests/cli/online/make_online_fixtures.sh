#!/usr/bin/env bash
# Keys and firmware files for the online catalogue's tests, made with the
# minisign tool. The secret keys stay: the tests sign catalogues with them
# (`corvane-fw catalogue make`). They are test keys, in the build folder only.
# usage: make_online_fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out" && mkdir -p "$out" && cd "$out"
minisign -G -W -p maker.pub -s maker.key >/dev/null
minisign -G -W -p stranger.pub -s stranger.key >/dev/null
# Firmware with an 8192-byte image: VERSION SEED NAME [PRODUCT-LOW-BYTE]
# (the keyboard, 0x7a11, unless the dongle's 17 is given).
firmware() {
  { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8)))\\x00\\x00\\x00\\x00\\x00\\x00"
    printf "\\x00\\x20\\x00\\x00\\x${4:-11}\\x7a\\x00\\x00"
    head -c 12 /dev/zero
    (set +o pipefail; yes "$2" | head -c 8192); } >"$3"
  minisign -S -s maker.key -m "$3" -x "$3.minisig" -t "Corvane Test Maker, $3" >/dev/null
}
firmware 107 keyboard-one-oh-seven keyboard-1.07.dat
firmware 105 keyboard-one-oh-five keyboard-1.05.dat
firmware 107 dongle-one-oh-seven dongle-1.07.dat 17
cat >keyboard-1.07.dat.release <<'TXT'
date = 2027-01-01
security = yes
en = Fixes a fault in the pairing.
en = Wakes up faster.
zh = 修复配对问题。
TXT
minisign -Vq -p maker.pub -m keyboard-1.07.dat -x keyboard-1.07.dat.minisig
