# The real-bus cases, sourced by guest.sh inside the guest. Each case_NAME
# function runs one case against corvane-gadget's keyboard and dongle on
# dummy_hcd and judges it by what the gadget's device model holds afterwards
# (flash and version, in its state and status files) and by the reports it
# saw (its report log), not only by the tool's exit status. A case returns
# non-zero when it fails and says what it saw with `saw`.
#
# Set by the host (config.sh): ROOT BUILD WINDOWS_BUILD RESULTS, and the
# prepared files in $RESULTS/work (firmware files, scenarios, reference
# states from the same updates on the in-process emulator, counts).

WORK=$RESULTS/work
FW=$BUILD/bin/corvane-fw
GADGET=$BUILD/bin/corvane-gadget
SAW=""
saw() { SAW="$*"; echo "saw: $*"; }

# --- the gadget --------------------------------------------------------------

# gadget_start SCENARIO [DEVICES]: a fresh gadget in $G (state, status,
# report log, control fifo), waiting until every device the scenario puts on
# its cable has its interface-2 hidraw node.
gadget_start() {
  local scenario=$1 devices=${2:-keyboard,dongle}
  G=$(mktemp -d /tmp/gadget.XXXX)
  [ -n "${GADGET_STATE:-}" ] && cp "$GADGET_STATE" "$G/state"
  "$GADGET" --devices "$devices" --scenario "$scenario" --emulator-state "$G/state" \
    --control "$G/control" --report-log "$G/reports.log" --status "$G/status" >"$G/gadget.out" 2>&1 &
  GADGET_PID=$!
  echo "$GADGET_PID" >/tmp/gadget.pid
  local wanted=()
  grep -q '^keyboard.cable *= *yes' "$scenario" && [[ $devices == *keyboard* ]] && wanted+=(7a11)
  grep -q '^dongle.cable *= *yes' "$scenario" && [[ $devices == *dongle* ]] && wanted+=(7a17)
  for pid in "${wanted[@]}"; do wait_node "$pid" 20 >/dev/null || { saw "no node came for $pid"; cat "$G/gadget.out"; bus_picture; return 1; }; done
  udevadm settle -t 10
}

# gadget_stop: quits the gadget, which writes its state and status files.
gadget_stop() {
  echo quit >"$G/control"
  local i
  for i in $(seq 100); do kill -0 "$GADGET_PID" 2>/dev/null || break; sleep 0.1; done
  kill "$GADGET_PID" 2>/dev/null
  wait "$GADGET_PID" 2>/dev/null
  udevadm settle -t 10
  cp -r "$G" "$RESULTS/cases/$CASE_NAME.gadget" 2>/dev/null
}

gadget_command() { echo "$*" >"$G/control"; }

# bus_picture: what the gadget side and the host side hold, for a case that
# found no node: the gadgets in configfs and their controllers, the f_hid
# nodes, the USB devices and hidraw nodes the host sees.
bus_picture() {
  local gadget
  echo "-- configfs gadgets:"
  for gadget in /sys/kernel/config/usb_gadget/*; do
    [ -e "$gadget" ] && echo "${gadget##*/} UDC='$(cat "$gadget/UDC" 2>/dev/null)'"
  done
  echo "-- f_hid nodes: $(ls /dev/hidg* 2>/dev/null | tr '\n' ' ')"
  echo "-- USB devices: $(cd /sys/bus/usb/devices && for d in *; do [ -e "$d/idProduct" ] && printf '%s=%s ' "$d" "$(cat "$d/idProduct")"; done)"
  echo "-- hidraw: $(ls /sys/class/hidraw 2>/dev/null | tr '\n' ' ')"
}

# The hidraw node of interface 2 of the device with product ID $1.
hidraw_of() {
  local node interface
  for node in /sys/class/hidraw/hidraw*; do
    [ -e "$node" ] || continue
    interface=$(readlink -f "$node/device/..")
    [ "$(cat "$interface/bInterfaceNumber" 2>/dev/null)" = 02 ] || continue
    [ "$(cat "$interface/../idProduct" 2>/dev/null)" = "$1" ] && echo "/dev/${node##*/}"
  done
  return 0
}

