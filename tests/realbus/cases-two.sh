# Two keyboards on the real bus at once, sourced by cases.sh: two
# corvane-gadget runs with a keyboard each, each on a controller of its own
# (a port and address of its own), with a serial of its own and a device
# model and state file of their own. The cases judge --device, --all and
# the refusal to guess by both gadgets' state files and report logs.

TWO_SERIALS=(CVK-A CVK-B)

# two_start: the two gadgets, in $TWO_G[0] and $TWO_G[1]; waits until both
# keyboards have their interface-2 hidraw node. Two gadgets that did not
# both come up are stopped and started once more, and the case says so in
# what it saw (TWO_SECOND_START): one CI run found only one of the two
# keyboards after the bound, once in many runs, and these cases judge the
# tool, not the bring-up. The first start's picture stays in the case's log.
TWO_SECOND_START=""
two_start() {
  two_start_once && return 0
  TWO_SECOND_START="second start: the first gave $(hidraw_of 7a11 | wc -l) keyboard node(s); "
  echo "-- $TWO_SECOND_START"
  two_stop
  two_start_once
}

two_start_once() {
  local udcs i
  # shellcheck disable=SC2207 # controller names have no spaces; the guest has no /dev/fd
  udcs=($(ls /sys/class/udc | sort))
  [ "${#udcs[@]}" -ge 2 ] || { saw "fewer than two UDCs"; return 1; }
  TWO_G=() TWO_PIDS=()
  for i in 0 1; do
    TWO_G[i]=$(mktemp -d /tmp/gadget.XXXX)
    "$GADGET" --devices keyboard --serial "${TWO_SERIALS[i]}" --udc "${udcs[i]}" --scenario "$WORK/gadget.scn" \
      --emulator-state "${TWO_G[i]}/state" --control "${TWO_G[i]}/control" --report-log "${TWO_G[i]}/reports.log" \
      --status "${TWO_G[i]}/status" >"${TWO_G[i]}/gadget.out" 2>&1 &
    TWO_PIDS[i]=$!
  done
  echo "${TWO_PIDS[0]}" >/tmp/gadget.pid
  local until=$((SECONDS + 30))
  while [ "$(hidraw_of 7a11 | wc -l)" -lt 2 ] && [ $SECONDS -lt $until ]; do sleep 0.1; done
  udevadm settle -t 10
  [ "$(hidraw_of 7a11 | wc -l)" -eq 2 ] || {
    saw "${TWO_SECOND_START}the two keyboards did not both come up: keyboard nodes $(hidraw_of 7a11 | tr '\n' ' ')"
    for i in 0 1; do echo "-- gadget ${TWO_SERIALS[i]} on ${udcs[i]}:"; cat "${TWO_G[i]}/gadget.out"; done
    bus_picture
    echo "-- kernel messages so far:"
    dmesg | tail -40
    return 1
  }
}

# two_stop: quits both gadgets (each writes its state and status files).
two_stop() {
  local i j
  for i in 0 1; do [ -n "${TWO_G[i]:-}" ] && [ -p "${TWO_G[i]}/control" ] && echo quit >"${TWO_G[i]}/control"; done
  for i in 0 1; do
    [ -n "${TWO_PIDS[i]:-}" ] || continue
    for j in $(seq 100); do kill -0 "${TWO_PIDS[i]}" 2>/dev/null || break; sleep 0.1; done
    kill "${TWO_PIDS[i]}" 2>/dev/null
    wait "${TWO_PIDS[i]}" 2>/dev/null
    cp -r "${TWO_G[i]}" "$RESULTS/cases/$CASE_NAME.gadget-${TWO_SERIALS[i]}" 2>/dev/null
  done
  udevadm settle -t 10
}

# The USB port path (the tool's address) of the device with this serial.
address_of() {
  local device
  for device in /sys/bus/usb/devices/*; do
    [ "$(cat "$device/serial" 2>/dev/null)" = "$1" ] && [ "$(cat "$device/idProduct")" = 7a11 ] && echo "${device##*/}"
  done
  return 0
}

# two_status N FIELD and two_count N CODE: gadget N's status and its report log.
two_status() { sed -n "s/^keyboard .*\b$2=\([^ ]*\).*/\1/p" "${TWO_G[$1]}/status"; }
two_count() { count keyboard "$2" "${TWO_G[$1]}/reports.log"; }

# An updated keyboard: the version, the same flash as the reference update
# on the in-process emulator, and the reference's writes on its cable.
two_updated() {
  [ "$(two_status "$1" version)" = 0x006c ] && cmp -s "${TWO_G[$1]}/state" "$WORK/ref-keyboard.state" &&
    [ "$(two_count "$1" 03)" -eq "$(cat "$WORK/writes.keyboard")" ]
}
# An untouched one: the first version, nothing erased or written.
two_untouched() {
  [ "$(two_status "$1" version)" = 0x0064 ] && [ "$(two_count "$1" 04)" -eq 0 ] && [ "$(two_count "$1" 03)" -eq 0 ]
}
two_saw() {  # what both gadgets hold, for the summary
  echo "${TWO_SECOND_START}A $(two_status 0 version) $(two_count 0 03) writes, B $(two_status 1 version) $(two_count 1 03) writes"
}

