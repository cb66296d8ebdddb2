# Sourced by scripts/test.sh and scripts/run-sample.sh: how many compilers run at once, and a
# build that says so when the kernel killed a compiler for want of memory.
#
# build_jobs MB_PER_JOB: prints JOBS when it is set, else the number of cores, lowered so that
# each job has MB_PER_JOB of the memory available now (at least one job).
build_jobs() {
  if [ -n "${JOBS:-}" ]; then echo "$JOBS"; return; fi
  local cores available_mb jobs
  cores=$(nproc)
  available_mb=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo 2>/dev/null || true)
  jobs=$cores
  if [ -n "$available_mb" ]; then
    jobs=$((available_mb / $1))
    [ "$jobs" -gt "$cores" ] && jobs=$cores
    [ "$jobs" -lt 1 ] && jobs=1
  fi
  echo "$jobs"
}

# build_with_jobs BUILD_DIR JOBS [cmake --build arguments…]: builds; when it fails because a
# compiler was killed (the kernel's answer to memory running out), says so and how to go on.
build_with_jobs() {
  local dir=$1 jobs=$2 log status=0
  shift 2
  log=$(mktemp)
  cmake --build "$dir" -j "$jobs" "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
  if [ "$status" -ne 0 ] && grep -Eq 'Killed|signal 9|terminated by signal|Kill signal' "$log"; then
    echo "A compiler was killed while building with $jobs jobs: most likely the machine ran out" \
         "of memory. Run again with fewer jobs, for example JOBS=$(( jobs > 1 ? jobs / 2 : 1 )) $0" >&2
  fi
  rm -f "$log"
  return "$status"
}
