#!/bin/sh
# Runs a command on a private X server (Xvfb) inside a private D-Bus session, where the
# accessibility bus of at-spi2-core starts on demand: the setting in which a screen reader
# meets the program. Qt's AT-SPI bridge is switched on for every program started inside.
#
#   run-under-atspi.sh COMMAND [ARGUMENT...]
#   run-under-atspi.sh SCRIPT.py [ARGUMENT...]   (run by a Python that has pyatspi)
#
# Exit status: the command's, or 77 (what ctest counts as skipped) when a program this needs
# is not installed (Debian: xvfb, dbus, at-spi2-core, python3-pyatspi).
set -u

skip() {
  echo "skipped: $1" >&2
  exit 77
}

for program in Xvfb dbus-run-session mkfifo; do
  command -v "$program" >/dev/null 2>&1 || skip "$program is not installed"
done
# The Debian package puts pyatspi into the system's Python, which another one first on the
# path (a virtual environment, pyenv) does not see.
ATSPI_PYTHON=
for candidate in python3 /usr/bin/python3; do
  if [ -z "$ATSPI_PYTHON" ] && "$candidate" -c 'import pyatspi' 2>/dev/null; then
    ATSPI_PYTHON=$(command -v "$candidate")
  fi
done
[ -n "$ATSPI_PYTHON" ] || skip "python3-pyatspi is not installed"
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher=$candidate
done
[ -n "$launcher" ] || skip "at-spi2-core is not installed"
export ATSPI_PYTHON

work=$(mktemp -d "${TMPDIR:-/tmp}/tallyra-atspi-run.XXXXXX") || exit 1
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server picks a free display itself and writes its number once it accepts clients; it
# must not reset when its last client leaves (the bus launcher comes and goes first), since
# a client that connects during the reset is refused.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
  2>"$work/xvfb.log" &
server=$!
read -r number <"$work/display" || {
  cat "$work/xvfb.log" >&2
  echo "Xvfb did not start" >&2
  exit 1
}

# No desktop settings of the user reach the run.
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY XAUTHORITY
export DISPLAY=":$number"
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# The test scripts are run from the source tree, which gets no compiled copies of them.
export PYTHONDONTWRITEBYTECODE=1

case "$1" in
*.py) set -- "$ATSPI_PYTHON" "$@" ;;
esac
dbus-run-session -- "$@"
