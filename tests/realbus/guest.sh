#!/bin/bash
# The guest's init after the switch to the host's root (read-only, under a
# tmpfs overlay): loads the USB gadget and HID modules from the unpacked
# kernel package, starts udev with the project's rule, runs the cases named
# in the results folder's config.sh, and powers the machine off. Results:
# RESULTS/summary (one line per case) and RESULTS/cases/NAME.log.
set -u
RESULTS=$1
# shellcheck source=/dev/null
. "$RESULTS/config.sh"
HERE=$ROOT/tests/realbus
exec >>"$RESULTS/guest.log" 2>&1
power_off() { sync; busybox poweroff -f; sleep 60; }
trap power_off EXIT

mount -t tmpfs -o mode=1777 tmpfs /tmp
mount -t tmpfs -o mode=755 tmpfs /run
mkdir -p /run/udev /run/user /lib/modules
mountpoint -q /dev/pts || { mkdir -p /dev/pts; mount -t devpts devpts /dev/pts; }
mkdir -p /dev/shm && mount -t tmpfs tmpfs /dev/shm
ln -sfn "$KERNEL_ROOT/lib/modules/$RELEASE" "/lib/modules/$RELEASE"
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root
hostname realbus-guest

guest_ready() {
  # Two controllers: the keyboard and the dongle each on a port of their own.
  for module in dummy_hcd libcomposite usb_f_hid usb_f_serial usbhid hid_generic; do
    case $module in
      dummy_hcd) busybox modprobe dummy_hcd num=2 ;;
      *) busybox modprobe "$module" ;;
    esac || { echo "guest: cannot load $module"; return 1; }
  done
  mountpoint -q /sys/kernel/config || mount -t configfs none /sys/kernel/config
  [ "$(ls /sys/class/udc | wc -l)" -ge 2 ] || { echo "guest: dummy_hcd made no two UDCs"; return 1; }
  install -m 644 "$ROOT/packaging/70-corvane-keyboard.rules" /etc/udev/rules.d/70-corvane-keyboard.rules
  # What logind does for the session at the seat, for the seat user of the
  # permission cases: an ACL on each node the rules tagged with uaccess.
  useradd -m seatuser && useradd -m otheruser || return 1
  cat >/etc/udev/rules.d/80-realbus-seat.rules <<'RULE'
SUBSYSTEM=="hidraw", TAG=="uaccess", RUN+="/usr/bin/setfacl -m u:seatuser:rw $devnode"
RULE
  /lib/systemd/systemd-udevd --daemon --resolve-names=never || return 1
  udevadm trigger --action=add >/dev/null 2>&1
  udevadm settle -t 30
}

mkdir -p "$RESULTS/cases"
if ! guest_ready; then
  echo "guest-setup FAIL 0 the guest could not load the USB gadget stack" >>"$RESULTS/summary"
  exit 0
fi
# shellcheck source=tests/realbus/cases.sh
. "$HERE/cases.sh"
for name in $CASES; do run_case "$name"; done
echo "guest: all cases ran"
