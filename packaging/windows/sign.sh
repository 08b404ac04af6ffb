#!/usr/bin/env bash
# Signs Windows programs and installers in place (Authenticode, SHA-256)
# with the code-signing certificate named in the environment:
#   CORVANE_SIGN_PFX            the certificate and its key, a PKCS#12 file
#   CORVANE_SIGN_PASSWORD       its password
#   CORVANE_SIGN_TIMESTAMP_URL  an RFC 3161 timestamp server (optional), so
#                               that the signature outlives the certificate
# Without CORVANE_SIGN_PFX it does nothing: an unsigned build is a normal build.
#
# The password reaches osslsigncode on its standard input, never on a
# command line (which every user of the machine can read) or in a file.
#
# usage: sign.sh FILE...
set -euo pipefail
[ -n "${CORVANE_SIGN_PFX:-}" ] || exit 0
[ -f "$CORVANE_SIGN_PFX" ] || { echo "sign.sh: no certificate file at CORVANE_SIGN_PFX" >&2; exit 1; }
command -v osslsigncode >/dev/null || { echo "sign.sh: osslsigncode is missing (package osslsigncode)" >&2; exit 1; }

timestamp=()
[ -z "${CORVANE_SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$CORVANE_SIGN_TIMESTAMP_URL")

for file in "$@"; do
  signed="$file.signed"
  rm -f "$signed"
  if ! printf '%s' "${CORVANE_SIGN_PASSWORD:-}" |
       osslsigncode sign -pkcs12 "$CORVANE_SIGN_PFX" -readpass - -h sha256 \
         -n "Corvane Keyboard Update" "${timestamp[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
    cat "$signed.log" >&2
    rm -f "$signed" "$signed.log"
    echo "sign.sh: could not sign $file" >&2
    exit 1
  fi
  rm -f "$signed.log"
  mv -f "$signed" "$file"
  echo "signed $(basename "$file")"
done
