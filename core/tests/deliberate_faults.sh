#!/usr/bin/env bash
# Puts in, one at a time, faults that once went unnoticed by every test, and checks that the
# tests written for them now fail with the fault in place (and pass without it).
#
#   core/tests/deliberate_faults.sh BUILD_DIR [NAME...]
#
# BUILD_DIR is a configured build tree of this source tree (any build type); NAME picks faults
# from the table below (all by default). Each fault is a sed expression on one file; the file is
# restored afterwards, also when the script is interrupted. The tree is built with JOBS jobs
# (default 2). Exit status 0 when every fault was caught.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:?usage: $0 BUILD_DIR [NAME...]}
shift
JOBS=${JOBS:-2}

# name ~ file ~ sed expression ~ test program ~ gtest filter
FAULTS=(
  # The span of the synchronized clip is worked out without the take's manual offset.
  "trim-without-manual-offset~core/src/services/export/export_resources.cpp~s/const Time shift = soundShift(group, settings, fps);/const Time shift = FCPXMLExporter::manualOffsetTime(FCPXMLExporter::effectiveGlobalAudioOffset(group, settings, fps), fps);/~core/core_tests~OffsetPlacementTest.TheTrimmedSpanFollowsTheManualAndTheGlobalOffset"
  # The global offset's file-name rule left out.
  "global-offset-ignores-file-name~core/src/services/export/export_audio_chain.cpp~s/if (compareFileNames(group.video.filename(), \*from) < 0) return 0;/(void)from;/~core/core_tests~OffsetPlacementTest.TheGlobalOffsetAppliesFromItsFileNameOrTimecodeOn"
  # The global offset's timecode rule holds back the clip that starts on the given timecode.
  "global-offset-timecode-exclusive~core/src/services/export/export_audio_chain.cpp~s/if (start \&\& \*start < \*threshold) return 0;/if (start \&\& !(*threshold < *start)) return 0;/~core/core_tests~OffsetPlacementTest.TheGlobalOffsetAppliesFromItsFileNameOrTimecodeOn"
  # A probe result stored for a file keeps an earlier entry of the same file in place.
  "probe-cache-store-keeps-old-entry~core/src/services/probe/probe_cache.cpp~s/entries_.insert_or_assign(asset.url().native(), Slot{/entries_.try_emplace(asset.url().native(), Slot{/~core/core_tests~MediaProbeServiceTest.AFileChangedBetweenRunsGetsItsNewEntryInTheNextRun"
  # A write carries the entry on disk on for a path this cache changed (the new one lands after
  # it, and a reader keeps the first).
  "probe-cache-write-keeps-disk-entry~core/src/services/probe/probe_cache.cpp~s/if (changed.count(path) || !written.insert(path).second) continue;/if (!written.insert(path).second) continue;/~core/core_tests~MediaProbeServiceTest.AFileChangedBetweenRunsGetsItsNewEntryInTheNextRun"
  # A sign-in forgets a cancel that came before it began waiting.
  "sign-in-forgets-early-cancel~core/src/services/metadata/lockit_oauth_service.cpp~s/if (std::exchange(cancelled_, false)) throw OAuthError(OAuthError::Kind::userCancelled);/cancelled_ = false;/~core/core_tests~BrowserAuthenticationSessionTest.ACancelBeforeTheSignInEndsThatSignIn"
)

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0}

restore=""
trap '[ -n "$restore" ] && git checkout -- "$restore"' EXIT

run_test() {  # program filter: 0 when the filtered tests pass
  local program=$1 filter=$2
  timeout 600 "$build/$program" --gtest_filter="$filter" >/tmp/deliberate-faults.$$.log 2>&1
}

missed=0
for fault in "${FAULTS[@]}"; do
  IFS='~' read -r name file expression program filter <<<"$fault"
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  if ! git diff --quiet -- "$file"; then
    echo "$name: $file has changes of its own; commit or stash them first" >&2
    exit 2
  fi
  restore=$file
  sed -i "$expression" "$file"
  if git diff --quiet -- "$file"; then
    echo "$name: the expression no longer matches $file; update the table" >&2
    missed=1
    git checkout -- "$file"
    restore=""
    continue
  fi
  cmake --build "$build" -j "$JOBS" --target "$(basename "$program")" >/dev/null
  if run_test "$program" "$filter"; then
    echo "MISSED  $name: $filter passes with the fault in $file"
    missed=1
  else
    echo "caught  $name ($filter)"
  fi
  git checkout -- "$file"
  restore=""
done
# And without any fault the same tests pass.
cmake --build "$build" -j "$JOBS" --target core_tests >/dev/null
if ! run_test core/core_tests "$(printf '%s\n' "${FAULTS[@]}" | cut -d'~' -f5 | sort -u | paste -sd:)"; then
  echo "the tests fail without any fault: see /tmp/deliberate-faults.$$.log" >&2
  exit 1
fi
rm -f /tmp/deliberate-faults.$$.log
exit "$missed"
