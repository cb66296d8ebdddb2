#include "core/audio/file_preview_stream.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/audio/audio_file.h"
#include "core/audio/resampler.h"

namespace korvel {

namespace {

// Two seconds of read-ahead at the output rate: enough to ride out a slow disk, small enough
// that a seek is heard at once.
constexpr double kRingSeconds = 2.0;
constexpr int64_t kReadFrames = 4096;

}  // namespace

std::unique_ptr<FilePreviewStream> FilePreviewStream::open(const std::filesystem::path& file, AudioFormat output) {
    const auto reader = AudioFileReader::open(file);
    if (!reader || reader->sampleRate() <= 0 || output.sampleRate <= 0 || output.channels <= 0) return nullptr;
    const double duration = double(reader->frameCount()) / reader->sampleRate();
    return std::unique_ptr<FilePreviewStream>(new FilePreviewStream(file, output, duration));
}

FilePreviewStream::FilePreviewStream(const std::filesystem::path& file, AudioFormat output, double duration)
    : file_(file), output_(output), duration_(duration),
      ring_(static_cast<std::size_t>(kRingSeconds * output.sampleRate)) {
    feeder_ = std::thread([this] { feed(); });
}

FilePreviewStream::~FilePreviewStream() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    filled_.notify_all();
    feeder_.join();
}

double FilePreviewStream::positionSeconds() const {
    return double(playedFrame_.load(std::memory_order_acquire)) / output_.sampleRate;
}

void FilePreviewStream::seek(double seconds) {
    {
        std::lock_guard lock(mutex_);
        requestedFrame_ = static_cast<int64_t>(std::clamp(seconds, 0.0, duration_) * output_.sampleRate);
        ++seekGeneration_;
    }
    // The position reads the target at once; the device follows when the feeder has refilled.
    playedFrame_.store(requestedFrame_, std::memory_order_release);
    reachedEnd_.store(false, std::memory_order_release);
    wake_.notify_all();
}

void FilePreviewStream::waitUntilReadAhead(int64_t frames) {
    std::unique_lock lock(mutex_);
    filled_.wait(lock, [&] {
        if (stopping_ || unreadable_) return true;
        if (filledGeneration_ != seekGeneration_) return false;
        const uint64_t from = std::max(read_.load(std::memory_order_acquire),
                                       segmentStart_.load(std::memory_order_acquire));
        const uint64_t written = written_.load(std::memory_order_acquire);
        return endAt_.load(std::memory_order_acquire) <= written ||
               written - std::min(from, written) >= static_cast<uint64_t>(std::max<int64_t>(frames, 0));
    });
}

void FilePreviewStream::render(float* out, int frames, const AudioFormat& format) noexcept {
    const uint64_t capacity = ring_.size();
    uint64_t read = read_.load(std::memory_order_relaxed);
    const uint64_t segment = segmentStart_.load(std::memory_order_acquire);
    int64_t played = playedFrame_.load(std::memory_order_relaxed);
    if (read < segment) {
        read = segment;
        played = segmentFrame_.load(std::memory_order_relaxed);
    }
    const uint64_t available = written_.load(std::memory_order_acquire) - read;
    const uint64_t take = std::min<uint64_t>(available, static_cast<uint64_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const float sample = uint64_t(i) < take ? ring_[(read + uint64_t(i)) % capacity] : 0.0f;
        for (int c = 0; c < format.channels; ++c) out[i * format.channels + c] = sample;
    }
    read += take;
    read_.store(read, std::memory_order_release);
    playedFrame_.store(played + static_cast<int64_t>(take), std::memory_order_release);
    if (read >= endAt_.load(std::memory_order_acquire)) reachedEnd_.store(true, std::memory_order_release);
    if (take > 0) wake_.notify_one();
}

