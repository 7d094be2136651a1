#!/usr/bin/env bash
# The time from starting the program (first start: a fresh home folder, so no options file
# and an update check due) to its main window shown, on a virtual X display, three times.
# The update check must not hold it, with or without a network. Not run by CI.
#
#   bench/start.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/common.sh"
TALLYRA_PACKAGES+=(xvfb xdotool)
tallyra_install_packages
tallyra_build tallyra
DISPLAY_NUMBER=:97
Xvfb "$DISPLAY_NUMBER" -screen 0 1280x800x24 >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null || true' EXIT
sleep 1
for round in 1 2 3; do
  home=$(mktemp -d)
  start=$(date +%s%N)
  HOME="$home" DISPLAY="$DISPLAY_NUMBER" "$TALLYRA_BUILD_DIR/src/tallyra" >/dev/null 2>&1 &
  program=$!
  DISPLAY="$DISPLAY_NUMBER" timeout 30 xdotool search --sync --onlyvisible --name '^Tallyra$' >/dev/null
  echo "round $round: main window shown after $(( ($(date +%s%N) - start) / 1000000 )) ms"
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  rm -rf "$home"
done