# wait_node PID SECONDS: prints the node once it is there.
wait_node() {
  local i node
  for i in $(seq $(($2 * 10))); do
    node=$(hidraw_of "$1")
    if [ -n "$node" ] && [ -e "$node" ]; then echo "$node"; return 0; fi
    sleep 0.1
  done
  return 1
}

# status DEVICE FIELD: from the status file the gadget wrote at its end.
status() { sed -n "s/^$1 .*\b$2=\([^ ]*\).*/\1/p" "$G/status"; }

# count DEVICE CODE [LOG]: framed commands with that code (two hex digits of
# its low byte) the device's cable carried to it.
count() {
  awk -v device="$1" -v code="$2" '$2 == device && $3 == "out" && $4 ~ /^810[56]/ && substr($4, 5, 2) == code' \
    "${3:-$G/reports.log}" | wc -l
}
reports_out() { awk -v device="$1" '$2 == device && $3 == "out"' "$G/reports.log" | wc -l; }

same_state() { cmp -s "$G/state" "$1"; }

# run_tool LOG COMMAND...: runs it with a bound, keeps its output, answers
# its status; TOOL_SECONDS is how long it took.
run_tool() {
  local log=$1 started=$SECONDS rc=0; shift
  timeout 300 "$@" >"$log" 2>&1 </dev/null || rc=$?
  TOOL_SECONDS=$((SECONDS - started))
  echo "tool: exit $rc after $TOOL_SECONDS s: $*"
  return $rc
}

# --- corvane-fw on Linux (hidapi on hidraw) ----------------------------------

case_fw_list() {
  gadget_start "$WORK/gadget.scn" || return 1
  run_tool "$G/list.out" "$FW" list; local rc=$?
  gadget_stop
  cat "$G/list.out"
  local queries_kb queries_dongle
  queries_kb=$(reports_out keyboard) queries_dongle=$(reports_out dongle)
  saw "exit $rc; $(tr '\n' ';' <"$G/list.out"); reports to keyboard $queries_kb, to dongle $queries_dongle"
  [ $rc -eq 0 ] && diff -u "$WORK/list.expected" "$G/list.out" && [ "$queries_kb" -gt 0 ] && [ "$queries_dongle" -gt 0 ]
}

# update_case NAME SCENARIO REFERENCE DEVICE ARGS...: one update, judged by the
# device's state against the same update on the in-process emulator, by its
# version, by one restart seen as an unbind and a bind, and by the writes it saw.
update_case() {
  local scenario=$1 reference=$2 device=$3; shift 3
  gadget_start "$scenario" || return 1
  run_tool "$G/update.out" "$FW" update "$@" --yes; local rc=$?
  gadget_stop
  tail -3 "$G/update.out"
  local version writes unbinds
  version=$(status "$device" version) writes=$(count "$(cable_of "$device" "$*")" 03)
  unbinds=$(grep -c "$device unbound" "$G/reports.log")
  saw "exit $rc; $device version $version; $writes writes, $unbinds unbind(s); $(tail -1 "$G/update.out")"
  [ $rc -eq 0 ] && grep -q "done: the device now runs firmware 1.08" "$G/update.out" && [ "$version" = 0x006c ] &&
    same_state "$reference" && [ "$writes" -eq "$(cat "$WORK/writes.$device")" ]
}
# The cable the update's reports went over: the dongle's for a wireless one.
cable_of() { if [[ $2 == *--wireless* ]]; then echo dongle; else echo "$1"; fi; }

case_fw_wired_keyboard() {
  update_case "$WORK/gadget.scn" "$WORK/ref-keyboard.state" keyboard "$WORK/keyboard.dat" &&
    [ "$(grep -c 'keyboard unbound' "$G/reports.log")" -eq 1 ] && [ "$(grep -c 'keyboard bound' "$G/reports.log")" -eq 2 ]
}

