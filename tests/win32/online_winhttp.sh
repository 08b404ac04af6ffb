#!/usr/bin/env bash
# corvane-fw.exe's WinHTTP client under wine against the online tests' HTTPS
# server on loopback. WinHTTP trusts the system's store alone, so the CA made
# here goes into the prefix's Root store (and out again at the end). wine
# checks a certificate's DNS names only, so the server is "localhost".
# No key is trusted here: a fetched, signed catalogue is refused as signed by
# a key the tool does not trust, which shows that it came through WinHTTP.
#
# usage: online_winhttp.sh LINUX_CORVANE_FW WINDOWS_CORVANE_FW_TEST_TRUST_EXE FIXTURES
set -uo pipefail
LINUX_FW=$1
WINDOWS_FW=$2
FIXTURES=$3
HERE=$(cd "$(dirname "$0")" && pwd)
ONLINE=$HERE/../cli/online
WINE=${WINE:-wine}
export WINEDEBUG=${WINEDEBUG:--all}
WORK=$(mktemp -d)
failures=0
server=
thumb=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  [ -n "$thumb" ] && $WINE reg delete "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumb" /f >/dev/null 2>&1
  $WINE reg delete "HKLM\\SOFTWARE\\Corvane Online Test" /f >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/tls" "$WORK/www"
bash "$ONLINE/make_tls.sh" "$WORK/tls" || exit 1
cp "$FIXTURES"/keyboard-1.07.dat* "$WORK/www/"
"$LINUX_FW" catalogue make "$WORK/www" --key "$FIXTURES/maker.key" --public-key "$FIXTURES/maker.pub" --serial 2 \
  >/dev/null || exit 1
thumb=$(python3 - "$WORK/tls/ca.pem" "$WORK/ca.reg" <<'PY'
import hashlib, subprocess, sys
der = subprocess.run(["openssl", "x509", "-in", sys.argv[1], "-outform", "DER"], capture_output=True, check=True).stdout
thumb = hashlib.sha1(der).hexdigest().upper()
blob = (0x20).to_bytes(4, "little") + (1).to_bytes(4, "little") + len(der).to_bytes(4, "little") + der
with open(sys.argv[2], "w") as f:
    f.write("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\%s]\n"
            "\"Blob\"=hex:%s\n" % (thumb, ",".join("%02x" % b for b in blob)))
print(thumb)
PY
) || exit 1
$WINE regedit /S "$(winepath -w "$WORK/ca.reg")" || exit 1
python3 "$ONLINE/https_server.py" "$WORK/www" "$WORK/tls/server.pem" "$WORK/tls/server.key" "$WORK/port" "$WORK/log" &
server=$!
for _ in $(seq 100); do [ -s "$WORK/port" ] && break; sleep 0.1; done
port=$(cat "$WORK/port")

# usage: expect "what it shows" STATUS "text on stderr" [ENV=VALUE ...]
expect() {
  local what=$1 status=$2 text=$3; shift 3
  local out got
  env "$@" CORVANE_CATALOGUE_URL="https://localhost:$port/catalogue.json" CORVANE_TEST_STALL_SECONDS=2 \
      CORVANE_TEST_TRUST_ROOT='C:\nonexistent' CORVANE_TEST_POLICY_KEY='SOFTWARE\Corvane Online Test' \
      $WINE "$WINDOWS_FW" --emulate check >"$WORK/out" 2>&1
  got=$?
  out=$(tr -d '\r' <"$WORK/out")
  if [ "$got" != "$status" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $what: status $got (wanted $status), output:"; echo "$out"; failures=$((failures + 1))
  else
    echo "ok   $what"
  fi
}
behave() { printf '{"%s": %s}' "$1" "$2" >"$WORK/www/behaviour.json"; }

expect "fetched over HTTPS, refused for its key" 8 "refused: the catalogue is signed by a key the tool does not trust"
grep -qF '"User-Agent": "corvane-keyboard-update/1.0.0"' "$WORK/log" || { echo "FAIL the User-Agent"; failures=$((failures + 1)); }
behave /catalogue.json '{"status": 404}'
expect "404" 8 "the server answered HTTP status 404"
behave /catalogue.json '{"status": 500}'
expect "500" 8 "the server answered HTTP status 500"
behave /catalogue.json "{\"redirect\": \"http://localhost:$port/catalogue.json\"}"
expect "redirect to http" 8 "the catalogue could not be fetched: refused: a redirect away from https"
behave /catalogue.json '{"stall": 30}'
expect "stall" 8 "the server did not answer in time"
rm -f "$WORK/www/behaviour.json"

# The user's proxy setting (Internet Options' manual proxy): the request
# goes through a CONNECT proxy on loopback.
python3 "$ONLINE/connect_proxy.py" "$WORK/proxy.port" "$WORK/proxy.log" &
proxy=$!
for _ in $(seq 100); do [ -s "$WORK/proxy.port" ] && break; sleep 0.1; done
settings='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
# The binary record Internet Options writes: a header (0x46, a counter,
# flags 3: direct and a manual proxy), then the proxy and the bypass list,
# each a length and its bytes, then an empty automatic configuration URL.
connection=$(python3 - "127.0.0.1:$(cat "$WORK/proxy.port")" <<'PY'
import struct, sys
proxy = sys.argv[1].encode()
record = struct.pack("<III", 0x46, 1, 3) + struct.pack("<I", len(proxy)) + proxy + struct.pack("<I", 0) * 2
print(",".join("%02x" % b for b in record + bytes(32)))
PY
)
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections]\n"DefaultConnectionSettings"=hex:%s\n' \
  "$connection" >"$WORK/proxy.reg"
$WINE regedit /S "$(winepath -w "$WORK/proxy.reg")"
$WINE reg add "$settings" /v ProxyEnable /t REG_DWORD /d 1 /f >/dev/null 2>&1
$WINE reg add "$settings" /v ProxyServer /t REG_SZ /d "127.0.0.1:$(cat "$WORK/proxy.port")" /f >/dev/null 2>&1
expect "through the user's proxy" 8 "refused: the catalogue is signed by a key the tool does not trust"
$WINE reg add "$settings" /v ProxyEnable /t REG_DWORD /d 0 /f >/dev/null 2>&1
$WINE reg delete "$settings" /v ProxyServer /f >/dev/null 2>&1
$WINE reg delete "$settings\\Connections" /v DefaultConnectionSettings /f >/dev/null 2>&1
kill "$proxy"; wait "$proxy" 2>/dev/null
grep -qx "CONNECT localhost:$port" "$WORK/proxy.log" ||
  { echo "FAIL the proxy saw no CONNECT localhost:$port"; cat "$WORK/proxy.log"; failures=$((failures + 1)); }

$WINE reg add "HKLM\\SOFTWARE\\Corvane Online Test" /v AllowOnlineCatalogue /t REG_DWORD /d 0 /f >/dev/null 2>&1
before=$(wc -l <"$WORK/log")
expect "AllowOnlineCatalogue = 0" 8 "catalogue: none: AllowOnlineCatalogue is no"
[ "$(wc -l <"$WORK/log")" = "$before" ] || { echo "FAIL a request went out while the policy forbids it"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "WinHTTP: every case as on Linux"
exit $((failures != 0))
