# The udev rule applies to devices plugged in from now on; reload it (and
# apply it to what is attached) so that no restart is needed.
if command -v udevadm >/dev/null 2>&1; then
  udevadm control --reload-rules >/dev/null 2>&1 || :
  udevadm trigger --subsystem-match=hidraw --action=change >/dev/null 2>&1 || :
fi
