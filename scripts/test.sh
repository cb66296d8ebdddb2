#!/usr/bin/env bash
# Builds every target (debug, AddressSanitizer + UndefinedBehaviorSanitizer, clang so that the
# libFuzzer targets build too; a new compiler warning fails the build) and runs every test.
# The benchmarks are not built here: scripts/bench.sh builds and runs them on a release build
# (their compilation was a tenth of this build, their runs here measured nothing). The fuzz
# targets run briefly on their seeds (scripts/fuzz.sh runs longer).
# With CI=true (as the CI sets it) a test skipped for want of a tool fails: the line above
# installs every tool.
set -euo pipefail
cd "$(dirname "$0")/.."
TESTDATA=${KORVEL_SHARED_TESTDATA:-$(pwd)/../shared/testdata}
if [ ! -d "$TESTDATA/bwf-real" ] || [ ! -d "$TESTDATA/fcpxml-dtd" ]; then
  echo "test.sh: the reference test data is missing: expected $TESTDATA" >&2
  echo "  (with bwf-real/ and fcpxml-dtd/ in it; set KORVEL_SHARED_TESTDATA to its folder)" >&2
  exit 1
fi
bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build-test}
# The largest sanitizer unity batches (the document model's) peak at 4.0 GB while they compile
# (clang 14; 1.1 GB of it parsing, UBSan's checks most of the rest), and the model tests'
# precompiled code at 5.6 GB: as many jobs as cores and memory allow with those two side by side
# (JOBS overrides).
source scripts/build-jobs.sh
JOBS=$(build_jobs 4800)
echo "test.sh: building with $JOBS jobs" >&2
# Line tables are all the sanitizer reports need; full debug information costs some 40 % more
# compile time. Shared libraries and lld keep the links short and the test programs small (each
# would otherwise carry its own copy of both libraries, a few hundred MB with the sanitizers).
# Each test program runs in six shards rather than a process per test case; to run one case:
# <build>/core/core_tests --gtest_filter='Suite.Case'.
# A test program of several batches compiles the code of GoogleTest's and the model's headers
# once (cmake/PrecompiledCode.cmake): a quarter of the build was the model's tests compiling it
# again in every batch.
cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
  -DKORVEL_SANITIZE=ON -DKORVEL_BUILD_FUZZ=ON -DKORVEL_WERROR=ON -DKORVEL_SHARED_LIBS=ON \
  -DKORVEL_TEST_SHARDS=6 -DKORVEL_BUILD_BENCH=OFF -DKORVEL_FUZZ_SECONDS=4 -DKORVEL_PRECOMPILED_CODE=ON \
  -DKORVEL_SHARED_TESTDATA="$TESTDATA" >/dev/null
build_with_jobs "$BUILD_DIR" "$JOBS"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0}
cd "$BUILD_DIR"
# Some twenty-five tests make the sample shooting day: it is made once and copied (make-sample-media.sh).
export SAMPLE_MEDIA_CACHE=${SAMPLE_MEDIA_CACHE:-$(pwd)/sample-media-cache}
# A test program needs far less memory than a compiler: the tests run on every core, and one
# more, since many of them wait on a child process or a timer part of the time.
TEST_JOBS=${TEST_JOBS:-$(( $(JOBS='' build_jobs 1000) + 1 ))}
ctest -j "$TEST_JOBS" --output-on-failure --no-tests=error
