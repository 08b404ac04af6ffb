#!/usr/bin/env bash
# corvane-fw.exe under wine against the Linux corvane-fw: the same commands
# on the emulated keyboard and dongle must print the same texts (stdout and
# stderr, Windows' CRLF line ends taken as LF), end with the same exit
# status, and leave the same files behind (packed firmware, emulator state,
# the reports in a trace).
#
# usage: compare_cli.sh LINUX_CORVANE_FW WINDOWS_CORVANE_FW_EXE
set -uo pipefail
LINUX_FW=$1
WINDOWS_FW=$2
WINE=${WINE:-wine}
export WINEDEBUG=${WINEDEBUG:--all}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/linux" "$WORK/windows"
failures=0
# The Linux side keeps its update records here (the Windows side in the
# wine prefix's local application data folder).
export XDG_STATE_HOME=$WORK/linux-state

# The scenario the command-line tests use: emulated time twenty times faster.
printf 'time.scale = 0.05\nlatency.report_us = 0\nradio.hop_us = 0\nseed = 7\n' >"$WORK/fast.scn"
head -c 40960 < <(yes 'Corvane firmware for the comparison ') >"$WORK/sample.bin"
for side in linux windows; do cp "$WORK/fast.scn" "$WORK/sample.bin" "$WORK/$side/"; done

# Runs one command on both sides (in their own folders) and compares.
# usage: same "what it shows" [ENV=VALUE ...] -- ARGS...
same() {
  local what=$1; shift
  # Wine reads the Unix arguments in the character set of LC_CTYPE.
  local env=(LC_CTYPE=C.UTF-8)
  while [ "$1" != -- ]; do env+=("$1"); shift; done; shift
  (cd "$WORK/linux" && env -u LANG -u LC_ALL -u LC_MESSAGES "${env[@]}" "$LINUX_FW" "$@" \
     >out 2>err </dev/null; echo $? >status)
  (cd "$WORK/windows" && env -u LANG -u LC_ALL -u LC_MESSAGES "${env[@]}" "$WINE" "$WINDOWS_FW" "$@" \
     >out.raw 2>err.raw </dev/null; echo $? >status)
  # Windows writes CRLF, names the folder Z:\...\windows where Linux says /.../linux,
  # and gives a missing file's reason in its own words.
  local winDir
  winDir=$(printf 'Z:%s' "$WORK/windows" | tr / '\\')
  for stream in out err; do
    tr -d '\r' <"$WORK/windows/$stream.raw" | sed "s|$(printf '%s' "$winDir" | sed 's/\\/\\\\/g')\\\\|$WORK/linux/|g" |
      sed 's/: \(File not found\|The system cannot find the file specified\)\([.]\|$\)/: No such file or directory\2/' \
      >"$WORK/windows/$stream"
  done
  local differs=0
  for file in status out err; do
    if ! cmp -s "$WORK/linux/$file" "$WORK/windows/$file"; then
      differs=1
      echo "--- $what: $file differs (Linux, then Windows)"
      diff "$WORK/linux/$file" "$WORK/windows/$file" | head -20
    fi
  done
  if [ $differs -eq 0 ]; then
    echo "same: $what (exit $(cat "$WORK/linux/status"))"
  else
    failures=$((failures + 1))
  fi
}

# The two sides must hold the same bytes in FILE.
same_file() {
  if cmp -s "$WORK/linux/$1" "$WORK/windows/$1"; then
    echo "same file: $1"
  else
    echo "--- $1 differs between Linux and Windows"
    failures=$((failures + 1))
  fi
}

# The reports of a trace, without their time stamps; with a second
# argument only the reports that start with those hex digits (the dongle's
# poll asks for the link as often as time allows, so wireless traces compare
# the commands relayed to the keyboard).
same_trace() {
  for side in linux windows; do
    tr -d '\r' <"$WORK/$side/$1" | awk -v start="${2:-}" 'index($3, start) == 1 {print $2, $3}' \
      >"$WORK/$side/$1.reports"
  done
  if [ -s "$WORK/linux/$1.reports" ] && cmp -s "$WORK/linux/$1.reports" "$WORK/windows/$1.reports"; then
    echo "same reports: $1 ($(wc -l <"$WORK/linux/$1.reports") lines)"
  else
    echo "--- the reports in $1 differ between Linux and Windows"
    failures=$((failures + 1))
  fi
}

