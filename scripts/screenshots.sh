#!/usr/bin/env bash
# Starts the real application under a virtual X server on the sample shooting day and writes one
# PNG per page into OUTDIR, at the main window's default size: import.png (the dropped folders),
# scan-progress.png, results.png, player-paused.png, multicam.png, about.png and kit-gallery.png.
#   scripts/screenshots.sh OUTDIR
# The application and the sample-media tool are taken from $BUILD_DIR (default build-release);
# settings, sessions and caches go to a temporary folder, so every run starts fresh.
set -euo pipefail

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
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is required (scripts/install-deps.sh)" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
SAMPLE_MEDIA_TOOL=${SAMPLE_MEDIA_TOOL:-$BUILD/tools/sample-media/korvel-sample-media} \
  bash "$ROOT/scripts/make-sample-media.sh" "$WORK/shoot"
mkdir -p "$WORK/config" "$WORK/data" "$WORK/cache"
rm -f "$OUT"/{import,scan-progress,results,player-paused,multicam,about,kit-gallery}.png

# A screen larger than the window, so that nothing caps its default size.
XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache \
QT_QPA_PLATFORM=xcb LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp} \
  xvfb-run -a -s "-screen 0 1920x1080x24" \
  "$APP" --video "$WORK/shoot/camera" --audio "$WORK/shoot/sound" --screenshots "$OUT"

missing=0
for name in import scan-progress results player-paused multicam about kit-gallery; do
  [ -s "$OUT/$name.png" ] || { echo "screenshots: $name.png was not written" >&2; missing=1; }
done
[ $missing -eq 0 ] && echo "Screenshots in $OUT" >&2
exit $missing
