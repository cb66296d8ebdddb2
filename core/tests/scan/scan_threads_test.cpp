#include "core/services/scan/scan_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

using namespace korvel;

namespace {

// The threads the scan's start work ran on, from here until the object goes.
class StartRecorder {
  public:
    StartRecorder() {
        std::lock_guard lock(mutex());
        threads().clear();
        setScanThreadStart([] {
            std::lock_guard lock(mutex());
            threads().push_back(std::this_thread::get_id());
        });
    }
    ~StartRecorder() { setScanThreadStart(nullptr); }

    std::vector<std::thread::id> started() const {
        std::lock_guard lock(mutex());
        return threads();
    }

  private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::thread::id>& threads() {
        static std::vector<std::thread::id> t;
        return t;
    }
};

// Runs a job on `count` threads that each wait until all of them are in it (so they run at
// once), finishes it once they are, and returns the threads it ran on.
std::vector<std::thread::id> runTogether(ScanThreadPool& pool, size_t count) {
    std::latch together(static_cast<std::ptrdiff_t>(count));
    std::mutex mutex;
    std::vector<std::thread::id> ran;
    ScanThreadPool::Job job = pool.run(count, [&] {
        {
            std::lock_guard lock(mutex);
            ran.push_back(std::this_thread::get_id());
        }
        together.arrive_and_wait();
    });
    together.wait();
    job.finish();
    return ran;
}

size_t distinct(std::vector<std::thread::id> ids) {
    std::sort(ids.begin(), ids.end());
    return static_cast<size_t>(std::unique(ids.begin(), ids.end()) - ids.begin());
}

}  // namespace

// A job runs on as many threads as it asks for, all at once and none of them the caller's; each
// thread runs the scan's start work once, before its first job, and is kept for the next job,
// which starts only the threads it needs beyond them.
TEST(ScanThreadPool, JobsRunOnThreadsStartedOnceAndKept) {
    const StartRecorder recorder;
    ScanThreadPool pool;
    struct Step {
        size_t count;     // threads the job asks for
        size_t threads;   // threads the pool holds after it
    };
    for (const Step step : {Step{3, 3}, Step{2, 3}, Step{3, 3}, Step{5, 5}, Step{1, 5}}) {
        SCOPED_TRACE(step.count);
        const std::vector<std::thread::id> ran = runTogether(pool, step.count);
        EXPECT_EQ(ran.size(), step.count);
        EXPECT_EQ(distinct(ran), step.count);
        EXPECT_EQ(std::count(ran.begin(), ran.end(), std::this_thread::get_id()), 0);
        EXPECT_EQ(pool.threadCount(), step.threads);
        const std::vector<std::thread::id> started = recorder.started();
        EXPECT_EQ(started.size(), step.threads);
        EXPECT_EQ(distinct(started), step.threads);
        for (const std::thread::id id : ran)
            EXPECT_NE(std::find(started.begin(), started.end(), id), started.end());
    }
}

// Threads started ahead are there for the next job, which starts none; a reservation below
// what the pool holds starts nothing.
TEST(ScanThreadPool, ThreadsStartedAheadServeTheNextJob) {
    const StartRecorder recorder;
    ScanThreadPool pool;
    pool.reserve(4);
    EXPECT_EQ(pool.threadCount(), 4u);
    pool.reserve(2);
    EXPECT_EQ(pool.threadCount(), 4u);
    const std::vector<std::thread::id> ran = runTogether(pool, 4);
    EXPECT_EQ(distinct(ran), 4u);
    EXPECT_EQ(pool.threadCount(), 4u);
    // The start work ran on each thread as it started, once.
    EXPECT_EQ(recorder.started().size(), 4u);
}

