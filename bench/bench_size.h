#pragma once
// The size a benchmark runs at. With KORVEL_BENCH_SMOKE set (not "0"), every benchmark runs
// once at a size that only shows it still works, as the tests run them (bench/CMakeLists.txt):
// its figures then mean nothing. scripts/bench.sh runs the full sizes.
#include <cstdlib>
#include <cstring>

namespace korvel::bench {

inline bool smokeRun() {
    const char* value = std::getenv("KORVEL_BENCH_SMOKE");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// `full`, or `smoke` in a smoke run.
template <class T>
T sized(T full, T smoke) {
    return smokeRun() ? smoke : full;
}

}  // namespace korvel::bench