case_fw_wired_dongle() {
  update_case "$WORK/gadget.scn" "$WORK/ref-dongle.state" dongle "$WORK/dongle.dat" &&
    [ "$(grep -c 'dongle unbound' "$G/reports.log")" -eq 1 ]
}

case_fw_wireless_keyboard() {
  update_case "$WORK/wireless.scn" "$WORK/ref-wireless.state" keyboard "$WORK/keyboard.dat" --wireless &&
    [ "$(reports_out keyboard)" -eq 0 ] && ! grep -q 'keyboard bound' "$G/reports.log"
}

# The keyboard already holds the file: the second update compares every
# block and erases and writes nothing.
case_fw_repeat() {
  GADGET_STATE=$WORK/ref-keyboard.state gadget_start "$WORK/gadget.scn" || return 1
  run_tool "$G/update.out" "$FW" update "$WORK/keyboard.dat" --yes; local rc=$?
  gadget_stop
  local erases writes compares
  erases=$(count keyboard 04) writes=$(count keyboard 03) compares=$(count keyboard c3)
  saw "exit $rc; $compares block compares, $erases erases, $writes writes; $(tail -1 "$G/update.out")"
  [ $rc -eq 0 ] && [ "$erases" -eq 0 ] && [ "$writes" -eq 0 ] && [ "$compares" -gt 0 ] && same_state "$WORK/ref-keyboard.state"
}

# The cable pulled at about 40 % of writing and plugged back 3 s later: the
# user is told, the update goes on when the keyboard is back, the flash ends right.
case_fw_cable_pull() {
  gadget_start "$WORK/gadget.scn" || return 1
  gadget_command "pull-at-write keyboard $(( $(cat "$WORK/writes.keyboard") * 2 / 5 )) 3000"
  run_tool "$G/update.out" "$FW" update "$WORK/keyboard.dat" --yes; local rc=$?
  gadget_stop
  grep -v '^progress' "$G/update.out" | tail -4
  saw "exit $rc after $TOOL_SECONDS s; pulled: $(grep -c 'keyboard pulled' "$G/reports.log"), version $(status keyboard version); $(grep -v '^progress' "$G/update.out" | tail -2 | tr '\n' ' ')"
  [ $rc -eq 0 ] &&
    grep -qF "The keyboard was unplugged during the update. Plug it in again: the update goes on." "$G/update.out" &&
    [ "$(status keyboard version)" = 0x006c ] && same_state "$WORK/ref-keyboard.state"
}

# The model's own unplug fault takes the gadget off the bus and back: the
# second request the keyboard gets unplugs it, and the host sees it leave
# and come back after the scenario's replug time.
case_gadget_unplug_fault() {
  { cat "$WORK/gadget.scn"; echo "fault = unplug device=keyboard at=2"; } >/tmp/unplug.scn
  gadget_start /tmp/unplug.scn keyboard || return 1
  run_tool "$G/first.out" "$FW" list
  run_tool "$G/second.out" "$FW" list
  local node i
  for i in $(seq 100); do [ "$(grep -c 'keyboard bound' "$G/reports.log")" -ge 2 ] && break; sleep 0.1; done
  node=$(wait_node 7a11 10)
  udevadm settle -t 10
  run_tool "$G/third.out" "$FW" list; local rc=$?
  gadget_stop
  grep -v '^progress' "$G/reports.log" | awk '$3 != "out" && $3 != "in"'
  saw "after the fault: $(grep -c 'keyboard unbound' "$G/reports.log") unbind(s), $(grep -c 'keyboard bound' "$G/reports.log") bind(s), node ${node:-none}; third list: $(head -1 "$G/third.out")"
  [ "$(grep -c 'keyboard unbound' "$G/reports.log")" -eq 1 ] && [ "$(grep -c 'keyboard bound' "$G/reports.log")" -eq 2 ] &&
    [ $rc -eq 0 ] && grep -q '^keyboard  4b3d:7a11  firmware 1.00' "$G/third.out"
}

