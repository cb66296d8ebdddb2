#pragma once
// Time and deferred work for the playback engine's state machines. The engine runs on one
// thread; the scheduler runs its periodic playhead ticks, its delayed blip returns and its
// posted steps there. The application serves it with its event loop's timers; tests use the
// manual scheduler and move its clock by hand, so nothing in them waits.
#include <cstdint>
#include <functional>
#include <map>

namespace korvel::playback {

class PlaybackScheduler {
  public:
    using Task = std::function<void()>;
    using Token = uint64_t;

    virtual ~PlaybackScheduler() = default;
    // The monotonic clock that synchronised starts are scheduled on, in seconds (the host
    // clock of the players).
    virtual double nowSeconds() const = 0;

    // Runs `task` on the engine's thread after the current turn.
    virtual Token post(Task task) { return after(0, std::move(task)); }
    // Runs `task` once after `delaySeconds`.
    virtual Token after(double delaySeconds, Task task) = 0;
    // Runs `task` every `intervalSeconds` (> 0) until cancelled.
    virtual Token every(double intervalSeconds, Task task) = 0;
    // A cancelled task never runs again, also not one that is due.
    virtual void cancel(Token token) = 0;
};

// Tasks run when the test advances the clock, in the order they fall due (posted ones first).
class ManualPlaybackScheduler final : public PlaybackScheduler {
  public:
    double nowSeconds() const override { return now_; }
    Token after(double delaySeconds, Task task) override;
    Token every(double intervalSeconds, Task task) override;
    void cancel(Token token) override;

    // Runs the tasks due now (and those they post for now).
    void runPending() { advance(0); }
    // Moves the clock on, running every task that falls due on the way, at its own time.
    void advance(double seconds);
    std::size_t pendingCount() const { return tasks_.size(); }

  private:
    struct Entry {
        double due = 0;
        double interval = 0;  // 0 for a one-shot
        Task task;
    };
    double now_ = 0;
    Token next_ = 1;
    std::map<Token, Entry> tasks_;
};

}  // namespace korvel::playback
