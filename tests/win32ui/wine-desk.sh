# Sourced by the tests that show windows under wine: a private X display
# (Xvfb), a private wine prefix whose windows share one virtual desktop (so
# that wine draws the frames and one program can find another's windows),
# and a Simplified Chinese locale compiled for wine.
#
# Needs WORK (a directory for the prefix and the locale, kept between runs);
# DESK_SIZE (default 1024x768) sets the display's and the desktop's size.

# Wine takes the user's UI language (GetUserDefaultUILanguage) from the Unix
# locale, through setlocale: zh_CN.UTF-8 has to exist, or wine falls back to
# English and to a non-UTF-8 code page for file names. It is compiled here,
# without root, and found through LOCPATH.
desk_locales() {
  DESK_LOCALES=$WORK/locales
  if [ ! -e "$DESK_LOCALES/zh_CN.UTF-8/LC_CTYPE" ]; then
    mkdir -p "$DESK_LOCALES"
    localedef -i zh_CN -f UTF-8 "$DESK_LOCALES/zh_CN.UTF-8" >/dev/null 2>&1 || true
  fi
  [ -e "$DESK_LOCALES/zh_CN.UTF-8/LC_CTYPE" ] || { echo "cannot compile the zh_CN.UTF-8 locale" >&2; return 1; }
}

# Starts Xvfb on a display number it picks itself.
desk_display() {
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (package xvfb)" >&2; return 1; }
  local fifo=$WORK/displayfd.$$
  rm -f "$fifo" && mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${DESK_SIZE:-1024x768}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  DESK_XVFB=$!
  local number
  read -r -t 20 number <"$fifo" || { echo "Xvfb did not start" >&2; return 1; }
  rm -f "$fifo"
  export DISPLAY=:$number
}

desk_prefix() {
  export WINEPREFIX=$WORK/wine-prefix WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  # One server for the whole test, started before any wine program.
  wineserver -p 2>/dev/null || true
  if [ ! -e "$WINEPREFIX/.desk-ready" ]; then
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "${DESK_SIZE:-1024x768}" /f >/dev/null 2>&1
    touch "$WINEPREFIX/.desk-ready"
  fi
}

desk_stop() {
  [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
  [ -n "${DESK_XVFB:-}" ] && kill "$DESK_XVFB" 2>/dev/null || true
}

# The tests share one prefix: an administrator's policy that an earlier test
# installed (the MSI's, which wine keeps after removal) must not shape the
# next one, so each test starts without any and sets its own.
desk_clear_policy() {
  wine reg delete 'HKLM\SOFTWARE\Policies\Corvane' /f >/dev/null 2>&1 || true
}

# Everything above, with the stop on exit.
desk_start() {
  mkdir -p "$WORK"
  trap desk_stop EXIT
  desk_locales
  desk_display
  desk_prefix
  desk_clear_policy
}
