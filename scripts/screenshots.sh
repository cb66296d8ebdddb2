#!/usr/bin/env bash
# Starts the real application under a virtual X server on the sample shooting day and writes one
# PNG per page and sheet into OUTDIR, at the main window's default size (the list is PICTURES
# below; ../shared/UI.md names what each shows).
#   scripts/screenshots.sh OUTDIR
# The application and the sample-media tool are taken from $BUILD_DIR (default build-release);
# settings, sessions and caches go to a temporary folder, so every run starts fresh.
set -euo pipefail

# The pictures the application writes, one per page and sheet.
PICTURES=(
  import scan-progress results results-issues results-bundle preset-menu about kit-gallery
  keyboard-tab diagnostics feedback sidebar naming-editor wild-track settings-naming
  inspector inspector-offspeed inspector-developer context-menu rename-sheet raw-files
  settings-output settings-audio settings-metadata settings-models settings-keyboard settings-developer
  export-sheet export-sheet-scenes room-tone player-paused multicam
  timeline-collapsed timeline-expanded timeline-routing timeline-locked timeline-zoomed
  detail-matched detail-mos detail-ambiguous
  fullscreen
)

if [ $# -ne 1 ]; then
  echo "Usage: $0 OUTDIR" >&2
  exit 2
fi
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT=$(mkdir -p "$1" && cd "$1" && pwd)
BUILD=${BUILD_DIR:-build-release}
[[ $BUILD = /* ]] || BUILD=$ROOT/$BUILD
APP=$BUILD/app/korvelsync-app
if [ ! -x "$APP" ]; then
  echo "screenshots: $APP not found; build the korvelsync-app target first" >&2
  exit 1
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SAMPLE_MEDIA_TOOL=${SAMPLE_MEDIA_TOOL:-$BUILD/tools/sample-media/korvel-sample-media} \
  bash "$ROOT/scripts/make-sample-media.sh" "$WORK/shoot"
# The room-tone builder is shown over the day with a take of scene 14 whose recording ends in
# seven seconds of room noise, scanned after the other pictures.
cp -r "$WORK/shoot" "$WORK/room-tone-shoot"
"${SAMPLE_MEDIA_TOOL:-$BUILD/tools/sample-media/korvel-sample-media}" "$WORK/room-tone-shoot/sound/240315_T05_14-1.wav" \
  --start 10:04:00:00 --seconds 12 --scene 14 --take 1 --channels 2 --quiet-from 5
bash "$ROOT/scripts/fixture-ffmpeg.sh" -f lavfi -i "testsrc2=size=160x90:rate=24000/1001" \
  -t 3 -timecode 10:04:01:00 -c:v mpeg4 "$WORK/room-tone-shoot/camera/A001C004_240315.mov"
mkdir -p "$WORK/config" "$WORK/data" "$WORK/cache"
for name in "${PICTURES[@]}"; do rm -f "$OUT/$name.png"; done

KORVEL_SCREENSHOT_ROOM_TONE_SHOOT=$WORK/room-tone-shoot \
XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache \
QT_QPA_PLATFORM=xcb LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp} \
  bash "$ROOT/scripts/with-xvfb.sh" \
  "$APP" --video "$WORK/shoot/camera" --audio "$WORK/shoot/sound" --screenshots "$OUT"

missing=0
for name in "${PICTURES[@]}"; do
  [ -s "$OUT/$name.png" ] || { echo "screenshots: $name.png was not written" >&2; missing=1; }
done
[ $missing -eq 0 ] && echo "Screenshots in $OUT" >&2
exit $missing