# The newest update record of each side, replayed by the other side's tool:
# both must find the same exchanges and the same outcome.
cross_replay() {
  local what=$1 output
  (cd "$WORK/linux" && "$LINUX_FW" history --export linux.record >/dev/null </dev/null)
  (cd "$WORK/windows" && "$WINE" "$WINDOWS_FW" history --export windows.record >/dev/null </dev/null)
  for pair in "windows:linux" "linux:windows"; do
    local runner=${pair%%:*} maker=${pair##*:}
    if [ "$runner" = windows ]; then
      output=$(cd "$WORK/windows" && "$WINE" "$WINDOWS_FW" replay "../$maker/$maker.record" </dev/null 2>&1)
    else
      output=$(cd "$WORK/linux" && "$LINUX_FW" replay "../$maker/$maker.record" </dev/null 2>&1)
    fi
    if [ $? -eq 0 ]; then
      echo "replayed: $what, made on $maker, on $runner: $(printf '%s' "$output" | tr -d '\r' | tail -n 1)"
    else
      echo "--- $what: the record made on $maker does not replay on $runner"
      printf '%s\n' "$output" | tr -d '\r'
      failures=$((failures + 1))
    fi
  done
}

EMULATE=--emulate=fast.scn
same "pack a keyboard file" -- pack sample.bin keyboard.dat --version 1.05 --pid 0x7a11
same_file keyboard.dat
same "pack a dongle file" -- pack sample.bin dongle.dat --version 1.07 --beta 2 --pid 0x7a17
same "pack a file for a product nobody has" -- pack sample.bin stranger.dat --version 1.05 --pid 0x7a99
same "pack refuses to overwrite" -- pack sample.bin keyboard.dat --version 1.05 --pid 0x7a11
same "info" -- info keyboard.dat
same "list" -- $EMULATE list
same "list as JSON" -- $EMULATE list --json
same "update the keyboard on the cable" -- $EMULATE --emulator-state wired.state --trace wired.trace \
  update keyboard.dat --yes
same_file wired.state
same_trace wired.trace
cross_replay "the wired update"
same "the same update again: every block in place" -- $EMULATE --emulator-state wired.state update keyboard.dat --yes
same "update the keyboard wirelessly" -- $EMULATE --emulator-state wireless.state --trace wireless.trace \
  update keyboard.dat --yes --wireless
same_file wireless.state
same_trace wireless.trace 8106
cross_replay "the wireless update"
same "update the dongle" -- $EMULATE update dongle.dat --yes
same "no terminal to ask: cancelled" -- $EMULATE update keyboard.dat
same "no device for the file" -- $EMULATE update stranger.dat --yes
same "a file that is not there" -- $EMULATE update missing.dat --yes
same "the Chinese texts" LC_ALL=zh_CN.UTF-8 -- $EMULATE update keyboard.dat --yes
# Names outside the ANSI code page, for every file the tool opens.
for side in linux windows; do
  cp "$WORK/sample.bin" "$WORK/$side/样本 é.bin"
  cp "$WORK/fast.scn" "$WORK/$side/快速 é.scn"
done
same "pack from and to names outside the ANSI code page" -- pack "样本 é.bin" "固件 é.dat" --version 1.05 --pid 0x7a11
same_file "固件 é.dat"
same "pack refuses to overwrite such a name" -- pack "样本 é.bin" "固件 é.dat" --version 1.05 --pid 0x7a11
same "info on such a name" -- info "固件 é.dat"
same "update with scenario, state and trace under such names" -- --emulate="快速 é.scn" \
  --emulator-state "状态 é.state" --trace "跟踪 é.trace" update "固件 é.dat" --yes
same_file "状态 é.state"
same_trace "跟踪 é.trace"
# Several keyboards and dongles, each on a link of its own.
for side in linux windows; do
  { cat "$WORK/fast.scn"; printf 'keyboard.serial = KB-1\nlink = next\nkeyboard.version = 1.04\ndongle.cable = no\n'; } \
    >"$WORK/$side/many.scn"
done
same "list several devices" -- --emulate=many.scn list
same "list several devices as JSON" -- --emulate=many.scn list --json
same "several keyboards without --device: nothing written" -- --emulate=many.scn update keyboard.dat --yes
same "the keyboard --device names" -- --emulate=many.scn --emulator-state many.state update keyboard.dat --yes --device 1-3
same_file many.state
same "nothing at --device's address" -- --emulate=many.scn update keyboard.dat --yes --device 1-9
same "a malformed address" -- --emulate=many.scn update keyboard.dat --yes --device 1-4..2

# Two copies of the tool on one device (the same emulator state): the
# second, started while the first writes, is refused and writes nothing.
two_copies() {
  local side=$1; shift
  local dir=$WORK/$side
  printf 'time.scale = 1\nlatency.report_us = 1000\nradio.hop_us = 0\n' >"$dir/slow.scn"
  (cd "$dir" && env LC_CTYPE=C.UTF-8 "$@" --emulate=slow.scn --emulator-state two.state update keyboard.dat --yes \
     >first.out 2>first.err </dev/null; echo $? >first.status) &
  local first=$! waited=0
  until grep -q 'progress' "$dir/first.err" 2>/dev/null || [ $waited -ge 600 ]; do sleep 0.1; waited=$((waited + 1)); done
  (cd "$dir" && env LC_CTYPE=C.UTF-8 "$@" --emulate=slow.scn --emulator-state two.state update keyboard.dat --yes \
     >second.out 2>second.err </dev/null; echo $? >second.status)
  wait $first
  if [ "$(cat "$dir/first.status")" = 0 ] && [ "$(cat "$dir/second.status")" = 1 ] &&
     tr -d '\r' <"$dir/second.err" | grep -q '^corvane-fw: another update is writing into the keyboard at 1-1; nothing was written by this one'; then
    echo "two copies on one device, $side: the second was refused"
  else
    echo "--- two copies on one device, $side: first $(cat "$dir/first.status"), second $(cat "$dir/second.status")"
    cat "$dir/second.err"
    failures=$((failures + 1))
  fi
}
two_copies linux "$LINUX_FW"
two_copies windows "$WINE" "$WINDOWS_FW"

same "CORVANE_HID=emulator" CORVANE_HID=emulator -- list
same "no command" -- --emulate
same "an unknown command" -- frobnicate
same "help" -- --help
same "update's help" -- update --help

if [ $failures -ne 0 ]; then
  echo "$failures differences between corvane-fw on Linux and corvane-fw.exe on Windows"
  exit 1
fi
echo "corvane-fw.exe on Windows said and did the same as corvane-fw on Linux"
