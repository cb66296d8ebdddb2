#include "core/playback/channel_meters.h"

#include <algorithm>
#include <cmath>

namespace korvel::playback {

namespace {
constexpr float levelFloor = 1e-10f;  // −200 dBFS: silence
constexpr float meterRangeDB = 60.0f;

float meterPosition(float db) { return std::max(0.0f, std::min(1.0f, (db + meterRangeDB) / meterRangeDB)); }
}  // namespace

std::string AudioLevels::channelName(int64_t index) const {
    static const char* const surround51[] = {"L", "R", "C", "LFE", "Ls", "Rs"};
    static const char* const surround71[] = {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs"};
    if (channelCount == 1) return "M";
    if (channelCount == 2) return index == 0 ? "L" : "R";
    if (channelCount == 6 && index >= 0 && index < 6) return surround51[index];
    if (channelCount == 8 && index >= 0 && index < 8) return surround71[index];
    return "CH" + std::to_string(index + 1);
}

ChannelLevel measureChannel(int64_t channel, const float* samples, std::size_t frames,
                            std::size_t stride) {
    float peak = 0;
    double squares = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = samples[i * stride];
        if (!std::isfinite(v)) continue;  // a broken sample is silence, not a stuck meter
        peak = std::max(peak, std::fabs(v));
        squares += static_cast<double>(v) * v;
    }
    const float rms = frames > 0 ? static_cast<float>(std::sqrt(squares / frames)) : 0.0f;
    ChannelLevel level;
    level.channel = channel;
    level.peakDB = 20.0f * std::log10(std::max(peak, levelFloor));
    level.rmsDB = 20.0f * std::log10(std::max(rms, levelFloor));
    level.peak = meterPosition(level.peakDB);
    level.rms = meterPosition(level.rmsDB);
    return level;
}

AudioLevelProvider::AudioLevelProvider(PlaybackScheduler& scheduler) : scheduler_(scheduler) {}

AudioLevelProvider::~AudioLevelProvider() {
    if (timer_) scheduler_.cancel(*timer_);
}

void AudioLevelProvider::resetPending(int from) {
    for (int i = from; i < maxChannels; ++i) {
        pending_[i].peak = 0;
        pending_[i].rms = 0;
        pending_[i].peakDB = -100;
        pending_[i].rmsDB = -100;
    }
}

uint64_t AudioLevelProvider::attach(std::optional<int> channels) {
    detach();
    const uint64_t generation = generation_.fetch_add(1) + 1;
    resetPending(0);
    const int declared = std::clamp(channels.value_or(0), 0, maxChannels);
    measuredChannels_ = declared;
    channelCount.set(declared);
    isActive.set(true);
    std::weak_ptr<bool> alive = alive_;
    timer_ = scheduler_.every(updateInterval, [this, alive] {
        if (!alive.expired()) publishNow();
    });
    return generation;
}

void AudioLevelProvider::detach() {
    // Buffers still in flight for the old player no longer match any attachment.
    generation_.fetch_add(1);
    if (timer_) {
        scheduler_.cancel(*timer_);
        timer_.reset();
    }
    isActive.set(false);
    levels.set(AudioLevels{});
    channelCount.set(0);
}

void AudioLevelProvider::publishNow() {
    AudioLevels snapshot;
    const int count = measuredChannels_.load(std::memory_order_relaxed);
    snapshot.channels.reserve(count);
    for (int i = 0; i < count; ++i) {
        snapshot.channels.push_back(ChannelLevel{i, pending_[i].peak.load(), pending_[i].rms.load(),
                                                 pending_[i].peakDB.load(),
                                                 pending_[i].rmsDB.load()});
    }
    snapshot.channelCount = channelCount.get();
    snapshot.timestamp = scheduler_.nowSeconds();
    levels.set(std::move(snapshot));
}

void AudioLevelProvider::process(uint64_t generation, const float* interleaved, int frames,
                                 int channels) {
    if (generation != generation_.load(std::memory_order_acquire) || !interleaved ||
        frames <= 0 || channels <= 0) {
        return;
    }
    const int count = std::min(channels, maxChannels);
    auto fold = [](std::atomic<float>& value, float measured) {
        value.store(smoothing * value.load(std::memory_order_relaxed) + (1 - smoothing) * measured,
                    std::memory_order_relaxed);
    };
    for (int c = 0; c < count; ++c) {
        const ChannelLevel level = measureChannel(c, interleaved + c, static_cast<std::size_t>(frames),
                                                  static_cast<std::size_t>(channels));
        fold(pending_[c].peak, level.peak);
        fold(pending_[c].rms, level.rms);
        fold(pending_[c].peakDB, level.peakDB);
        fold(pending_[c].rmsDB, level.rmsDB);
    }
    // More channels than the format declared: the meters grow to show them.
    int known = measuredChannels_.load(std::memory_order_relaxed);
    while (known < count && !measuredChannels_.compare_exchange_weak(known, count)) {
    }
}

}  // namespace korvel::playback
