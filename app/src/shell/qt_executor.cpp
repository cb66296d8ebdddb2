#include "shell/qt_executor.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <utility>

namespace korvel::app {

QtExecutor::QtExecutor() {
    // Probing is the heaviest background work; the probe service bounds its own concurrency, so
    // the pool only needs to let its tasks and the controller's renders run side by side.
    pool_.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
}

QtExecutor::~QtExecutor() { pool_.waitForDone(); }

void QtExecutor::post(Task task) {
    QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
}

void QtExecutor::runInBackground(Task task) { pool_.start(std::move(task)); }

void QtExecutor::waitForBackgroundWork() { pool_.waitForDone(); }

bool QtExecutor::waitForBackgroundWork(std::chrono::milliseconds within) {
    return pool_.waitForDone(static_cast<int>(within.count()));
}

}  // namespace korvel::app
