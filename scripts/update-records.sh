#!/usr/bin/env bash
# Rewrites the kept records of what each page draws (app/tests/records/kept/) from the window as it
# is now: builds the record tests, runs them with KORVEL_UPDATE_RECORDS=1, and shows which records
# changed, for review in the change's `git diff`. Only records that differ are rewritten.
#   scripts/update-records.sh [--build DIR] [GTEST_FILTER]
# The build tree is build-test by default; a filter limits the records taken (e.g. 'ClipPage*').
set -euo pipefail

root=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
build="$root/build-test"
filter='*'
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$(realpath "$2"); shift 2 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) filter=$1; shift ;;
  esac
done
[[ -d "$build" ]] || { echo "no build tree at $build" >&2; exit 2; }

cmake --build "$build" --target app_records_tests
KORVEL_UPDATE_RECORDS=1 QT_QPA_PLATFORM=offscreen \
  LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
  "$build/app/app_records_tests" --gtest_filter="$filter"
git -C "$root" status --short -- app/tests/records/kept
