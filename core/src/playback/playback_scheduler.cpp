#include "core/playback/playback_scheduler.h"

#include <algorithm>
#include <limits>

namespace korvel::playback {

PlaybackScheduler::Token ManualPlaybackScheduler::after(double delaySeconds, Task task) {
    const Token token = next_++;
    tasks_[token] = Entry{now_ + std::max(0.0, delaySeconds), 0, std::move(task)};
    return token;
}

PlaybackScheduler::Token ManualPlaybackScheduler::every(double intervalSeconds, Task task) {
    // A zero interval would run forever inside one advance; the engine never asks for one.
    const double interval = intervalSeconds > 0 ? intervalSeconds : 1e-3;
    const Token token = next_++;
    tasks_[token] = Entry{now_ + interval, interval, std::move(task)};
    return token;
}

void ManualPlaybackScheduler::cancel(Token token) { tasks_.erase(token); }

void ManualPlaybackScheduler::advance(double seconds) {
    const double target = now_ + std::max(0.0, seconds);
    for (;;) {
        // The earliest due task; among equal times the one scheduled first.
        auto earliest = tasks_.end();
        for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
            if (it->second.due <= target + 1e-12 &&
                (earliest == tasks_.end() || it->second.due < earliest->second.due)) {
                earliest = it;
            }
        }
        if (earliest == tasks_.end()) break;
        now_ = std::max(now_, earliest->second.due);
        Task task = earliest->second.task;
        if (earliest->second.interval > 0) {
            earliest->second.due += earliest->second.interval;
        } else {
            tasks_.erase(earliest);
        }
        task();
    }
    now_ = target;
}

}  // namespace korvel::playback