// Jobs of several callers run at once: a job handed over while another holds threads gets
// threads of its own, and finishing one waits for its threads alone.
TEST(ScanThreadPool, JobsOfSeveralCallersRunAtOnce) {
    ScanThreadPool pool;
    std::atomic<bool> release{false};
    std::atomic<int> holding{0};
    ScanThreadPool::Job first = pool.run(2, [&] {
        ++holding;
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const std::vector<std::thread::id> ran = runTogether(pool, 3);
    EXPECT_EQ(distinct(ran), 3u);
    EXPECT_EQ(pool.threadCount(), 5u);
    release = true;
    first.finish();
    EXPECT_EQ(holding.load(), 2);
    // Finished twice (here and at its end) it waits once.
    first.finish();
}

// Finishing a job (also by its end) waits for every thread that took it to return from it, and
// a thread that had not taken it by then never runs it: work handed out in turn (the probe's
// batches, the result's chunks) is done by the caller and the threads that came in time.
TEST(ScanThreadPool, FinishingAJobWaitsForTheThreadsThatTookIt) {
    ScanThreadPool pool;
    for (const size_t count : {size_t{0}, size_t{1}, size_t{4}, size_t{8}}) {
        SCOPED_TRACE(count);
        std::atomic<size_t> took{0};
        std::atomic<size_t> done{0};
        {
            const ScanThreadPool::Job job = pool.run(count, [&] {
                ++took;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ++done;
            });
            // The first taker is in before the job ends, where there is one.
            while (count > 0 && took.load() == 0) std::this_thread::yield();
        }
        EXPECT_EQ(done.load(), took.load());
        EXPECT_LE(took.load(), count);
        if (count > 0) {
            EXPECT_GE(took.load(), 1u);
        }
        const size_t after = took.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(took.load(), after);
        // The threads are idle again: a job of all of them runs on all at once.
        EXPECT_EQ(distinct(runTogether(pool, pool.threadCount())), pool.threadCount());
    }
}

// Without a pool set, a scan's work starts threads of its own; the program's pool is the one set.
TEST(ScanThreadPool, TheProgramsPoolIsTheOneSet) {
    EXPECT_EQ(sharedScanThreadPool(), nullptr);
    ScanThreadPool pool;
    setScanThreadPool(&pool);
    EXPECT_EQ(sharedScanThreadPool(), &pool);
    setScanThreadPool(nullptr);
    EXPECT_EQ(sharedScanThreadPool(), nullptr);
}

// Jobs handed to a pool that holds threads idle and threads busy, in random turns: each job runs
// on as many distinct threads as it asks for, and the pool ends up holding as many threads as a
// plain count says (the threads it held, or the busy ones and the job's, whichever is more),
// each of which ran the start work once, whether the caller or an idle thread started it.
TEST(ScanThreadPool, JobsBesideBusyThreadsGetTheThreadsAPlainCountSays) {
    const StartRecorder recorder;
    std::mt19937 random(20261217);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const size_t startedBefore = recorder.started().size();
        ScanThreadPool pool;
        size_t held = std::uniform_int_distribution<size_t>(0, 3)(random);
        pool.reserve(held);
        for (int turn = 0; turn < 5; ++turn) {
            const size_t busy = std::uniform_int_distribution<size_t>(0, 3)(random);
            const size_t count = std::uniform_int_distribution<size_t>(1, 6)(random);
            SCOPED_TRACE(::testing::Message() << "busy " << busy << ", count " << count);
            std::atomic<bool> release{false};
            std::latch holding(static_cast<std::ptrdiff_t>(busy));
            std::optional<ScanThreadPool::Job> busyJob;
            if (busy > 0) {
                busyJob.emplace(pool.run(busy, [&] {
                    holding.count_down();
                    while (!release.load())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }));
                holding.wait();
            }
            const std::vector<std::thread::id> ran = runTogether(pool, count);
            EXPECT_EQ(ran.size(), count);
            EXPECT_EQ(distinct(ran), count);
            release = true;
            busyJob.reset();
            held = std::max({held, busy, busy + count});
            EXPECT_EQ(pool.threadCount(), held);
        }
        // Every thread of the pool ran the start work once.
        const std::vector<std::thread::id> started = recorder.started();
        const std::vector<std::thread::id> ours(started.begin() + startedBefore, started.end());
        EXPECT_EQ(ours.size(), held);
        EXPECT_EQ(distinct(ours), held);
    }
}

// A pool ended right after a job that asked for more threads than it held idle: the threads
// its idle thread was still starting are started (or given up) and joined as the pool ends, none
// of them runs the finished job, and the job ran at most once on each thread that took it.
TEST(ScanThreadPool, EndsWhileThreadsAreStillBeingStarted) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::atomic<size_t> ran{0};
        size_t afterFinish = 0;
        {
            ScanThreadPool pool;
            pool.reserve(1);
            ScanThreadPool::Job job = pool.run(6, [&] { ++ran; });
            job.finish();
            afterFinish = ran.load();
        }
        EXPECT_LE(afterFinish, 6u);
        EXPECT_EQ(ran.load(), afterFinish);
    }
}
