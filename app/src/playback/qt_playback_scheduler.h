#pragma once
// The playback engine's scheduler on the application's event loop: posted work, delayed blip
// returns and the playhead ticks are QTimers of the thread that made the scheduler; its clock
// is the machine's steady clock, the one lockstep starts are scheduled on.
#include <QObject>
#include <map>

#include "core/playback/playback_scheduler.h"

class QTimer;

namespace korvel::app {

class QtPlaybackScheduler final : public QObject, public korvel::playback::PlaybackScheduler {
    Q_OBJECT
  public:
    explicit QtPlaybackScheduler(QObject* parent = nullptr);
    ~QtPlaybackScheduler() override;

    double nowSeconds() const override;
    Token after(double delaySeconds, Task task) override;
    Token every(double intervalSeconds, Task task) override;
    void cancel(Token token) override;

  private:
    Token schedule(double seconds, bool repeating, Task task);
    Token next_ = 1;
    std::map<Token, QTimer*> timers_;
};

}  // namespace korvel::app
