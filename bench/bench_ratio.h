#pragma once
// Our code against a reference library on the same work: the two run alternately, round after
// round, so that a busy machine slows both alike, and the medians are compared. Printed with the
// goal beside the figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace korvel::bench {

struct RatioResult {
    double oursSeconds = 0;       // median
    double referenceSeconds = 0;  // median
    double ratio() const { return referenceSeconds > 0 ? oursSeconds / referenceSeconds : 0; }
};

inline double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n == 0) return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `ours` and `reference` alternately `rounds` times each (which goes first alternates
// too) after one warm-up run of each, and prints one line: the medians, their ratio and the
// goal, "ours ≤ goal × reference".
inline RatioResult compareWithReference(const std::string& name, const std::string& reference,
                                        double goal, int rounds, const std::function<void()>& ours,
                                        const std::function<void()>& theirs) {
    ours();
    theirs();
    std::vector<double> oursTimes, theirTimes;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            oursTimes.push_back(secondsOf(ours));
            theirTimes.push_back(secondsOf(theirs));
        } else {
            theirTimes.push_back(secondsOf(theirs));
            oursTimes.push_back(secondsOf(ours));
        }
    }
    RatioResult result{medianOf(oursTimes), medianOf(theirTimes)};
    std::printf("%-44s ours %9.3f ms  %-10s %9.3f ms  ratio %5.2f  (goal <= %.2f: %s)\n",
                name.c_str(), result.oursSeconds * 1e3, reference.c_str(),
                result.referenceSeconds * 1e3, result.ratio(), goal,
                result.ratio() <= goal ? "met" : "not met");
    std::fflush(stdout);
    return result;
}

}  // namespace korvel::bench
