#!/usr/bin/env bash
# Runs a command on a virtual X server of its own and returns the command's status:
#   with-xvfb.sh COMMAND [ARG ...]
# The server picks a display that no other server on the machine holds (-displayfd), so that
# runs side by side never reach each other's screen, as two servers sharing a guessed display
# number can. The screen is larger than the main window, so that nothing caps its size.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: with-xvfb.sh COMMAND [ARG ...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "with-xvfb: Xvfb is required (scripts/install-deps.sh)" >&2; exit 1; }

dir=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "${KORVEL_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset \
  3>"$dir/display" 2>"$dir/server.log" &
server=$!
# The server writes its display number once it accepts connections; it may take a while on a
# loaded machine, and it ends without a number when it cannot start.
number=
if ! read -r -t 60 number <"$dir/display" || [ -z "$number" ]; then
  echo "with-xvfb: the virtual X server did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
# The virtual server comes with no session bus. Left unnamed, libdbus would start one for the
# first connection by forking the program from one of its threads and running dbus-launch; a
# sanitizer build's child can hang there for good on an allocator lock another thread held at
# the fork. A bus that is not there makes the connection fail at once instead (a bus named by
# the caller, as dbus-run-session names one, is kept).
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=$dir/no-session-bus}
status=0
DISPLAY=:$number XAUTHORITY=/dev/null "$@" || status=$?
exit $status