case_fw_two_list() {
  two_start || { two_stop; return 1; }
  local a b
  a=$(address_of CVK-A) b=$(address_of CVK-B)
  run_tool "/tmp/two-list.out" "$FW" list; local rc=$?
  two_stop
  cat /tmp/two-list.out
  saw "${TWO_SECOND_START}exit $rc; A at ${a:-?}, B at ${b:-?}; $(tr '\n' ';' </tmp/two-list.out)"
  [ $rc -eq 0 ] && [ -n "$a" ] && [ -n "$b" ] && [ "$a" != "$b" ] && [ "$(wc -l </tmp/two-list.out)" -eq 2 ] &&
    grep -qx "keyboard  4b3d:7a11  $a  serial CVK-A  firmware 1.00" /tmp/two-list.out &&
    grep -qx "keyboard  4b3d:7a11  $b  serial CVK-B  firmware 1.00" /tmp/two-list.out &&
    [ "$(awk '$3 == "out"' "${TWO_G[0]}/reports.log" | wc -l)" -gt 0 ] &&
    [ "$(awk '$3 == "out"' "${TWO_G[1]}/reports.log" | wc -l)" -gt 0 ]
}

# --device names the second keyboard: it alone is written, restarted and back.
case_fw_two_device() {
  two_start || { two_stop; return 1; }
  local b
  b=$(address_of CVK-B)
  run_tool /tmp/two-device.out "$FW" update "$WORK/keyboard.dat" --device "$b" --yes; local rc=$?
  two_stop
  grep -v 'progress' /tmp/two-device.out | tail -3
  saw "exit $rc; --device $b; $(two_saw); $(grep -v progress /tmp/two-device.out | tail -1)"
  [ $rc -eq 0 ] && two_updated 1 && two_untouched 0 &&
    [ "$(grep -c 'keyboard unbound' "${TWO_G[1]}/reports.log")" -eq 1 ] && ! grep -q 'keyboard unbound' "${TWO_G[0]}/reports.log"
}

# --all: both written at the same time, each restarted, and the table.
case_fw_two_all() {
  two_start || { two_stop; return 1; }
  local a b
  a=$(address_of CVK-A) b=$(address_of CVK-B)
  run_tool /tmp/two-all.out "$FW" update "$WORK/keyboard.dat" --all --yes; local rc=$?
  two_stop
  grep -v 'progress' /tmp/two-all.out | tail -4
  # At the same time: each keyboard's writing began before the other's ended
  # (the tool's progress lines, one clock for both).
  local overlap=no
  awk -v a="$a:" -v b="$b:" '/progress .*Writing/ {
      if ($1 == a) { if (!fa) fa = NR; la = NR } else if ($1 == b) { if (!fb) fb = NR; lb = NR } }
      END { exit !(fa && fb && fa < lb && fb < la) }' /tmp/two-all.out && overlap=yes
  saw "exit $rc after $TOOL_SECONDS s; $(two_saw); writes overlap: $overlap; $(grep -E '^(device|1-|[0-9]+-)' /tmp/two-all.out | grep -v progress | tail -2 | tr '\n' ';')"
  [ $rc -eq 0 ] && two_updated 0 && two_updated 1 && [ $overlap = yes ] &&
    grep -qE '^device +before +after +outcome$' /tmp/two-all.out &&
    grep -qE "^$a +1\.00 +1\.08 +done: the device now runs firmware 1\.08$" /tmp/two-all.out &&
    grep -qE "^$b +1\.00 +1\.08 +done: the device now runs firmware 1\.08$" /tmp/two-all.out
}

# Neither --device nor --all with two keyboards: exit 3, the list, nothing written.
case_fw_two_unclear() {
  two_start || { two_stop; return 1; }
  run_tool /tmp/two-unclear.out "$FW" update "$WORK/keyboard.dat" --yes; local rc=$?
  two_stop
  cat /tmp/two-unclear.out
  saw "exit $rc; $(two_saw); $(head -1 /tmp/two-unclear.out)"
  [ $rc -eq 3 ] && two_untouched 0 && two_untouched 1 &&
    grep -qF "2 keyboards the file is for are attached: name one with --device ADDRESS, or update every one with --all; nothing was written" /tmp/two-unclear.out &&
    [ "$(grep -c '^keyboard  4b3d:7a11' /tmp/two-unclear.out)" -eq 2 ] && cmp -s "${TWO_G[0]}/state" "${TWO_G[1]}/state"
}
