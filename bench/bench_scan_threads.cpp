// Handing a job to the scan's thread pool when it asks for more threads than wait idle, as a
// first scan's probe does (seven workers from a pool that started three as the scan began): the
// time until every thread the job asked for is in it (the benchmark's own time), and the
// caller's time inside run() (`caller_us`), which a probe's caller spends before it makes its own
// batches. Each iteration takes a fresh pool with its threads started and idle.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/services/scan/scan_threads.h"

using namespace korvel;

namespace {

using Clock = std::chrono::steady_clock;

void BM_JobBeyondIdleThreads(benchmark::State& state) {
    const auto idle = static_cast<size_t>(state.range(0));
    const auto wanted = static_cast<size_t>(state.range(1));
    std::vector<double> callerMicroseconds;
    for (auto _ : state) {
        auto pool = std::make_unique<ScanThreadPool>();
        pool->reserve(idle);
        // Idle: every thread started is waiting for work.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::atomic<size_t> in{0};
        const Clock::time_point start = Clock::now();
        ScanThreadPool::Job job = pool->run(wanted, [&] { ++in; });
        const Clock::time_point returned = Clock::now();
        while (in.load() < wanted) std::this_thread::yield();
        const Clock::time_point allIn = Clock::now();
        job.finish();
        pool.reset();
        state.SetIterationTime(std::chrono::duration<double>(allIn - start).count());
        callerMicroseconds.push_back(
            std::chrono::duration<double, std::micro>(returned - start).count());
    }
    std::sort(callerMicroseconds.begin(), callerMicroseconds.end());
    state.counters["caller_us"] = callerMicroseconds[callerMicroseconds.size() / 2];
}
BENCHMARK(BM_JobBeyondIdleThreads)
    ->Args({3, 7})
    ->Args({0, 7})
    ->Args({7, 7})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
