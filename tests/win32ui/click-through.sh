#!/usr/bin/env bash
# The dialog on the emulated keyboard and dongle, clicked through as a user
# would with xdotool: the update button, the firmware file in a folder whose
# name has Chinese characters, the confirmation, and the result box must say
# that it succeeded, in the dialog's language. win32ui_probe.exe finds the windows and reads their texts.
#
# usage: click-through.sh en|zh BIN_DIR WORK [SCREENSHOT.png]
set -euo pipefail
LANGUAGE=$1 BIN=$2 WORK=$3 SHOT=${4:-}
source "$(dirname "$0")/wine-desk.sh"
command -v xdotool >/dev/null || { echo "xdotool is missing (package xdotool)" >&2; exit 1; }
desk_start

TITLE="Corvane Keyboard Update v1.00"
case $LANGUAGE in
  en) LOCALE=(LC_ALL=C.UTF-8)
      BUTTON="&USB Update" WIRED="Update the keyboard/dongle over &wired" CONFIRM="Firmware Version:  1.05 and current is 1.00 "
      SUCCEEDED="Update succeeded." ;;
  zh) LOCALE=(LOCPATH="$DESK_LOCALES" LC_ALL=zh_CN.UTF-8)
      BUTTON="&USB 升级" WIRED="有线更新接收器/键盘(&W)" CONFIRM="固件版本:  1.05 当前版本为 1.00 " SUCCEEDED=" 更新成功 " ;;
  *) echo "usage: click-through.sh en|zh BIN_DIR WORK [SCREENSHOT.png]" >&2; exit 2 ;;
esac

fail() { echo "FAIL: $*" >&2; exit 1; }
probe() { env "${LOCALE[@]}" wine "$BIN/win32ui_probe.exe" "$@" | tr -d '\r'; }
# The first line of `probe item HANDLE ID`: centre x, centre y, enabled, visible, checked.
place() { probe item "$1" "$2" | sed -n 1p; }
text_of() { probe item "$1" "$2" | sed -n '2,$p'; }
click_item() {
  local x y
  read -r x y _ < <(place "$1" "$2")
  xdotool mousemove "$x" "$y" click 1
}
expect() { [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"; }

# A firmware file for the keyboard, version 1.05, in a folder named in Chinese.
FOLDER="$WORK/固件 文件夹 $LANGUAGE"
rm -rf "$FOLDER" && mkdir -p "$FOLDER"
head -c 40960 < <(yes 'Corvane firmware for the click-through test') >"$FOLDER/image.bin"
(cd "$FOLDER" && wine "$BIN/corvane-fw.exe" pack image.bin firmware.dat --version 1.05 --pid 0x7a11 >/dev/null)

# The newest update record before this update, to tell the dialog's own.
wine "$BIN/corvane-fw.exe" history --export "$WORK/before-$LANGUAGE.record" --force >/dev/null 2>&1 </dev/null || true

# The dialog starts in the folder, so the file dialog opens there.
(cd "$FOLDER" && exec env "${LOCALE[@]}" CORVANE_HID=emulator wine "$BIN/corvane-update.exe") &
APP=$!
read -r DIALOG X Y W H < <(probe window "$TITLE" 60) || fail "no dialog"
expect "update button" "$(text_of "$DIALOG" 1007)" "$BUTTON"
expect "wired radio" "$(text_of "$DIALOG" 1012)" "$WIRED"
read -r _ _ ENABLED _ CHECKED < <(place "$DIALOG" 1012)
expect "wired radio checked" "$CHECKED" 1
read -r _ _ ENABLED _ _ < <(place "$DIALOG" 1007)
expect "update button enabled (the emulated keyboard is on its cable)" "$ENABLED" 1
if [ -n "$SHOT" ]; then
  sleep 0.5
  import -window root -crop "${W}x${H}+${X}+${Y}" +repage "$SHOT"
fi

click_item "$DIALOG" 1007
read -r FILES _ < <(probe owned "$TITLE" 30 | sed -n 1p) || fail "no file dialog"
click_item "$FILES" 0x47c  # the file name field
xdotool sleep 0.3 type --delay 50 firmware.dat
xdotool key Return

BOX=$(probe owned "$TITLE" 30) || fail "no confirmation"
read -r CONFIRMATION _ <<<"$(sed -n 1p <<<"$BOX")"
expect "confirmation caption" "$(sed -n 2p <<<"$BOX")" "$TITLE"
expect "confirmation" "$(text_of "$CONFIRMATION" 0xffff | sed -n 1p)" "$CONFIRM"
click_item "$CONFIRMATION" 1  # OK

# The update runs, the emulated keyboard restarts and comes back.
probe gone "$CONFIRMATION" 10 >/dev/null || fail "the confirmation stayed"
BOX=$(probe owned "$TITLE" 120) || fail "no result"
read -r RESULT _ <<<"$(sed -n 1p <<<"$BOX")"
expect "result caption" "$(sed -n 2p <<<"$BOX")" "corvane-update"
expect "result" "$(text_of "$RESULT" 0xffff | sed -n 1p)" "$SUCCEEDED"
click_item "$RESULT" 1

# Esc ends the dialog and the program.
probe gone "$RESULT" 10 >/dev/null || fail "the result box stayed"
read -r _ _ ENABLED _ _ < <(place "$DIALOG" 1007)
expect "update button enabled after the update" "$ENABLED" 1
xdotool key Escape
for _ in $(seq 100); do kill -0 "$APP" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP" 2>/dev/null && fail "Esc did not end the dialog"
wait "$APP" || fail "corvane-update.exe ended with status $?"

# The dialog kept a record of the update: the file's name without its
# folder, the outcome; and today's tool replays it to its end.
RECORD=$WORK/dialog-$LANGUAGE.record
wine "$BIN/corvane-fw.exe" history --export "$RECORD" --force >/dev/null </dev/null || fail "no record to export"
cmp -s "$RECORD" "$WORK/before-$LANGUAGE.record" && fail "the dialog's update left no record"
# The store keeps records compressed: read as text.
zcat -f "$RECORD" >"$RECORD.txt"
grep -qx 'file firmware.dat' "$RECORD.txt" || fail "the record does not name firmware.dat"
grep -qx 'outcome succeeded 00000069' "$RECORD.txt" || fail "the record's outcome is not the update's"
grep -q '文件夹' "$RECORD.txt" && fail "the record names the user's folder"
wine "$BIN/corvane-fw.exe" replay "$RECORD" </dev/null | tr -d '\r' | grep -q '^the same .* exchanges and the same outcome' ||
  fail "the dialog's record does not replay"
echo "clicked through in $LANGUAGE"
