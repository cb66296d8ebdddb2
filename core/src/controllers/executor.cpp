#include "core/controllers/executor.h"

namespace korvel {

RunLoopExecutor::RunLoopExecutor(BackgroundWork background) : background_(background) {}

RunLoopExecutor::~RunLoopExecutor() {
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

void RunLoopExecutor::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
}

void RunLoopExecutor::runInBackground(Task task) {
    if (background_ == BackgroundWork::onLoop) {
        post(std::move(task));
        return;
    }
    std::lock_guard lock(mutex_);
    ++running_;
    threads_.emplace_back([this, task = std::move(task)] {
        task();
        {
            std::lock_guard done(mutex_);
            --running_;
        }
        changed_.notify_all();
    });
}

bool RunLoopExecutor::popTask(std::unique_lock<std::mutex>& lock, Task& task) {
    changed_.wait(lock, [this] { return !tasks_.empty() || running_ == 0; });
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
    return true;
}

bool RunLoopExecutor::runOne() {
    Task task;
    {
        std::unique_lock lock(mutex_);
        if (!popTask(lock, task)) return false;
    }
    task();
    return true;
}

std::size_t RunLoopExecutor::runPending() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    for (auto& task : batch) task();
    return batch.size();
}

void RunLoopExecutor::runUntilIdle() {
    while (runOne()) {
    }
}

bool RunLoopExecutor::isIdle() const {
    std::lock_guard lock(mutex_);
    return tasks_.empty() && running_ == 0;
}

}  // namespace korvel
