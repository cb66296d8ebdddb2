#include "core/playback/scrub_audio.h"

#include <algorithm>
#include <cmath>

namespace korvel::playback {

ScrubSliceRing::ScrubSliceRing(int capacityFrames, int slotCount)
    : capacity_(std::max(1, capacityFrames)),
      slotCount_(std::clamp(slotCount, 2, 255)),
      storage_(static_cast<std::size_t>(slotCount_) * 2 * capacity_, 0.0f),
      slotInfo_(static_cast<std::size_t>(slotCount_)) {}

void ScrubSliceRing::publish(std::span<const float> left, std::span<const float> right,
                             float volume, double sampleRate) {
    const auto length = std::min(left.size(), right.size());
    if (length == 0) return;
    const int frames = static_cast<int>(std::min<std::size_t>(length, capacity_));
    const int slot = writeSlot_;
    writeSlot_ = (writeSlot_ + 1) % slotCount_;
    // The audio thread reads only the slot it took over last, never this one.
    float* base = storage_.data() + static_cast<std::size_t>(slot) * 2 * capacity_;
    std::copy_n(left.data(), frames, base);
    std::copy_n(right.data(), frames, base + capacity_);
    slotInfo_[slot] = SlotInfo{frames, std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f),
                               std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 0.0};
    ++pubGeneration_;
    published_.store((pubGeneration_ << 8) | static_cast<uint64_t>(slot + 1),
                     std::memory_order_release);
}

void ScrubSliceRing::silence() {
    ++pubGeneration_;
    published_.store(pubGeneration_ << 8, std::memory_order_release);
}

void ScrubSliceRing::latchIfChanged(double outputRate) {
    const uint64_t word = published_.load(std::memory_order_acquire);
    const uint64_t generation = word >> 8;
    if (generation == curGeneration_) return;
    curGeneration_ = generation;
    curSlot_ = static_cast<int>(word & 0xff) - 1;
    curFrames_ = curSlot_ >= 0 ? slotInfo_[curSlot_].frames : 0;
    curVolume_ = curSlot_ >= 0 ? slotInfo_[curSlot_].volume : curVolume_;
    const double sliceRate = curSlot_ >= 0 ? slotInfo_[curSlot_].sampleRate : 0;
    increment_ = sliceRate > 0 && std::isfinite(outputRate) && outputRate > 0
                     ? sliceRate / outputRate
                     : 1.0;
    cursor_ = 0;
    float firstL = 0, firstR = 0;
    if (curSlot_ >= 0 && curFrames_ >= 1) {
        firstL = sample(curSlot_, 0, 0) * curVolume_;
        firstR = sample(curSlot_, 1, 0) * curVolume_;
    }
    stepL_ = lastL_ - firstL;
    stepR_ = lastR_ - firstR;
    stepRemaining_ = declickFrames;
}

float ScrubSliceRing::interpolated(int channel, double position) const {
    const int first = static_cast<int>(position);
    const float fraction = static_cast<float>(position - first);
    const float a = sample(curSlot_, channel, first);
    if (fraction == 0.0f || first + 1 >= curFrames_) return a;
    return a + fraction * (sample(curSlot_, channel, first + 1) - a);
}

void ScrubSliceRing::render(float* left, float* right, int frames, double outputRate) {
    latchIfChanged(outputRate);
    int written = 0;
    if (curSlot_ >= 0 && cursor_ < curFrames_) {
        int count = 0;
        for (; count < frames && cursor_ < curFrames_; ++count, cursor_ += increment_) {
            const int i = count;
            float l = curVolume_ * interpolated(0, cursor_);
            float r = curVolume_ * interpolated(1, cursor_);
            if (stepRemaining_ >= 1) {
                const float w = static_cast<float>(stepRemaining_) / declickFrames;
                l += w * stepL_;
                r += w * stepR_;
                --stepRemaining_;
            }
            lastL_ = l;
            lastR_ = r;
            left[i] = l;
            right[i] = r;
        }
        written = count;
    }
    // The tail: the rest of the ramp alone, then silence.
    for (int i = written; i < frames; ++i) {
        float l = 0, r = 0;
        if (stepRemaining_ >= 1) {
            const float w = static_cast<float>(stepRemaining_) / declickFrames;
            l = w * stepL_;
            r = w * stepR_;
            --stepRemaining_;
        }
        lastL_ = l;
        lastR_ = r;
        left[i] = l;
        right[i] = r;
    }
}

namespace ScrubBlipAudio {

double steppingFrameRate(double fps) {
    if (!std::isfinite(fps) || fps <= 0) return 24.0;
    return std::min(fps, 1000.0);
}

double blipSeconds(double fps, double ceiling) {
    const double limit = (std::isnan(ceiling) || ceiling < 0) ? 0.0 : ceiling;
    return std::min(limit, 1.0 / steppingFrameRate(fps));
}

std::optional<StereoSlice> readStereoSlice(AudioFileReader& file, double atSourceSeconds,
                                           double seconds) {
    const double rate = file.sampleRate();
    if (!(rate > 0) || !(seconds > 0) || !std::isfinite(atSourceSeconds)) return std::nullopt;
    const double startFrame = std::round(rate * atSourceSeconds);
    if (startFrame < 0 || startFrame >= static_cast<double>(file.frameCount())) {
        return std::nullopt;
    }
    const auto start = static_cast<int64_t>(startFrame);
    const int64_t count =
        std::min<int64_t>(file.frameCount() - start, static_cast<int64_t>(rate * seconds));
    const int channels = file.channelCount();
    if (count <= 0 || channels <= 0 || !file.seek(start)) return std::nullopt;
    std::vector<float> interleaved(static_cast<std::size_t>(count) * channels);
    const int64_t read = file.read(interleaved.data(), count);
    if (read <= 0) return std::nullopt;
    StereoSlice slice;
    slice.left.resize(static_cast<std::size_t>(read));
    slice.right.resize(static_cast<std::size_t>(read));
    const int rightChannel = channels >= 2 ? 1 : 0;
    for (int64_t i = 0; i < read; ++i) {
        slice.left[i] = interleaved[i * channels];
        slice.right[i] = interleaved[i * channels + rightChannel];
    }
    return slice;
}

}  // namespace ScrubBlipAudio

void ScrubAudioPlayer::load(const std::optional<std::filesystem::path>& path) {
    if (path == loadedPath_) return;
    silence();
    loadedPath_ = path;
    file_.reset();
    if (!path) return;
    file_ = AudioFileReader::open(*path);
    if (!file_ || !(file_->sampleRate() > 0)) {
        file_.reset();
        return;
    }
    // One ring per sample rate: a slot holds the longest slice at this rate.
    if (!ring_ || ringRate_ != file_->sampleRate()) {
        ringRate_ = file_->sampleRate();
        ring_ = std::make_shared<ScrubSliceRing>(
            static_cast<int>(ringRate_ * maxSliceSeconds) + 1);
    }
}

bool ScrubAudioPlayer::playBlip(double atSourceSeconds, double seconds, float volume) {
    if (!(volume > 0) || !file_ || !ring_) return false;
    auto slice = ScrubBlipAudio::readStereoSlice(*file_, atSourceSeconds,
                                                 std::min(seconds, maxSliceSeconds));
    if (!slice) return false;
    ring_->publish(slice->left, slice->right, volume, file_->sampleRate());
    return true;
}

void ScrubAudioPlayer::silence() {
    if (ring_) ring_->silence();
}

void ScrubAudioPlayer::shutdown() {
    silence();
    file_.reset();
    loadedPath_.reset();
}

}  // namespace korvel::playback
