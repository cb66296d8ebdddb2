#!/usr/bin/env bash
# The main job on generated sample media: builds the release tools, makes a small shoot (camera
# clips with timecode and Broadcast Wave recordings with iXML and bext), scans and matches it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_FUZZ=OFF -DKORVEL_BUILD_BENCH=OFF >/dev/null
# Build progress goes to standard error so that standard output carries only the scan result.
cmake --build "$BUILD_DIR" -j "$(nproc)" >&2

SAMPLES=${SAMPLES:-$BUILD_DIR/sample-media}
SAMPLE_MEDIA_TOOL="$BUILD_DIR/tools/sample-media/korvel-sample-media" \
  bash scripts/make-sample-media.sh "$SAMPLES" >&2
"$BUILD_DIR/tools/korvelsync/korvelsync" scan --video "$SAMPLES/camera" --audio "$SAMPLES/sound"
