#!/usr/bin/env bash
# One start of the real application under a virtual X server, as a person starts it: with fresh
# settings and session folders and the sample shooting day's folders on the command line. Its
# main window must appear, the scan must be saved as a session, and a close request (SIGTERM, as
# a session log-out sends) must end it with status 0, leaving a session store that reads as JSON
# with as many groups as `korvelsync scan` finds. Before it, --version and --help end cleanly.
# After it, a first start on a screen smaller than the window's default size (a small laptop's)
# opens the window whole on that screen.
#   app_start_test.sh APP KORVELSYNC SAMPLE_MEDIA_TOOL SOURCE_DIR WORK_DIR
set -euo pipefail
APP=$1 CLI=$2 TOOL=$3 SOURCE=$4 WORK=$5

rm -rf "$WORK"
mkdir -p "$WORK/config" "$WORK/data" "$WORK/cache" "$WORK/runtime"
chmod 700 "$WORK/runtime"
SAMPLE_MEDIA_TOOL=$TOOL bash "$SOURCE/scripts/make-sample-media.sh" "$WORK/shoot" 2>/dev/null
# Its own runtime folder, so that the single-instance socket is not a running application's.
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache XDG_RUNTIME_DIR=$WORK/runtime
expected=$("$CLI" scan --video "$WORK/shoot/camera" --audio "$WORK/shoot/sound" 2>/dev/null |
  python3 -c 'import json, sys; print(len(json.load(sys.stdin)["groups"]))')

cat > "$WORK/run.sh" <<'RUN'
set -u
"$1" --video "$2/shoot/camera" --audio "$2/shoot/sound" &
pid=$!
# Up to two minutes for the window (a sanitizer build starts slowly) and the saved scan.
for _ in $(seq 1200); do
  xwininfo -root -tree 2>/dev/null | grep -q '"KorvelSync"' && break
  sleep 0.1
done
xwininfo -root -tree | grep '"KorvelSync"' | grep -q '1440x800' || { echo "no main window of 1440x800"; kill -9 $pid; exit 90; }
for _ in $(seq 1200); do
  compgen -G "$2/data/KorvelSync/Korvel Plintar/Sessions/*.korvelsync/groups.json" >/dev/null &&
    [ "$(python3 -c 'import glob, json, sys; print(max(len(json.load(open(f))) for f in glob.glob(sys.argv[1])))' \
          "$2/data/KorvelSync/Korvel Plintar/Sessions/*.korvelsync/groups.json" 2>/dev/null)" = "$3" ] && break
  sleep 0.1
done
kill -TERM $pid
wait $pid
RUN
# --version and --help end the process from the command line's parser, at once: nothing the
# start runs on a thread may still be running then (Qt says so of a mutex destroyed held). On
# the desktop's platform and on the offscreen one, whose starts run different threads.
for platform in xcb offscreen; do
  for flag in --version --help; do
    said=$(QT_QPA_PLATFORM=$platform bash "$SOURCE/scripts/with-xvfb.sh" "$APP" $flag 2>&1 >/dev/null) ||
      { echo "app_start_test: $flag ($platform) ended with an error: $said" >&2; exit 1; }
    if grep -E 'QMutex|QThread|QObject|terminate' <<<"$said" >&2; then
      echo "app_start_test: $flag ($platform) ended with work still running" >&2
      exit 1
    fi
  done
done

status=0
QT_QPA_PLATFORM=xcb bash "$SOURCE/scripts/with-xvfb.sh" bash "$WORK/run.sh" "$APP" "$WORK" "$expected" || status=$?
if [ $status -ne 0 ]; then
  echo "app_start_test: the application ended with status $status" >&2
  exit 1
fi

# Every file of the store reads, and the session holds the scan's groups.
python3 - "$WORK/data/KorvelSync/Korvel Plintar/Sessions" "$expected" <<'CHECK'
import glob, json, os, sys
root, expected = sys.argv[1], int(sys.argv[2])
sessions = glob.glob(os.path.join(root, "*.korvelsync"))
assert sessions, "no session was stored"
for folder in sessions:
    for name in ("session.json", "groups.json", "folders.json"):
        with open(os.path.join(folder, name)) as f:
            json.load(f)
counts = [len(json.load(open(os.path.join(f, "groups.json")))) for f in sessions]
assert expected in counts, f"no session with {expected} groups: {counts}"
print(f"app_start_test: {len(sessions)} session(s), {expected} groups saved")
CHECK

# A first start on a 1024 × 640 screen: the window lies whole on the screen, or the buttons at
# its right would be out of reach.
mkdir -p "$WORK/small-config"
cat > "$WORK/small.sh" <<'SMALL'
set -u
XDG_CONFIG_HOME=$2/small-config "$1" &
pid=$!
for _ in $(seq 1200); do
  xwininfo -root -tree 2>/dev/null | grep -q '"KorvelSync": ("korvelsync-app"' && break
  sleep 0.1
done
sleep 1
# The main window: the largest of the application's windows (an alert may be up over it).
frame=$(xwininfo -root -tree | grep '"KorvelSync": ("korvelsync-app"' | grep -o '[0-9]*x[0-9]*+[-0-9]*+[-0-9]*' |
  awk -Fx '{ split($2, r, "+"); print $1 * r[1], $0 }' | sort -n | tail -1 | cut -d' ' -f2)
kill -TERM $pid
wait $pid
echo "$frame"
SMALL
frame=$(KORVEL_XVFB_SCREEN=1024x640x24 QT_QPA_PLATFORM=xcb bash "$SOURCE/scripts/with-xvfb.sh" bash "$WORK/small.sh" "$APP" "$WORK")
python3 - "$frame" <<'FITS'
import re, sys
m = re.fullmatch(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", sys.argv[1])
assert m, f"no main window on the small screen: {sys.argv[1]!r}"
w, h, x, y = map(int, m.groups())
assert x >= 0 and y >= 0 and x + w <= 1024 and y + h <= 640, f"the window {w}x{h}+{x}+{y} reaches past the 1024x640 screen"
print(f"app_start_test: {w}x{h}+{x}+{y} on a 1024x640 screen")
FITS
