#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korvel {

// Work a program asks of every worker thread a scan starts (the probe's workers and the result's
// formatting threads), run on the thread before its first task: the command line lays each
// thread's heap out on huge pages. Set once, before the first scan; none by default.
using ScanThreadStart = void (*)();
void setScanThreadStart(ScanThreadStart start);

// Runs the work set by setScanThreadStart, if any, on the calling thread.
void scanThreadStarted();

// Threads that run a scan's side-by-side work (the probe's lookups and probes, the formatting of
// the result), each started once and kept for the next job. Every thread runs the scan's start
// work (scanThreadStarted) before its first job. Jobs of several callers may run at once: a
// job's threads are those idle when it is handed over, and threads are started for the rest.
class ScanThreadPool {
  public:
    class Job;

    ScanThreadPool() = default;
    ScanThreadPool(const ScanThreadPool&) = delete;
    ScanThreadPool& operator=(const ScanThreadPool&) = delete;
    // Waits for the threads to end; no job may be running.
    ~ScanThreadPool();

    // Runs `job` on `count` threads at once, starting those not there yet (the pool's idle
    // threads start them, where there are any, while the others take the job). Threads that
    // have not taken it by the time the returned job finishes never run it.
    Job run(size_t count, std::function<void()> job);

    // Has at least `count` threads there, started from the calling thread: a program that knows
    // a scan is coming starts them off the thread that will hand them their work.
    void reserve(size_t count);

    // The threads started so far.
    size_t threadCount() const;

  private:
    struct Task {
        std::function<void()> work;
        size_t wanted = 0;   // threads the job asks for
        size_t taken = 0;    // threads that took it
        size_t running = 0;  // threads that took it and have not returned from it
        bool closed = false;
    };

    void startThreads(std::unique_lock<std::mutex>& lock, size_t idleWanted, bool byIdleThreads);
    void startOne(std::unique_lock<std::mutex>& lock);
    void serve();
    void finish(Task* task);

    mutable std::mutex mutex_;
    std::condition_variable workChanged_, taskDone_, started_;
    std::list<Task> tasks_;
    size_t idle_ = 0;      // threads waiting for a job, with those still to be started
    size_t pending_ = 0;   // threads the open jobs still ask for
    size_t toStart_ = 0;   // threads left to the idle ones to start
    size_t starting_ = 0;  // threads being started by a thread of the pool
    bool quit_ = false;
    std::vector<std::thread> threads_;

  public:
    // A job handed to the pool. Finishing it (also by its end) waits for every thread that took
    // it to return from it.
    class Job {
      public:
        Job(Job&& other) noexcept;
        Job& operator=(Job&&) = delete;
        Job(const Job&) = delete;
        ~Job() { finish(); }
        void finish();

      private:
        friend class ScanThreadPool;
        Job(ScanThreadPool* pool, Task* task) : pool_(pool), task_(task) {}
        ScanThreadPool* pool_;
        Task* task_;
    };
};

// The pool a program keeps for every scan of its run, or none (the default): then each probe and
// each result starts threads of its own and ends them when done. Set before the first scan.
void setScanThreadPool(ScanThreadPool* pool);
ScanThreadPool* sharedScanThreadPool();
// The program's pool where it keeps one, else `own` (made on first use): threads of the
// caller's own, which end with it.
ScanThreadPool& scanThreadPoolOr(std::optional<ScanThreadPool>& own);

}  // namespace korvel
