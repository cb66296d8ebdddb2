#pragma once
// Where the session controller's work runs. The controller's state belongs to its owner's
// thread (the desktop application's event loop, a command line's run loop, a test); long work
// (probing, Smart Audio runs, renders, clap detection) runs in the background and hands its
// result back through `post`, so only the owner's thread ever touches the controller.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvel {

class Executor {
  public:
    using Task = std::function<void()>;

    virtual ~Executor() = default;

    // Runs `task` on the owner's thread, after the current turn (never inside this call);
    // callable from any thread. Tasks run in the order they were posted.
    virtual void post(Task task) = 0;
    // Runs `task` away from the owner's thread; callable from the owner's thread.
    virtual void runInBackground(Task task) = 0;
};

// Runs `work` in the background and then `done(result)` on the owner's thread. An exception
// escaping `work` is not caught: work that can fail returns its failure as a value.
template <typename Work, typename Done>
void deliver(Executor& executor, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    executor.runInBackground([&executor, work = std::move(work), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            work();
            executor.post(std::move(done));
        } else {
            auto shared = std::make_shared<Result>(work());
            executor.post([done = std::move(done), shared]() mutable { done(std::move(*shared)); });
        }
    });
}

// A plain run loop for the command line and the tests: posted tasks run when the owner calls
// `runPending` or `runUntilIdle` on its thread. Background work runs on threads of its own,
// or, made with `BackgroundWork::onLoop`, on the loop itself in posting order, which makes a
// test's interleavings exact.
class RunLoopExecutor final : public Executor {
  public:
    enum class BackgroundWork { threads, onLoop };

    explicit RunLoopExecutor(BackgroundWork background = BackgroundWork::threads);
    // Waits for the background threads; tasks still queued are dropped.
    ~RunLoopExecutor() override;
    RunLoopExecutor(const RunLoopExecutor&) = delete;
    RunLoopExecutor& operator=(const RunLoopExecutor&) = delete;

    void post(Task task) override;
    void runInBackground(Task task) override;

    // Runs the tasks queued now (and with `onLoop`, queued background work), not those they
    // queue in turn. Returns how many ran.
    std::size_t runPending();
    // Runs tasks until nothing is queued and no background work is left.
    void runUntilIdle();
    // Runs one queued task, waiting for one when none is queued but background work is
    // running; false when nothing is queued or running.
    bool runOne();

    bool isIdle() const;

  private:
    bool popTask(std::unique_lock<std::mutex>& lock, Task& task);

    const BackgroundWork background_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> tasks_;
    std::size_t running_ = 0;  // background tasks not finished
    std::vector<std::thread> threads_;
};

}  // namespace korvel
