#pragma once
// A player that does what it is told at once and records it, and a factory whose opens the
// test completes by hand; both deliver through the manual scheduler like a real player would.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/playback/player_control.h"
#include "core/playback/playback_scheduler.h"

namespace korvel::playback_fakes {

using namespace korvel::playback;

class FakePlayer final : public PlayerControl {
  public:
    explicit FakePlayer(PlaybackScheduler& scheduler, double duration = 10.0)
        : scheduler_(scheduler), duration_(duration) {}

    double currentSeconds() const override { return position; }
    double durationSeconds() const override { return duration_; }
    bool hasCurrentItem() const override { return true; }
    void setRate(double value) override { rate_ = value; }
    double rate() const override { return rate_; }
    void setRate(double value, double seconds, double hostSeconds) override {
        rate_ = value;
        position = seconds;
        startedAtHost = hostSeconds;
    }
    void seekExactly(double seconds, SeekCompletion completion) override {
        position = seconds;
        exactSeeks.push_back(seconds);
        if (completion) scheduler_.post([completion] { completion(true); });
    }
    void seek(double seconds) override {
        position = seconds;
        plainSeeks.push_back(seconds);
    }
    void setVolume(float value) override { volume_ = value; }
    float volume() const override { return volume_; }
    void setAudioPlan(const AudioRenderPlan& value) override { plan = value; }
    void setEndOfItemHandler(std::function<void()> handler) override { endHandler = handler; }

    // Plays on by `seconds` of media at the current rate.
    void run(double seconds) { position += rate_ * seconds; }

    double position = 0;
    std::optional<double> startedAtHost;
    std::vector<double> exactSeeks;
    std::vector<double> plainSeeks;
    AudioRenderPlan plan;
    std::function<void()> endHandler;

  private:
    PlaybackScheduler& scheduler_;
    double duration_;
    double rate_ = 0;
    float volume_ = 1.0f;
};

class FakeFactory final : public PlayerFactory {
  public:
    explicit FakeFactory(PlaybackScheduler& scheduler) : scheduler_(scheduler) {}

    void open(const ClipRequest& request, Done done) override {
        requests.push_back(request);
        pending.push_back(std::move(done));
        if (autoComplete) completeAll();
    }
    // Completes open number `index` with a fresh player (or a failure).
    std::shared_ptr<FakePlayer> complete(std::size_t index, bool succeed = true) {
        auto player = std::make_shared<FakePlayer>(scheduler_, duration);
        auto done = pending.at(index);
        std::optional<LoadedClip> clip;
        if (succeed) clip = LoadedClip{player, duration, frameRate};
        scheduler_.post([done, clip] { done(clip); });
        players.push_back(player);
        return player;
    }
    void completeAll() {
        for (std::size_t i = completed_; i < pending.size(); ++i) complete(i);
        completed_ = pending.size();
    }

    bool autoComplete = false;
    double duration = 10.0;
    std::optional<double> frameRate = 24.0;
    std::vector<ClipRequest> requests;
    std::vector<Done> pending;
    std::vector<std::shared_ptr<FakePlayer>> players;

  private:
    PlaybackScheduler& scheduler_;
    std::size_t completed_ = 0;
};

}  // namespace korvel::playback_fakes
