#include "core/playback/audio_device.h"

#include <algorithm>
#include <chrono>

namespace korvel {

NullAudioDevice::NullAudioDevice(AudioFormat format, int blockFrames)
    : format_(format), blockFrames_(std::max(1, blockFrames)) {
    format_.channels = std::max(1, format_.channels);
    format_.sampleRate = std::max(1, format_.sampleRate);
    buffer_.assign(size_t(blockFrames_) * size_t(format_.channels), 0.0f);
}

NullAudioDevice::~NullAudioDevice() {
    stopPacing();
    stop();
}

bool NullAudioDevice::start(AudioRenderSource& source) {
    stop();
    source_.store(&source);
    return true;
}

void NullAudioDevice::stop() {
    source_.store(nullptr);
    // The pacing thread may be inside a render with the old source: wait for it to leave, so
    // that the caller may destroy the source as soon as this returns.
    while (rendering_.load() != 0) {
        std::this_thread::yield();
    }
}

void NullAudioDevice::renderBlock(int frames) {
    const size_t samples = size_t(frames) * size_t(format_.channels);
    rendering_.store(1);
    if (AudioRenderSource* source = source_.load()) {
        source->render(buffer_.data(), frames, format_);
    } else {
        std::fill_n(buffer_.begin(), samples, 0.0f);
    }
    rendering_.store(0);
    lastBlockSamples_ = samples;
    played_.fetch_add(frames, std::memory_order_acq_rel);
    if (tap_) {
        tap_(std::span<const float>(buffer_.data(), samples));
    }
}

void NullAudioDevice::pump(int64_t frames) {
    while (frames > 0) {
        const int block = int(std::min<int64_t>(frames, blockFrames_));
        renderBlock(block);
        frames -= block;
    }
}

void NullAudioDevice::setTap(std::function<void(std::span<const float>)> tap) {
    tap_ = std::move(tap);
}

void NullAudioDevice::startPacing(const HostClock& clock) {
    if (pacing_.exchange(true)) {
        return;
    }
    pacer_ = std::thread([this, &clock] {
        const double blockSeconds = double(blockFrames_) / format_.sampleRate;
        const double origin = clock.seconds();
        int64_t blocks = 0;
        while (pacing_.load(std::memory_order_acquire)) {
            const double due = origin + double(blocks) * blockSeconds;
            const double wait = due - clock.seconds();
            if (wait > 0) {
                // Short sleeps keep a manual clock responsive and the stop prompt.
                std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.002)));
                continue;
            }
            renderBlock(blockFrames_);
            ++blocks;
        }
    });
}

void NullAudioDevice::stopPacing() {
    if (!pacing_.exchange(false)) {
        return;
    }
    if (pacer_.joinable()) {
        pacer_.join();
    }
}

}  // namespace korvel
