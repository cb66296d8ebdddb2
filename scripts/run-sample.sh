#!/usr/bin/env bash
# The main job on generated sample media: builds the release tools, makes a small shooting day
# (two cameras with timecode, Broadcast Wave recordings with iXML and bext, a MOS clip and an
# unclaimed room-tone recording), scans, matches, analyses and exports it as one FCPXML 1.14
# document, and checks that document against the format's DTD when the reference data is there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_FUZZ=OFF -DKORVEL_BUILD_BENCH=OFF >/dev/null
# A release unity batch takes up to about 3 GB to compile: as many jobs as cores and memory
# allow (JOBS overrides). Build progress goes to standard error so that standard output carries
# only the summary.
source scripts/build-jobs.sh
JOBS=$(build_jobs 3000)
echo "run-sample.sh: building with $JOBS jobs" >&2
build_with_jobs "$BUILD_DIR" "$JOBS" >&2

SAMPLES=${SAMPLES:-$BUILD_DIR/sample-media}
SAMPLE_MEDIA_TOOL="$BUILD_DIR/tools/sample-media/korvel-sample-media" \
  bash scripts/make-sample-media.sh "$SAMPLES" >&2
OUT=${OUT:-$BUILD_DIR/KorvelSync Sample.fcpxml}
SETTINGS=$(mktemp)
trap 'rm -f "$SETTINGS"' EXIT
cat >"$SETTINGS" <<'JSON'
{"generateMulticam": true, "smartAudioMode": "standard", "eventName": "Sample Day",
 "export.splitEventsByScene": false}
JSON
"$BUILD_DIR/tools/korvelsync/korvelsync" export --video "$SAMPLES/camera" --audio "$SAMPLES/sound" \
  --out "$OUT" --settings "$SETTINGS"
DTD=${KORVEL_SHARED_TESTDATA:-../shared/testdata}/fcpxml-dtd/FCPXMLv1_14.dtd
if [ -f "$DTD" ] && command -v xmllint >/dev/null; then
  xmllint --noout --dtdvalid "$DTD" "$OUT" && echo "The document is valid FCPXML 1.14: $OUT"
else
  echo "No DTD check: $DTD is not there" >&2
fi
