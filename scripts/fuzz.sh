#!/usr/bin/env bash
# A longer fuzzing campaign. Builds the fuzz targets (clang, AddressSanitizer + UndefinedBehavior-
# Sanitizer, coverage-instrumented libraries) in build-fuzz/ and runs each target for SECONDS on its
# seeds (fuzz/corpus/<target>/) and on what earlier campaigns found, with its dictionary
# (fuzz/<target>.dict). Prints executions, edges reached and findings per target; exits non-zero
# when a target crashed, leaked, hung or ran out of memory.
#   scripts/fuzz.sh [-t SECONDS] [-j PARALLEL] [TARGET...]     (default: 300 s, 1 at a time, all)
# Grown corpora stay in build-fuzz/fuzz-corpus/<target>/, findings in build-fuzz/fuzz-findings/
# <target>/, logs in build-fuzz/fuzz-logs/. Run it under `nice` on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET=300
PARALLEL=1
while getopts "t:j:" opt; do
  case $opt in
    t) SECONDS_PER_TARGET=$OPTARG ;;
    j) PARALLEL=$OPTARG ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

BUILD_DIR=${BUILD_DIR:-build-fuzz}
# Optimised, with line tables for the stack traces: several times the executions of -O0.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKORVEL_SANITIZE=ON -DKORVEL_BUILD_FUZZ=ON -DKORVEL_FUZZ_INSTRUMENT=ON -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF \
  >/dev/null
cmake --build "$BUILD_DIR" -j "${BUILD_JOBS:-$PARALLEL}" --target fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$BUILD_DIR"/fuzz/fuzz_*; do
    [ -x "$exe" ] && [ -f "$exe" ] && targets+=("$(basename "$exe")")
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$BUILD_DIR/fuzz-logs"
stamp="$BUILD_DIR/fuzz-logs/.started"
touch "$stamp"

run_target() {
  local name=$1
  local corpus="$BUILD_DIR/fuzz-corpus/$name" findings="$BUILD_DIR/fuzz-findings/$name"
  mkdir -p "$corpus" "$findings"
  local args=(-max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=4096 -timeout=10
              -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "fuzz/$name.dict" ] && args+=(-dict="fuzz/$name.dict")
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  "$BUILD_DIR/fuzz/$name" "${args[@]}" "$corpus" "${seeds[@]}" >"$BUILD_DIR/fuzz-logs/$name.log" 2>&1 ||
    true
}

running=0
for name in "${targets[@]}"; do
  echo "fuzzing $name for ${SECONDS_PER_TARGET}s" >&2
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$PARALLEL" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-36s %12s %8s %8s %8s  %s\n' target executions edges features corpus 'new findings'
for name in "${targets[@]}"; do
  log="$BUILD_DIR/fuzz-logs/$name.log"
  execs=$(grep -oP 'stat::number_of_executed_units:\s*\K\d+' "$log" | tail -1 || true)
  last=$(grep -P '^#\d+.*\bcov: ' "$log" | tail -1 || true)
  edges=$(grep -oP '\bcov: \K\d+' <<<"$last" || true)
  features=$(grep -oP '\bft: \K\d+' <<<"$last" || true)
  units=$(find "$BUILD_DIR/fuzz-corpus/$name" -type f | wc -l)
  found=$(find "$BUILD_DIR/fuzz-findings/$name" -type f -newer "$stamp" | wc -l)
  what=$(grep -oP '^==\d+==ERROR: \K.*|SUMMARY: \K.*|ERROR: libFuzzer: \K.*' "$log" | head -1 || true)
  printf '%-36s %12s %8s %8s %8s  %s\n' "$name" "${execs:-?}" "${edges:-?}" "${features:-?}" \
    "$units" "$found${what:+ ($what)}"
  [ "$found" -eq 0 ] || status=1
done
exit $status
