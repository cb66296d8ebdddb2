#include "core/services/scan/scan_threads.h"

#include <atomic>
#include <exception>
#include <optional>
#include <utility>

namespace korvel {
namespace {

std::atomic<ScanThreadStart> scanThreadStart{nullptr};
std::atomic<ScanThreadPool*> scanThreadPool{nullptr};

}  // namespace

void setScanThreadStart(ScanThreadStart start) { scanThreadStart.store(start); }

void scanThreadStarted() {
    if (const ScanThreadStart start = scanThreadStart.load()) start();
}

void setScanThreadPool(ScanThreadPool* pool) { scanThreadPool.store(pool); }

ScanThreadPool* sharedScanThreadPool() { return scanThreadPool.load(); }

ScanThreadPool& scanThreadPoolOr(std::optional<ScanThreadPool>& own) {
    if (ScanThreadPool* shared = sharedScanThreadPool()) return *shared;
    return own ? *own : own.emplace();
}

ScanThreadPool::~ScanThreadPool() {
    {
        std::unique_lock lock(mutex_);
        quit_ = true;
        // A thread starting another one hands it over before the threads are joined.
        started_.wait(lock, [&] { return starting_ == 0; });
    }
    workChanged_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

ScanThreadPool::Job ScanThreadPool::run(size_t count, std::function<void()> job) {
    std::unique_lock lock(mutex_);
    Task& task = tasks_.emplace_back();
    task.work = std::move(job);
    task.wanted = count;
    pending_ += count;
    Job handle(this, &task);
    try {
        startThreads(lock, pending_, true);
    } catch (...) {
        // Given up: the handle finishes the job as the failure leaves, once the threads that
        // took it meanwhile have returned from it.
        lock.unlock();
        workChanged_.notify_all();
        throw;
    }
    lock.unlock();
    workChanged_.notify_all();
    return handle;
}

void ScanThreadPool::reserve(size_t count) {
    std::unique_lock lock(mutex_);
    const size_t held = threads_.size() + starting_ + toStart_;
    if (held < count) startThreads(lock, idle_ + (count - held), false);
}

size_t ScanThreadPool::threadCount() const {
    std::lock_guard lock(mutex_);
    return threads_.size() + starting_;
}

// Starts threads until `idleWanted` are idle or about to be: a thread started (or left to an
// idle thread to start) counts as idle from then on, so that two callers never start one for
// the same job. For a job, where threads wait idle, they start the others: each start costs
// its starter a few hundred microseconds, which the caller, who works beside the job's
// threads, would otherwise spend holding the pool before any of them could take the job.
void ScanThreadPool::startThreads(std::unique_lock<std::mutex>& lock, size_t idleWanted,
                                  bool byIdleThreads) {
    (void)lock;
    if (idle_ >= idleWanted) return;
    if (byIdleThreads && idle_ > toStart_ + starting_) {
        toStart_ += idleWanted - idle_;
        idle_ = idleWanted;
        return;
    }
    while (idle_ < idleWanted) {
        threads_.emplace_back([this] { serve(); });
        ++idle_;
    }
}

// Starts one of the threads left to the idle ones; called and returns with the lock held.
void ScanThreadPool::startOne(std::unique_lock<std::mutex>& lock) {
    --toStart_;
    ++starting_;
    lock.unlock();
    std::optional<std::thread> thread;
    try {
        thread.emplace([this] { serve(); });
    } catch (const std::exception&) {
        // No thread (none to be had, or no memory for it): the job goes on with those it has.
    }
    lock.lock();
    if (thread) {
        threads_.push_back(std::move(*thread));
    } else {
        --idle_;
    }
    if (--starting_ == 0) started_.notify_all();
}

void ScanThreadPool::serve() {
    scanThreadStarted();
    std::unique_lock lock(mutex_);
    while (true) {
        workChanged_.wait(lock, [&] { return quit_ || pending_ > 0 || toStart_ > 0; });
        if (quit_) return;
        if (toStart_ > 0) {
            startOne(lock);
            continue;
        }
        Task* task = nullptr;
        for (Task& open : tasks_) {
            if (!open.closed && open.taken < open.wanted) {
                task = &open;
                break;
            }
        }
        if (task == nullptr) continue;  // not reached: pending_ counts the open jobs' wants
        ++task->taken;
        ++task->running;
        --pending_;
        --idle_;
        lock.unlock();
        task->work();
        lock.lock();
        ++idle_;
        if (--task->running == 0 && task->closed) taskDone_.notify_all();
    }
}

void ScanThreadPool::finish(Task* task) {
    std::unique_lock lock(mutex_);
    if (!task->closed) {
        task->closed = true;
        pending_ -= task->wanted - task->taken;
    }
    taskDone_.wait(lock, [&] { return task->running == 0; });
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (&*it == task) {
            tasks_.erase(it);
            break;
        }
    }
}

ScanThreadPool::Job::Job(Job&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)), task_(std::exchange(other.task_, nullptr)) {}

void ScanThreadPool::Job::finish() {
    if (pool_ == nullptr) return;
    std::exchange(pool_, nullptr)->finish(std::exchange(task_, nullptr));
}

}  // namespace korvel