# A second gadget sent to the controller the first one holds: it ends at once
# with status 1 and says why, takes its folder out of configfs, and the first
# keyboard stays on the bus.
case_gadget_busy_controller() {
  gadget_start "$WORK/gadget.scn" keyboard || return 1
  local udc started=$SECONDS rc=0
  udc=$(sed -n 's/.*keyboard bound to //p' "$G/reports.log" | head -1)
  timeout 30 "$GADGET" --devices keyboard --serial CVK-BUSY --udc "$udc" --scenario "$WORK/gadget.scn" \
    >"$G/busy.out" 2>&1 </dev/null || rc=$?
  local seconds=$((SECONDS - started))
  run_tool "$G/list.out" "$FW" list; local list_rc=$?
  gadget_stop
  cat "$G/busy.out"
  saw "second gadget on $udc: exit $rc after $seconds s; $(tr '\n' ' ' <"$G/busy.out"); list: $(head -1 "$G/list.out")"
  [ $rc -eq 1 ] && grep -qF "the device controller $udc is in use by another gadget or does not exist" "$G/busy.out" &&
    ! grep -q 'on the bus' "$G/busy.out" && [ ! -e /sys/kernel/config/usb_gadget/corvane-keyboard-CVK-BUSY ] &&
    [ $list_rc -eq 0 ] && grep -q '^keyboard  4b3d:7a11  firmware 1.00' "$G/list.out"
}

# --- corvane-fw.exe on wine's own HID stack (SetupAPI, hid.dll, winebus) -----

# A fresh prefix of wine's own, in the guest's overlay: none of the DLLs the
# wine tests put in place of wine's. winebus reads hidraw only with its SDL
# backend off (SDL is not installed here). Each run keeps its report trace.
wine_ready() {
  export WINEPREFIX=/tmp/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/.realbus-ready" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
    wine reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v 'Enable SDL' /t REG_DWORD /d 0 /f \
      >/dev/null 2>&1 || return 1
    # Its evdev side stays off: wine 8.0's winebus ends its udev loop (an
    # access violation) on the removal of an input device without a node,
    # as the keyboard's interface 0 has, and then sees no device leave or
    # come back (a restart or a pulled cable is never seen).
    wine reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v 'DisableInput' /t REG_DWORD /d 1 /f \
      >/dev/null 2>&1 || return 1
    wineserver -k
    wineserver -w
    touch "$WINEPREFIX/.realbus-ready"
  fi
  [ -x "$WINDOWS_BUILD/bin/corvane-fw.exe" ] || { echo "no $WINDOWS_BUILD/bin/corvane-fw.exe"; return 1; }
}
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }

case_wine_list() {
  wine_ready || return 1
  gadget_start "$WORK/gadget.scn" || return 1
  run_tool "$G/list.out" wine "$WINDOWS_BUILD/bin/corvane-fw.exe" list; local rc=$?
  gadget_stop
  tr -d '\r' <"$G/list.out" >"$G/list.txt"
  cat "$G/list.txt"
  saw "exit $rc; $(tr '\n' ';' <"$G/list.txt"); reports to keyboard $(reports_out keyboard), to dongle $(reports_out dongle)"
  [ $rc -eq 0 ] && diff -u "$WORK/list.expected" "$G/list.txt" && [ "$(reports_out keyboard)" -gt 0 ]
}

case_wine_wired() {
  wine_ready || return 1
  gadget_start "$WORK/gadget.scn" || return 1
  run_tool "$G/update.out" wine "$WINDOWS_BUILD/bin/corvane-fw.exe" --trace "$(windows_path "$G/trace.txt")" update "$(windows_path "$WORK/keyboard.dat")" --yes; local rc=$?
  gadget_stop
  tr -d '\r' <"$G/update.out" | grep -v '^progress' | tail -4
  saw "exit $rc; keyboard version $(status keyboard version); $(count keyboard 03) writes; $(tr -d '\r' <"$G/update.out" | grep -v '^progress' | tail -2 | tr '\n' ' ')"
  [ $rc -eq 0 ] && [ "$(status keyboard version)" = 0x006c ] && same_state "$WORK/ref-keyboard.state"
}

