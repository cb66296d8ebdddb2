#!/usr/bin/env bash
# Puts known faults back into the sources one at a time and checks that a test catches each.
#
#   scripts/fault-check.sh [--build DIR] [--jobs N] [PATCH...]
#
# Each fault is a patch (`git diff` of the slip) whose first lines say what it is and which
# test must fail with it in:
#   # The minimise light does nothing when clicked.
#   # test: app_tests MainWindowTest.TheWindowLights*
# (the test program's target, then a GoogleTest filter). Without patches named, every
# `*/tests/faults/*.patch` of every layer is tried. For each patch the script applies it, builds
# the program, runs the filter, and takes the patch out again; a fault whose test still passes is
# reported as missed and the script exits non-zero. The tree must hold no changes to the
# patched files. scripts/FAULTS.md lists the faults of every layer.
set -euo pipefail

root=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
build="$root/build-dev"
jobs=2
patches=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$(realpath "$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) patches+=("$(realpath "$1")"); shift ;;
  esac
done
if [[ ${#patches[@]} -eq 0 ]]; then
  mapfile -t patches < <(find "$root" -path '*/tests/faults/*.patch' -not -path '*/build*' | sort)
fi
[[ -d "$build" ]] || { echo "no build tree at $build" >&2; exit 2; }

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"

missed=0
applied=""
declare -A filters  # test program -> the filters of its faults
restore() { [[ -n "$applied" ]] && git -C "$root" apply -R "$applied"; applied=""; }
trap restore EXIT

for patch in "${patches[@]}"; do
  name=$(basename "$patch" .patch)
  read -r program filter < <(sed -n 's/^# test: //p' "$patch" | head -1)
  if [[ -z "${program:-}" || -z "${filter:-}" ]]; then
    echo "$name: no '# test: <program> <filter>' line" >&2
    missed=$((missed + 1))
    continue
  fi
  if ! git -C "$root" apply "$patch"; then
    echo "$name: the patch no longer applies; make it again from the code as it is" >&2
    missed=$((missed + 1))
    continue
  fi
  applied=$patch
  filters[$program]+="${filters[$program]:+:}$filter"
  echo "== $name: $(sed -n '1s/^# //p' "$patch")"
  if ! ninja -C "$build" -j "$jobs" "$program" >"$build/fault-$name.log" 2>&1; then
    echo "   build failed with the fault in (see $build/fault-$name.log)"
    missed=$((missed + 1))
  else
    binary=$(find "$build" -type f -name "$program" -perm -u+x | head -1)
    if "$binary" --gtest_filter="$filter" >>"$build/fault-$name.log" 2>&1; then
      echo "   MISSED: $program $filter passes with the fault in"
      missed=$((missed + 1))
    else
      echo "   caught by $program $filter"
    fi
  fi
  restore
done

# A test that fails anyway would catch every fault: without any fault in, the same tests pass.
for program in "${!filters[@]}"; do
  log="$build/fault-none-$program.log"
  if ! ninja -C "$build" -j "$jobs" "$program" >"$log" 2>&1; then
    echo "$program does not build without a fault in (see $log)"
    missed=$((missed + 1))
    continue
  fi
  binary=$(find "$build" -type f -name "$program" -perm -u+x | head -1)
  if ! "$binary" --gtest_filter="${filters[$program]}" >>"$log" 2>&1; then
    echo "$program: the tests fail without any fault in (see $log)"
    missed=$((missed + 1))
  fi
done

echo "${#patches[@]} faults tried, $missed missed"
[[ $missed -eq 0 ]]
