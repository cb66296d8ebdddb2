#pragma once
// The controller's executor on the Qt event loop: posted tasks run on the thread that owns this
// object (the application's main thread) as queued calls, background work runs on a thread pool
// of its own, so that destroying the executor can wait for exactly the work it started.
#include <QObject>
#include <QThreadPool>
#include <chrono>

#include "core/controllers/executor.h"

namespace korvel::app {

class QtExecutor final : public korvel::Executor {
  public:
    QtExecutor();
    // Waits for the background work still running; tasks it posts after that are dropped.
    ~QtExecutor() override;
    QtExecutor(const QtExecutor&) = delete;
    QtExecutor& operator=(const QtExecutor&) = delete;

    void post(Task task) override;
    void runInBackground(Task task) override;

    // Waits until no background work is left (tests, shutdown).
    void waitForBackgroundWork();
    // The same for at most `within`; whether none is left.
    bool waitForBackgroundWork(std::chrono::milliseconds within);

  private:
    QThreadPool pool_;
    // The posted tasks' receiver: a queued call to it runs on its thread, and a call queued
    // for it after it is gone is discarded by Qt.
    QObject context_;
};

}  // namespace korvel::app
