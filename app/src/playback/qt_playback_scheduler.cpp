#include "playback/qt_playback_scheduler.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/playback/host_clock.h"

namespace korvel::app {

QtPlaybackScheduler::QtPlaybackScheduler(QObject* parent) : QObject(parent) {}

QtPlaybackScheduler::~QtPlaybackScheduler() {
    for (auto& [token, timer] : timers_) delete timer;
}

double QtPlaybackScheduler::nowSeconds() const { return korvel::HostClock::steady().seconds(); }

korvel::playback::PlaybackScheduler::Token QtPlaybackScheduler::after(double delaySeconds, Task task) {
    return schedule(delaySeconds, false, std::move(task));
}

korvel::playback::PlaybackScheduler::Token QtPlaybackScheduler::every(double intervalSeconds, Task task) {
    return schedule(intervalSeconds, true, std::move(task));
}

korvel::playback::PlaybackScheduler::Token QtPlaybackScheduler::schedule(double seconds, bool repeating,
                                                                           Task task) {
    const Token token = next_++;
    auto* timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    // Milliseconds; a repeating timer never runs with a zero interval.
    const int ms = static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0));
    timer->setInterval(repeating ? std::max(1, ms) : ms);
    connect(timer, &QTimer::timeout, this, [this, token, repeating, task = std::move(task)] {
        if (!repeating) {
            auto found = timers_.find(token);
            if (found == timers_.end()) return;
            found->second->deleteLater();
            timers_.erase(found);
        }
        task();
    });
    timers_[token] = timer;
    timer->start();
    return token;
}

void QtPlaybackScheduler::cancel(Token token) {
    auto found = timers_.find(token);
    if (found == timers_.end()) return;
    found->second->stop();
    found->second->deleteLater();
    timers_.erase(found);
}

}  // namespace korvel::app