void FilePreviewStream::feed() {
    auto reader = AudioFileReader::open(file_);
    if (!reader) {
        // Nothing will ever be read: a waiter for the read-ahead waits no longer.
        {
            std::lock_guard lock(mutex_);
            unreadable_ = true;
        }
        filled_.notify_all();
        return;
    }
    const int channels = reader->channelCount();
    std::vector<float> interleaved(static_cast<std::size_t>(kReadFrames * channels));
    std::vector<float> mono(kReadFrames);
    std::vector<float> converted;
    std::unique_ptr<MonoResampler> resampler;
    uint64_t generation = UINT64_MAX;
    bool atEnd = false;
    const uint64_t capacity = ring_.size();

    for (;;) {
        int64_t startFrame = 0;
        {
            std::unique_lock lock(mutex_);
            if (stopping_) return;
            if (seekGeneration_ != generation) {
                generation = seekGeneration_;
                startFrame = requestedFrame_;
                lock.unlock();
                // A new segment: the device skips whatever was read ahead before it.
                const uint64_t at = written_.load(std::memory_order_relaxed);
                reader->seek(static_cast<int64_t>(double(startFrame) * reader->sampleRate() / output_.sampleRate));
                resampler = std::make_unique<MonoResampler>(static_cast<int>(reader->sampleRate()), output_.sampleRate);
                converted.clear();
                atEnd = false;
                endAt_.store(UINT64_MAX, std::memory_order_release);
                segmentFrame_.store(startFrame, std::memory_order_relaxed);
                segmentStart_.store(at, std::memory_order_release);
                continue;
            }
            const uint64_t room = capacity - (written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire));
            if (atEnd || room < static_cast<uint64_t>(kReadFrames) * 2) {
                wake_.wait_for(lock, std::chrono::milliseconds(10));
                continue;
            }
        }
        if (converted.empty()) {
            const int64_t got = reader->read(interleaved.data(), kReadFrames);
            if (got <= 0) {
                resampler->flush(converted);
                atEnd = true;
            } else {
                for (int64_t f = 0; f < got; ++f) {
                    float sum = 0;
                    for (int c = 0; c < channels; ++c) sum += interleaved[static_cast<std::size_t>(f * channels + c)];
                    mono[static_cast<std::size_t>(f)] = sum / float(channels);
                }
                resampler->push({mono.data(), static_cast<std::size_t>(got)}, converted);
            }
        }
        uint64_t written = written_.load(std::memory_order_relaxed);
        const uint64_t room = capacity - (written - read_.load(std::memory_order_acquire));
        const std::size_t count = std::min<std::size_t>(converted.size(), room);
        for (std::size_t i = 0; i < count; ++i) ring_[(written + i) % capacity] = converted[i];
        converted.erase(converted.begin(), converted.begin() + static_cast<std::ptrdiff_t>(count));
        written += count;
        written_.store(written, std::memory_order_release);
        if (atEnd && converted.empty()) endAt_.store(written, std::memory_order_release);
        {
            std::lock_guard lock(mutex_);
            filledGeneration_ = generation;
        }
        filled_.notify_all();
    }
}

std::vector<float> previewPeaks(const std::filesystem::path& file, int bins) {
    auto reader = AudioFileReader::open(file);
    if (!reader || bins <= 0) return {};
    std::vector<float> peaks(static_cast<std::size_t>(bins), 0.0f);
    const int channels = reader->channelCount();
    const int64_t total = std::max<int64_t>(reader->frameCount(), 1);
    std::vector<float> block(static_cast<std::size_t>(kReadFrames * channels));
    int64_t frame = 0;
    for (int64_t got; (got = reader->read(block.data(), kReadFrames)) > 0;) {
        for (int64_t f = 0; f < got; ++f, ++frame) {
            float& peak = peaks[static_cast<std::size_t>(std::min<int64_t>(frame * bins / total, bins - 1))];
            for (int c = 0; c < channels; ++c)
                peak = std::max(peak, std::abs(block[static_cast<std::size_t>(f * channels + c)]));
        }
    }
    for (float& peak : peaks) peak = std::min(peak, 1.0f);
    return peaks;
}

}  // namespace korvel
