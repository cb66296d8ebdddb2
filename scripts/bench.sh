#!/usr/bin/env bash
# Runs every benchmark on a release build and prints each figure beside its goal, as the table
# in bench/README.md gives them; exits with 1 when a goal is missed.
#
#   scripts/bench.sh [PROGRAM...]     e.g. scripts/bench.sh bench_probe bench_export
#
# BUILD_DIR (default build-release, shared with scripts/run-sample.sh) is configured and built
# with the benchmarks; JOBS overrides the number of compilers. Each program's JSON goes to
# $BUILD_DIR/bench-results/. Extra Google Benchmark options go in BENCH_ARGS. A goal on the ratio
# of two timed runs is judged from the two run in turn, BENCH_ROUNDS rounds (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_FUZZ=OFF -DKORVEL_BUILD_BENCH=ON \
  -DKORVEL_SHARED_TESTDATA="${KORVEL_SHARED_TESTDATA:-$(pwd)/../shared/testdata}" >/dev/null
source scripts/build-jobs.sh
JOBS=$(build_jobs 3000)
echo "bench.sh: building with $JOBS jobs" >&2
build_with_jobs "$BUILD_DIR" "$JOBS" >&2

programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  for exe in "$BUILD_DIR"/bench/bench_*; do
    [ -x "$exe" ] && [ -f "$exe" ] && programs+=("$(basename "$exe")")
  done
fi
results="$BUILD_DIR/bench-results"
mkdir -p "$results"
# The desktop benchmarks run on a display, as a person's application does: on a virtual one of
# their own when there is none (the start's figures are measured so), else offscreen.
runner=()
if [ -z "${DISPLAY:-}" ]; then
  if command -v Xvfb >/dev/null; then
    runner=(bash scripts/with-xvfb.sh)
  else
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  fi
fi

status=0
for program in "${programs[@]}"; do
  exe="$BUILD_DIR/bench/$program"
  if [ ! -x "$exe" ]; then
    echo "bench.sh: no benchmark $program in $BUILD_DIR/bench" >&2
    status=1
    continue
  fi
  echo "== $program" >&2
  rm -f "$results/$program.json"
  # shellcheck disable=SC2086
  "${runner[@]}" "$exe" --benchmark_out="$results/$program.json" --benchmark_out_format=json \
    ${BENCH_ARGS:-} >&2 || { echo "bench.sh: $program failed" >&2; status=1; }
done

BENCH_RUNNER="${runner[*]}" BENCH_ROUNDS=${BENCH_ROUNDS:-5} \
  python3 - "$results" bench/README.md "$BUILD_DIR/bench" "${programs[@]}" <<'PY' || status=1
import json, operator, os, re, shlex, statistics, subprocess, sys

results, readme, bench_dir, programs = sys.argv[1], sys.argv[2], sys.argv[3], set(sys.argv[4:])
runner = shlex.split(os.environ.get("BENCH_RUNNER", ""))
rounds = int(os.environ.get("BENCH_ROUNDS", "5"))
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
compare = {"<": operator.lt, "<=": operator.le, ">": operator.gt, ">=": operator.ge,
           "==": operator.eq}

def runs_of(program):
    path = os.path.join(results, program + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return [r for r in json.load(f).get("benchmarks", []) if r.get("run_type") != "aggregate"]

def value(runs, name, field, unit):
    for run in runs:
        full = run.get("run_name", run["name"])
        if full != name and not full.startswith(name + "/"):
            continue
        if run.get("error_occurred"):
            raise LookupError(run.get("error_message", "the run failed"))
        if field not in run:
            raise LookupError("no field " + field)
        number = float(run[field])
        if field in ("real_time", "cpu_time") and unit in scale:
            number *= scale[run.get("time_unit", "ns")] / scale[unit]
        return number
    raise LookupError("no run " + name)

# A ratio of two timed runs is judged from the two run in turn: BENCH_ROUNDS rounds of one
# run each (in a random order within the round), the median of the rounds' ratios. One burst
# of load then slows one round of both, not one of the two.
TIMED = ("real_time", "cpu_time", "items_per_second")

def alternated(program, first, second, field, unit):
    out = os.path.join(results, "%s.alternated.json" % program)
    pattern = "^(%s|%s)(/|$)" % (re.escape(first), re.escape(second))
    print("== %s: %s and %s in turn, %d rounds" % (program, first, second, rounds), file=sys.stderr)
    subprocess.run(runner + [os.path.join(bench_dir, program), "--benchmark_filter=" + pattern,
                             "--benchmark_repetitions=%d" % rounds,
                             "--benchmark_enable_random_interleaving=true",
                             "--benchmark_out=" + out, "--benchmark_out_format=json"],
                   stdout=sys.stderr, check=True)
    with open(out) as f:
        runs = [r for r in json.load(f).get("benchmarks", []) if r.get("run_type") != "aggregate"]
    ratios = []
    for index in range(rounds):
        of_round = [r for r in runs if r.get("repetition_index", 0) == index]
        ratios.append(value(of_round, first, field, unit) / value(of_round, second, field, unit))
    return statistics.median(ratios)

rows = []
for line in open(readme, encoding="utf-8"):
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    # A goal row names its program and its figure in code; the tables of the notes further
    # down describe their work in words and are not read.
    if len(cells) < 3 or not cells[0].startswith("`bench_") or not cells[1].startswith("`"):
        continue
    rows.append([c.strip("`") for c in cells[:3]])

met = missed = 0
print("\n%-26s %-78s %14s  %s" % ("program", "figure", "value", "goal"))
for program, figure, goal in rows:
    if programs and program not in programs:
        continue
    runs = runs_of(program)
    goal_match = re.fullmatch(r"(<=|>=|==|<|>)\s*([-0-9.e+]+)\s*(\S*)", goal)
    unit = goal_match.group(3) if goal_match else "ms"
    verdict = ""
    try:
        if runs is None:
            raise LookupError("not run")
        parts = [p.split() for p in figure.split(" / ")]
        if goal_match and len(parts) == 2 and parts[0][1] in TIMED and parts[1][1] in TIMED:
            if parts[0][1] != parts[1][1]:
                raise LookupError("two runs compared by different fields")
            number = alternated(program, parts[0][0], parts[1][0], parts[0][1], unit)
        else:
            numbers = [value(runs, p[0], p[1], unit) for p in parts]
            number = numbers[0] / numbers[1] if len(numbers) == 2 else numbers[0]
        shown = "%.4g %s" % (number, unit if len(parts) == 1 and goal_match else "")
        if goal_match:
            ok = compare[goal_match.group(1)](number, float(goal_match.group(2)))
            verdict = "met" if ok else "MISSED"
            met += ok
            missed += not ok
    except (LookupError, ZeroDivisionError, subprocess.CalledProcessError) as error:
        shown, verdict = "-", "MISSED (%s)" % error
        missed += 1
    print("%-26s %-78s %14s  %s %s" % (program, figure, shown.strip(), goal, verdict))
print("\n%d goals met, %d missed" % (met, missed))
sys.exit(1 if missed else 0)
PY
exit "$status"
