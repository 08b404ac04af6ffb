#!/usr/bin/env bash
# Runs a Windows program under wine on a private X display and prefix.
# usage: run-on-desk.sh WORK PROGRAM.exe [ARGS...]
set -euo pipefail
WORK=$1; shift
source "$(dirname "$0")/wine-desk.sh"
desk_start
wine "$@"
