#!/usr/bin/env bash
# Makes a small shoot in OUTPUT_FOLDER: camera/ holds mov and mp4 clips with start timecode (one
# of them MOS), sound/ holds the matching Broadcast Wave recordings with iXML and bext, plus one
# room-tone recording that no clip claims.
#   bash scripts/make-sample-media.sh OUTPUT_FOLDER
# The recordings are written by the korvel-sample-media tool: SAMPLE_MEDIA_TOOL names it, else it
# is looked for in $BUILD_DIR (default build-release).
# The day comes out the same every time: with SAMPLE_MEDIA_CACHE naming a folder (the test run
# sets it, where some twenty-five tests each make the day), it is made there once for this script
# and this tool, and copied from there.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "Usage: $0 OUTPUT_FOLDER" >&2
  exit 2
fi
OUT=$1
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD=${BUILD_DIR:-build-release}
[[ $BUILD = /* ]] || BUILD=$ROOT/$BUILD
TOOL=${SAMPLE_MEDIA_TOOL:-$BUILD/tools/sample-media/korvel-sample-media}
if [ ! -x "$TOOL" ]; then
  echo "make-sample-media: $TOOL not found; build the korvel-sample-media target first" >&2
  exit 1
fi
command -v ffmpeg >/dev/null || { echo "make-sample-media: ffmpeg is required" >&2; exit 1; }

if [ -n "${SAMPLE_MEDIA_CACHE:-}" ]; then
  key=$({ cat "$0" "$ROOT/scripts/fixture-ffmpeg.sh"; stat -c '%s %Y' "$TOOL"; ffmpeg -version | head -n 1; } |
        sha1sum | cut -c 1-16)
  made=$SAMPLE_MEDIA_CACHE/$key
  if [ ! -d "$made" ]; then
    mkdir -p "$SAMPLE_MEDIA_CACHE"
    fresh=$(mktemp -d "$SAMPLE_MEDIA_CACHE/making.XXXXXX")
    SAMPLE_MEDIA_CACHE='' bash "$0" "$fresh" 2>/dev/null || { rm -rf "$fresh"; exit 1; }
    # Tests that start together may both make it: the first one kept is the one used.
    mv -T "$fresh" "$made" 2>/dev/null || rm -rf "$fresh"
  fi
  rm -rf "$OUT/camera" "$OUT/sound"
  mkdir -p "$OUT"
  cp -R "$made/camera" "$made/sound" "$OUT/"
  echo "Sample media in $OUT: $(ls "$OUT/camera" | wc -l) clips, $(ls "$OUT/sound" | wc -l) recordings" >&2
  exit 0
fi

rm -rf "$OUT/camera" "$OUT/sound"
mkdir -p "$OUT/camera" "$OUT/sound"

# clip NAME RATE TIMECODE SECONDS [extra ffmpeg output options...]
# (fixture-ffmpeg.sh: the same bytes on every machine, whatever its number of cores)
clip() {
  local name=$1 rate=$2 tc=$3 secs=$4
  shift 4
  bash "$ROOT/scripts/fixture-ffmpeg.sh" \
    -f lavfi -i "testsrc2=size=640x360:rate=$rate" -f lavfi -i "sine=frequency=1000:sample_rate=48000" \
    -t "$secs" -timecode "$tc" -c:v mpeg4 -q:v 8 -c:a pcm_s16le -ac 1 \
    -metadata creation_time=2024-03-15T10:00:00Z "$@" "$OUT/camera/$name"
}

# Camera: 23.976 fps, moov after the media (mov default) and before it (mp4 faststart).
clip A001C001_240315.mov 24000/1001 10:00:10:00 6
clip A001C002_240315.mov 24000/1001 10:02:00:00 5
clip B001C001_240315.mp4 24000/1001 10:02:01:00 4 -c:a aac -movflags +faststart
clip B001C002_240315.mov 24000/1001 10:00:11:00 5
clip A001C003_MOS_240315.mov 24000/1001 10:05:00:00 3

# Sound: each take rolls before the camera and runs past it.
"$TOOL" "$OUT/sound/240315_T01_12A-1.wav" --start 10:00:05:00 --seconds 14 --scene 12A --take 1 --channels 3
"$TOOL" "$OUT/sound/240315_T02_12A-2.wav" --start 09:59:58:00 --seconds 4 --scene 12A --take 2 --channels 3
"$TOOL" "$OUT/sound/240315_T03_12B-1.wav" --start 10:01:57:00 --seconds 10 --scene 12B --take 1 --channels 3
"$TOOL" "$OUT/sound/240315_ATMO_12.wav" --start 10:10:00:00 --seconds 5 --scene 12 --take 1 --channels 2 --wild

echo "Sample media in $OUT: $(ls "$OUT/camera" | wc -l) clips, $(ls "$OUT/sound" | wc -l) recordings" >&2