case_wine_cable_pull() {
  wine_ready || return 1
  gadget_start "$WORK/gadget.scn" || return 1
  gadget_command "pull-at-write keyboard $(( $(cat "$WORK/writes.keyboard") * 2 / 5 )) 3000"
  run_tool "$G/update.out" wine "$WINDOWS_BUILD/bin/corvane-fw.exe" --trace "$(windows_path "$G/trace.txt")" update "$(windows_path "$WORK/keyboard.dat")" --yes; local rc=$?
  gadget_stop
  tr -d '\r' <"$G/update.out" | grep -v '^progress' | tail -4
  saw "exit $rc after $TOOL_SECONDS s; pulled: $(grep -c 'keyboard pulled' "$G/reports.log"), version $(status keyboard version); $(tr -d '\r' <"$G/update.out" | grep -v '^progress' | tail -2 | tr '\n' ' ')"
  [ $rc -eq 0 ] &&
    tr -d '\r' <"$G/update.out" | grep -qF "The keyboard was unplugged during the update. Plug it in again: the update goes on." &&
    [ "$(status keyboard version)" = 0x006c ] && same_state "$WORK/ref-keyboard.state"
}

# --- the Qt dialog under Xvfb, on the real devices ---------------------------

# dialog_start: Xvfb, a D-Bus session with the accessibility bus, and
# corvane-update on the system's devices (no emulator), driven by dialog.py.
dialog_start() {
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$G/dbus.address" 4>"$G/dbus.pid"
  export DBUS_SESSION_BUS_ADDRESS
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$G/dbus.address")
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$G/display" 2>/dev/null &
  XVFB_PID=$!
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  BUS_PID=$!
  local i
  for i in $(seq 100); do [ -s "$G/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -n 1 "$G/display")
  for i in $(seq 100); do
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.1
  done
  (cd "$WORK" && LANG=en_US.UTF-8 QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
     exec "$BUILD/bin/corvane-update") >"$G/dialog.out" 2>&1 &
  APP_PID=$!
}
dialog_stop() {
  kill "$APP_PID" 2>/dev/null; wait "$APP_PID" 2>/dev/null
  kill "$BUS_PID" "$XVFB_PID" "$(cat "$G/dbus.pid")" 2>/dev/null
}

# The update button follows the keyboard: disabled once the gadget is
# unbound (udev's remove), enabled when it is bound again (udev's add).
case_qt_hotplug() {
  gadget_start "$WORK/gadget.scn" keyboard || return 1
  dialog_start
  /usr/bin/python3 "$HERE/dialog.py" hotplug "$G/control" >"$G/dialog.steps" 2>&1; local rc=$?
  dialog_stop
  gadget_stop
  cat "$G/dialog.steps"
  saw "$(tr '\n' ';' <"$G/dialog.steps"); unbinds $(grep -c 'keyboard unbound' "$G/reports.log"), binds $(grep -c 'keyboard bound' "$G/reports.log")"
  [ $rc -eq 0 ] && [ "$(grep -c 'keyboard unbound' "$G/reports.log")" -eq 1 ] &&
    [ "$(grep -c 'keyboard bound' "$G/reports.log")" -eq 2 ]
}

# One whole update clicked through: the button, the file, the question, the result.
case_qt_update() {
  gadget_start "$WORK/gadget.scn" keyboard || return 1
  dialog_start
  /usr/bin/python3 "$HERE/dialog.py" update "$WORK/keyboard.dat" >"$G/dialog.steps" 2>&1; local rc=$?
  dialog_stop
  gadget_stop
  cat "$G/dialog.steps"
  saw "$(tr '\n' ';' <"$G/dialog.steps"); keyboard version $(status keyboard version), $(count keyboard 03) writes"
  [ $rc -eq 0 ] && grep -q '^told: .*Update succeeded' "$G/dialog.steps" && [ "$(status keyboard version)" = 0x006c ] &&
    same_state "$WORK/ref-keyboard.state"
}

# --- permissions -------------------------------------------------------------

# Every interface-2 node of ours carries the rule's uaccess tag.
case_perm_uaccess_tag() {
  gadget_start "$WORK/gadget.scn" || return 1
  local node tagged=0 untagged=0
  for node in $(hidraw_of 7a11) $(hidraw_of 7a17); do
    if udevadm info -q property -n "$node" | grep -E '^(CURRENT_)?TAGS=' | grep -q ':uaccess:'; then
      tagged=$((tagged + 1))
    else
      untagged=$((untagged + 1))
      udevadm info -q property -n "$node"
    fi
  done
  gadget_stop
  saw "$tagged interface-2 node(s) tagged uaccess, $untagged without"
  [ "$tagged" -eq 2 ] && [ "$untagged" -eq 0 ]
}

# A user without access to the nodes is refused, and the device sees nothing.
case_perm_no_access() {
  gadget_start "$WORK/gadget.scn" || return 1
  cp "$WORK/keyboard.dat" /tmp/other.dat && chmod 644 /tmp/other.dat
  run_tool "$G/update.out" runuser -u otheruser -- "$FW" update /tmp/other.dat --yes; local rc=$?
  gadget_stop
  cat "$G/update.out"
  saw "exit $rc; reports to the keyboard: $(reports_out keyboard); $(grep -v '^progress' "$G/update.out" | tail -1)"
  [ $rc -ne 0 ] && [ "$(reports_out keyboard)" -eq 0 ] && [ "$(status keyboard version)" = 0x0064 ]
}

# A user given the seat's access (an ACL on the node, as logind sets it; the
# guest's seat rule sets it again on the node the restart brings) updates.
case_perm_seat_access() {
  gadget_start "$WORK/gadget.scn" || return 1
  local node acl
  node=$(hidraw_of 7a11)
  acl=$(getfacl -p "$node" 2>/dev/null | grep '^user:seatuser:')
  cp "$WORK/keyboard.dat" /tmp/seat.dat && chmod 644 /tmp/seat.dat
  run_tool "$G/update.out" runuser -u seatuser -- "$FW" update /tmp/seat.dat --yes; local rc=$?
  gadget_stop
  tail -2 "$G/update.out"
  saw "exit $rc; $node ACL '$acl'; version $(status keyboard version); $(tail -1 "$G/update.out")"
  [ -n "$acl" ] && [ $rc -eq 0 ] && [ "$(status keyboard version)" = 0x006c ] && same_state "$WORK/ref-keyboard.state"
}

# shellcheck source=tests/realbus/cases-two.sh
. "$ROOT/tests/realbus/cases-two.sh"

# --- the runner --------------------------------------------------------------

run_case() {
  local name=$1 start=$SECONDS verdict
  CASE_NAME=$name
  SAW=""
  if ! declare -F "case_$name" >/dev/null; then
    echo "$name FAIL 0 no such case" >>"$RESULTS/summary"
    return
  fi
  echo "== case $name"
  dmesg -C 2>/dev/null
  if ( set +e; "case_$name" ) >"$RESULTS/cases/$name.log" 2>&1; then verdict=PASS; else verdict=FAIL; fi
  # The kernel's side of a failure: what it said during the case.
  [ $verdict = FAIL ] && { echo "-- kernel messages:"; dmesg | tail -80; } >>"$RESULTS/cases/$name.log"
  SAW=$(sed -n 's/^saw: //p' "$RESULTS/cases/$name.log" | tail -1)
  # Leave nothing behind for the next case.
  if [ -s /tmp/gadget.pid ] && kill "$(cat /tmp/gadget.pid)" 2>/dev/null; then sleep 2; fi
  rm -f /tmp/gadget.pid
  echo "$name $verdict $((SECONDS - start)) ${SAW:-(nothing)}" >>"$RESULTS/summary"
  echo "== $name $verdict"
}
