#include "playback/playback_services.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

#include "core/playback/clip_player.h"
#include "playback/qt_audio_device.h"
#include "shell/qt_executor.h"
#include "playback/video_surface.h"

namespace korvel::app {


// The device pulls the players' mix and hands what it renders to the meters shown now.
struct PlaybackServices::Media final : korvel::AudioRenderSource {
    QtAudioDevice device;
    korvel::playback::PlaybackOutput output{device.format()};
    std::atomic<korvel::playback::AudioLevelProvider*> meters{nullptr};
    std::atomic<uint64_t> metersGeneration{0};
    std::atomic<int> rendering{0};
    std::atomic<korvel::playback::ScrubSliceRing*> scrub{nullptr};
    std::shared_ptr<korvel::playback::ScrubSliceRing> scrubHeld;  // main thread
    static constexpr int scrubBlock = 1024;
    std::array<float, scrubBlock> scrubLeft{}, scrubRight{};

    void render(float* out, int frames, const korvel::AudioFormat& format) noexcept override {
        rendering.fetch_add(1, std::memory_order_acq_rel);
        output.render(out, frames, format);
        if (auto* ring = scrub.load(std::memory_order_acquire); ring && format.channels > 0) {
            // Blips play over the mix: left and right on the first two channels.
            const int right = format.channels > 1 ? 1 : 0;
            for (int done = 0; done < frames; done += scrubBlock) {
                const int count = std::min(scrubBlock, frames - done);
                ring->render(scrubLeft.data(), scrubRight.data(), count, format.sampleRate);
                for (int i = 0; i < count; ++i) {
                    float* frame = out + static_cast<std::ptrdiff_t>(done + i) * format.channels;
                    frame[0] += right == 0 ? 0.5f * (scrubLeft[i] + scrubRight[i]) : scrubLeft[i];
                    if (right == 1) frame[1] += scrubRight[i];
                }
            }
        }
        // The meters hear what the players played: the silence rendered once they stand still
        // (a pause that reaches this thread before the meters are let go) is no level heard.
        auto* provider = meters.load(std::memory_order_acquire);
        if (const int played = output.playedFrames(); provider && played > 0) {
            provider->process(metersGeneration.load(std::memory_order_acquire), out, played, format.channels);
        }
        rendering.fetch_sub(1, std::memory_order_acq_rel);
    }
};

// The audio output starts with the first clip, not with the application.
class PlaybackServices::OpenOnFirstUse final : public korvel::playback::PlayerFactory {
  public:
    explicit OpenOnFirstUse(PlaybackServices& services) : services_(services) {}
    void open(const korvel::playback::ClipRequest& request, Done done) override {
        if (!clips_) {
            services_.media_ = std::make_unique<Media>();
            services_.media_->device.start(*services_.media_);
            clips_ = std::make_unique<korvel::playback::ClipPlayerFactory>(services_.media_->output,
                                                                            *services_.scheduler_);
        }
        clips_->open(request, std::move(done));
    }

  private:
    PlaybackServices& services_;
    std::unique_ptr<korvel::playback::ClipPlayerFactory> clips_;
};

PlaybackServices& PlaybackServices::shared() {
    auto* app = QCoreApplication::instance();
    if (auto* existing = app->findChild<PlaybackServices*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new PlaybackServices(app);
}

PlaybackServices::PlaybackServices(QObject* parent)
    : QObject(parent),
      scheduler_(std::make_unique<QtPlaybackScheduler>()),
      executor_(std::make_unique<QtExecutor>()) {
    factory_ = std::make_shared<OpenOnFirstUse>(*this);
    frameOf_ = [](korvel::playback::PlayerControl& player) -> QImage { return imageOf(currentFrameOf(player)); };
}

void PlaybackServices::connectMeters(korvel::playback::PlayerControl&, korvel::playback::AudioLevelProvider& meters,
                                     uint64_t generation) {
    if (!media_) return;
    media_->metersGeneration.store(generation, std::memory_order_release);
    media_->meters.store(&meters, std::memory_order_release);
}

void PlaybackServices::disconnectMeters(korvel::playback::AudioLevelProvider& meters) {
    if (!media_) return;
    korvel::playback::AudioLevelProvider* expected = &meters;
    if (!media_->meters.compare_exchange_strong(expected, nullptr)) return;
    // A render that loaded the pointer before the exchange finishes before we return.
    while (media_->rendering.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

std::shared_ptr<const korvel::playback::VideoFrame> currentFrameOf(korvel::playback::PlayerControl& player) {
    auto* clip = dynamic_cast<korvel::playback::ClipPlayer*>(&player);
    return clip ? clip->currentFrame() : nullptr;
}

void PlaybackServices::useMediaPlayers() {
    if (!dynamic_cast<OpenOnFirstUse*>(factory_.get())) factory_ = std::make_shared<OpenOnFirstUse>(*this);
}

int PlaybackServices::outputChannels() const { return media_ ? media_->device.format().channels : 2; }

void PlaybackServices::routeScrub(std::shared_ptr<korvel::playback::ScrubSliceRing> ring) {
    if (!media_ || ring.get() == media_->scrub.load(std::memory_order_acquire)) return;
    media_->scrub.store(ring.get(), std::memory_order_release);
    // The ring let go may still be rendering: keep it until the render in flight is done.
    while (media_->rendering.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    media_->scrubHeld = std::move(ring);
}

PlaybackServices::~PlaybackServices() {
    // Players go before the output they play into and the scheduler they tick on.
    factory_.reset();
    if (media_) media_->device.stop();
    if (media_) media_->scrub.store(nullptr);
    media_.reset();
    static_cast<QtExecutor&>(*executor_).waitForBackgroundWork();
}

}  // namespace korvel::app
