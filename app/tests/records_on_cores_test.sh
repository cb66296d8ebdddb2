#!/usr/bin/env bash
# The kept records hold on a machine of one core, of two and of eight: the records' program runs
# three times, pinned each time to that many of the cores this test may use, and makes the sample
# day and its own camera clips afresh on them (no copy of a day made elsewhere), as a developer's
# laptop or a two-core CI machine makes them. A fixture whose bytes follow the number of cores (an
# encoder on automatic threads) changes a picture in one of the runs.
# Where fewer cores exist, a run uses all there are and says so.
#   records_on_cores_test.sh RECORDS_PROGRAM WORK_FOLDER [GTEST_FILTER]
set -euo pipefail
program=$1 work=$2 filter=${3:-*}
command -v taskset >/dev/null || { echo "records_on_cores_test: taskset (util-linux) is required" >&2; exit 1; }

# The cores this process may use, one number a line, from a list such as "0-3,6".
allowed=$(awk '/^Cpus_allowed_list:/ {print $2}' /proc/self/status)
cores=()
IFS=, read -ra parts <<<"$allowed"
for part in "${parts[@]}"; do
  if [[ $part == *-* ]]; then
    for ((core = ${part%-*}; core <= ${part#*-}; core++)); do cores+=("$core"); done
  else
    cores+=("$part")
  fi
done

rm -rf "$work"
mkdir -p "$work"
failed=()
for count in 1 2 8; do
  take=$count
  if [ "${#cores[@]}" -lt "$count" ]; then
    take=${#cores[@]}
    echo "records_on_cores_test: only ${#cores[@]} cores may be used here: the $count-core run uses $take" >&2
  fi
  list=$(IFS=,; echo "${cores[*]:0:$take}")
  log=$work/on-$count-cores.log
  echo "records_on_cores_test: the records on $take core(s) ($list)" >&2
  # A day made and kept by another run would hide how these cores make it.
  if taskset -c "$list" env -u SAMPLE_MEDIA_CACHE -u KORVEL_UPDATE_RECORDS TMPDIR="$work" \
       "$program" --gtest_filter="$filter" >"$log" 2>&1; then
    grep -E '^\[  PASSED  \]' "$log" >&2 || true
  else
    failed+=("$count")
    echo "records_on_cores_test: the records differ on $take core(s) ($list):" >&2
    grep -E '^\[  FAILED  \]|Failure|differs|changed|^[-+]' "$log" | head -n 80 >&2 || true
    echo "(the whole output: $log)" >&2
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "records_on_cores_test: FAILED on ${failed[*]} core(s)" >&2
  exit 1
fi
echo "records_on_cores_test: the records hold on 1, 2 and 8 cores" >&2
