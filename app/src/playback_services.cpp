#include "playback_services.h"

#include <QCoreApplication>
#include <atomic>
#include <thread>

#include "core/playback/clip_player.h"
#include "qt_audio_device.h"
#include "qt_executor.h"

namespace korvel::app {


// The device pulls the players' mix and hands what it renders to the meters shown now.
struct PlaybackServices::Media final : korvel::AudioRenderSource {
    QtAudioDevice device;
    korvel::playback::PlaybackOutput output{device.format()};
    std::atomic<korvel::playback::AudioLevelProvider*> meters{nullptr};
    std::atomic<uint64_t> metersGeneration{0};
    std::atomic<int> rendering{0};

    void render(float* out, int frames, const korvel::AudioFormat& format) noexcept override {
        rendering.fetch_add(1, std::memory_order_acq_rel);
        output.render(out, frames, format);
        if (auto* provider = meters.load(std::memory_order_acquire)) {
            provider->process(metersGeneration.load(std::memory_order_acquire), out, frames, format.channels);
        }
        rendering.fetch_sub(1, std::memory_order_acq_rel);
    }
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
    media_ = std::make_unique<Media>();
    media_->device.start(*media_);
    factory_ = std::make_shared<korvel::playback::ClipPlayerFactory>(media_->output, *scheduler_);
    frameOf_ = [](korvel::playback::PlayerControl& player) -> QImage {
        auto* clip = dynamic_cast<korvel::playback::ClipPlayer*>(&player);
        if (!clip) return {};
        auto frame = clip->currentFrame();
        if (!frame || frame->bgra.empty()) return {};
        // The image reads the decoder's pixels in place and keeps the frame alive while it lives.
        auto* keep = new std::shared_ptr<const korvel::playback::VideoFrame>(frame);
        return QImage(frame->bgra.data(), frame->width, frame->height, frame->stride, QImage::Format_RGB32,
                      [](void* held) { delete static_cast<std::shared_ptr<const korvel::playback::VideoFrame>*>(held); },
                      keep);
    };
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

int PlaybackServices::outputChannels() const { return media_ ? media_->device.format().channels : 2; }

bool PlaybackServices::hasAudioOutput() const { return media_ && !media_->device.isNull(); }

PlaybackServices::~PlaybackServices() {
    // Players go before the output they play into and the scheduler they tick on.
    factory_.reset();
    if (media_) media_->device.stop();
    media_.reset();
    static_cast<QtExecutor&>(*executor_).waitForBackgroundWork();
}

}  // namespace korvel::app
