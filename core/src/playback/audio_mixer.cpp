#include "core/playback/audio_mixer.h"

#include <SoundTouch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <type_traits>

#include "core/audio/audio_file.h"
#include "core/audio/resampler.h"

namespace korvel::playback {

// The state the owner's thread, the feeder and the real-time thread share. In a namespace of
// its own rather than an anonymous one: PlaybackMixer::Shared holds these types, and a member
// of internal linkage in a class of external linkage is an error waiting to happen.
namespace mixer_detail {

// A value one thread publishes and another reads without either of them waiting: the reader
// gets a consistent copy or, while a write is under way, nothing this time.
template <typename T> class SeqLockValue {
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr size_t words = (sizeof(T) + 7) / 8;

  public:
    void store(const T& value) noexcept {  // one writer only
        const uint64_t seq = seq_.load(std::memory_order_relaxed);
        seq_.store(seq + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        uint64_t buffer[words] = {};
        std::memcpy(buffer, &value, sizeof(T));
        for (size_t i = 0; i < words; ++i) data_[i].store(buffer[i], std::memory_order_relaxed);
        seq_.store(seq + 2, std::memory_order_release);
    }
    bool tryLoad(T& value) const noexcept {
        const uint64_t before = seq_.load(std::memory_order_acquire);
        if (before & 1) return false;
        uint64_t buffer[words];
        for (size_t i = 0; i < words; ++i) buffer[i] = data_[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (seq_.load(std::memory_order_relaxed) != before) return false;
        std::memcpy(&value, buffer, sizeof(T));
        return true;
    }
    T load() const {  // not for the real-time thread
        T value{};
        while (!tryLoad(value)) std::this_thread::yield();
        return value;
    }

  private:
    std::atomic<uint64_t> seq_{0};
    std::atomic<uint64_t> data_[words] = {};
};

// Blocks of output frames from the feeder (the one producer) to the real-time thread (the one
// consumer), each tagged with the transport generation it was made for.
class BlockRing {
  public:
    // The feeder keeps `readyBlocks` of one transport ready (the mixer's margin ahead of the
    // device) and never fills the rest, so a new transport always finds room while the blocks
    // of the old one wait to be thrown away.
    BlockRing(int channels, size_t readyBlocks)
        : readyBlocks_(std::max<size_t>(1, readyBlocks)), capacity_(2 * readyBlocks_),
          samplesPerBlock_(size_t(PlaybackMixer::blockFrames) * size_t(channels)),
          samples_(capacity_ * samplesPerBlock_), generations_(capacity_, 0) {}

    size_t readyBlocks() const { return readyBlocks_; }

    float* slotToWrite() {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) >= capacity_) return nullptr;
        return &samples_[(tail % capacity_) * samplesPerBlock_];
    }
    void commit(uint64_t generation) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        generations_[tail % capacity_] = generation;
        tail_.store(tail + 1, std::memory_order_release);
    }
    bool hasRoom() const {
        return tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire) <
               capacity_;
    }
    // The oldest block, if any.
    const float* front(uint64_t& generation) const noexcept {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return nullptr;
        generation = generations_[head % capacity_];
        return &samples_[(head % capacity_) * samplesPerBlock_];
    }
    // Blocks of `generation` waiting; not for the real-time thread.
    size_t count(uint64_t generation) const {
        const size_t tail = tail_.load(std::memory_order_acquire);
        size_t blocks = 0;
        for (size_t i = head_.load(std::memory_order_acquire); i < tail; ++i) {
            blocks += generations_[i % capacity_] == generation ? 1 : 0;
        }
        return blocks;
    }
    void pop() noexcept { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  private:
    size_t readyBlocks_;
    size_t capacity_;
    size_t samplesPerBlock_;
    std::vector<float> samples_;
    std::vector<uint64_t> generations_;
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
};

struct Command {
    uint64_t generation = 0;
    double mediaSeconds = 0;
    double rate = 0;
};

struct ClockReading {
    uint64_t generation = 0;
    double anchorSeconds = 0;
    double rate = 0;
    int64_t frames = 0;  // frames of this generation played so far
};

}  // namespace mixer_detail

namespace {

// Pitch-corrected stretching: speech-friendly quick settings for the time-domain plan, longer
// windows with a finer search for the spectral (quality) plan.
void configureStretcher(soundtouch::SoundTouch& stretcher, PitchAlgorithm algorithm, int rate,
                        int channels, double tempo) {
    stretcher.clear();
    stretcher.setSampleRate(uint(rate));
    stretcher.setChannels(uint(channels));
    stretcher.setTempo(tempo);
    stretcher.setPitch(1.0);
    const bool quality = algorithm == PitchAlgorithm::spectral;
    stretcher.setSetting(SETTING_USE_QUICKSEEK, quality ? 0 : 1);
    stretcher.setSetting(SETTING_SEQUENCE_MS, quality ? 82 : 40);
    stretcher.setSetting(SETTING_SEEKWINDOW_MS, quality ? 28 : 15);
    stretcher.setSetting(SETTING_OVERLAP_MS, quality ? 12 : 8);
}

}  // namespace

struct PlaybackMixer::Shared {
    Shared(int channels, int sampleRate)
        : ring(channels, size_t(std::ceil(PlaybackMixer::aheadSeconds * sampleRate /
                                          PlaybackMixer::blockFrames))) {}

    mixer_detail::SeqLockValue<mixer_detail::Command> command;
    mixer_detail::SeqLockValue<mixer_detail::ClockReading> clock;
    mixer_detail::BlockRing ring;
    std::atomic<float> volume{1.0f};
    std::atomic<bool> muted{true};
    std::atomic<uint64_t> latestGeneration{0};
    std::atomic<RecordingTap*> tap{nullptr};
    std::atomic<int> tapping{0};

    // Owned by the real-time thread.
    mixer_detail::Command current;
    int64_t played = 0;
    bool started = false;
    size_t blockOffset = 0;  // frames of the front block already played
    float gain = 0;
};

// What the feeder plays: set by the owner's thread under the feeder's mutex.
struct FeedParameters {
    uint64_t generation = 0;
    double mediaSeconds = 0;
    double rate = 0;
    AudioRenderPlan plan;
    std::shared_ptr<AudioFileReader> reader;
    std::optional<AudioPlacement> placement;
};

class PlaybackMixer::Feeder {
  public:
    Feeder(AudioFormat output, Shared& shared) : output_(output), shared_(shared) {
        thread_ = std::thread([this] { run(); });
    }
    ~Feeder() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void update(const FeedParameters& parameters) {
        {
            std::lock_guard lock(mutex_);
            wanted_ = parameters;
        }
        wake_.notify_all();
    }
    FeedParameters wanted() {
        std::lock_guard lock(mutex_);
        return wanted_;
    }
    void setGains(std::vector<float> gains) {
        std::lock_guard lock(mutex_);
        gains_ = std::move(gains);
        ++gainsVersion_;
    }
    std::vector<float> gains() {
        std::lock_guard lock(mutex_);
        return gains_;
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            // Short naps: the real-time thread does not signal (it may not), the ring is polled.
            wake_.wait_for(lock, std::chrono::milliseconds(2), [&] {
                return stopping_ || wanted_.generation != active_.generation;
            });
            if (stopping_) break;
            if (wanted_.generation != active_.generation) {
                active_ = wanted_;
                restart();
            }
            if (gainsVersion_ != activeGainsVersion_) {
                activeGains_ = gains_;
                activeGainsVersion_ = gainsVersion_;
            }
            if (active_.rate == 0 || !std::isfinite(active_.rate)) {
                // Paused: nothing to produce until the next update or the end, which notify.
                wake_.wait(lock, [&] { return stopping_ || wanted_.generation != active_.generation; });
                continue;
            }
            lock.unlock();
            while (shared_.ring.hasRoom() &&
                   shared_.ring.count(active_.generation) < shared_.ring.readyBlocks() &&
                   shared_.latestGeneration.load(std::memory_order_acquire) ==
                       active_.generation) {
                produceBlock();
            }
            lock.lock();
        }
    }

    bool audible() const {
        return active_.plan.isAudible && active_.reader && active_.placement.has_value();
    }

    void restart() {
        fifo_.clear();
        inputDebt_ = 0;
        if (!audible()) return;
        const double fileRate = active_.reader->sampleRate();
        const AudioPlacement& placement = *active_.placement;
        position_ = int64_t(std::llround(placement.sourceSeconds(active_.mediaSeconds) * fileRate));
        windowStart_ = int64_t(std::llround(placement.sourceStartSeconds * fileRate));
        windowEnd_ = std::min<int64_t>(
            active_.reader->frameCount(),
            int64_t(std::llround((placement.sourceStartSeconds + placement.lengthSeconds) *
                                 fileRate)));
        readerPosition_ = -1;
        const double speed = std::fabs(active_.rate);
        const int outRate = output_.sampleRate;
        stretching_ = active_.plan.algorithm != PitchAlgorithm::varispeed &&
                      std::fabs(speed - 1.0) > 0.001;
        // Varispeed plays the file as if recorded at rate × speed; stretching converts the
        // sample rate first and then changes the tempo.
        const int resampleFrom = int(std::lround(stretching_ ? fileRate : fileRate * speed));
        resamplers_.clear();
        if (resampleFrom != outRate && resampleFrom > 0) {
            for (int c = 0; c < output_.channels; ++c) {
                resamplers_.push_back(std::make_unique<MonoResampler>(resampleFrom, outRate));
            }
        }
        if (stretching_) {
            configureStretcher(stretcher_, active_.plan.algorithm, outRate, output_.channels,
                               speed);
        }
    }

    void produceBlock() {
        const int channels = output_.channels;
        const size_t blockSamples = size_t(PlaybackMixer::blockFrames) * size_t(channels);
        while (fifo_.size() < blockSamples) {
            if (!audible()) {
                fifo_.resize(blockSamples, 0.0f);
                break;
            }
            const double speed = std::fabs(active_.rate);
            inputDebt_ += PlaybackMixer::blockFrames * speed * active_.reader->sampleRate() /
                          output_.sampleRate;
            const int frames = int(std::floor(inputDebt_));
            if (frames < 1) continue;
            inputDebt_ -= frames;
            readMixed(frames, active_.rate < 0);
            appendProcessed(frames);
        }
        float* slot = shared_.ring.slotToWrite();
        if (slot == nullptr) return;
        std::copy_n(fifo_.begin(), blockSamples, slot);
        fifo_.erase(fifo_.begin(), fifo_.begin() + std::ptrdiff_t(blockSamples));
        shared_.ring.commit(active_.generation);
    }

    // `frames` frames of the recording from the play position in the play direction (reversed
    // when playing backwards), silent outside the file and the placement, mixed to the output's
    // channels into mixed_.
    void readMixed(int frames, bool reverse) {
        AudioFileReader& reader = *active_.reader;
        const int fileChannels = reader.channelCount();
        const int64_t first = reverse ? position_ - frames : position_;
        position_ = reverse ? first : first + frames;
        raw_.assign(size_t(frames) * size_t(fileChannels), 0.0f);
        const int64_t from = std::max(first, std::max<int64_t>(windowStart_, 0));
        const int64_t to = std::min(first + frames, windowEnd_);
        if (to > from) {
            if (readerPosition_ != from && reader.seek(from)) readerPosition_ = from;
            if (readerPosition_ == from) {
                const int64_t got =
                    reader.read(&raw_[size_t(from - first) * size_t(fileChannels)], to - from);
                readerPosition_ = got > 0 ? from + got : -1;
            }
        }
        shared_.tapping.store(1);
        if (RecordingTap* tap = shared_.tap.load()) tap->read(raw_.data(), frames, fileChannels);
        shared_.tapping.store(0);
        if (reverse) {
            for (int i = 0, j = frames - 1; i < j; ++i, --j) {
                std::swap_ranges(&raw_[size_t(i) * fileChannels],
                                 &raw_[size_t(i) * fileChannels] + fileChannels,
                                 &raw_[size_t(j) * fileChannels]);
            }
        }
        mix(frames, fileChannels);
    }

    float gainOf(int channel, int fileChannels, bool summed) const {
        if (size_t(channel) < activeGains_.size() && std::isfinite(activeGains_[size_t(channel)])) {
            return activeGains_[size_t(channel)];
        }
        return summed ? 1.0f / float(fileChannels) : 1.0f;
    }

    void mix(int frames, int fileChannels) {
        const int channels = output_.channels;
        mixed_.assign(size_t(frames) * size_t(channels), 0.0f);
        const bool direct = fileChannels == channels;
        const bool summed = !direct && fileChannels > 1;
        gainScratch_.resize(size_t(fileChannels));
        for (int c = 0; c < fileChannels; ++c) gainScratch_[size_t(c)] = gainOf(c, fileChannels, summed);
        for (int i = 0; i < frames; ++i) {
            const float* in = &raw_[size_t(i) * size_t(fileChannels)];
            float* out = &mixed_[size_t(i) * size_t(channels)];
            if (direct) {
                for (int c = 0; c < channels; ++c) out[c] = in[c] * gainScratch_[size_t(c)];
                continue;
            }
            float sum = 0;
            for (int c = 0; c < fileChannels; ++c) sum += in[c] * gainScratch_[size_t(c)];
            for (int c = 0; c < channels; ++c) out[c] = sum;
        }
    }

    void appendProcessed(int frames) {
        const int channels = output_.channels;
        const float* data = mixed_.data();
        size_t count = size_t(frames);
        if (!resamplers_.empty()) {
            converted_.clear();
            size_t shortest = SIZE_MAX;
            channelOut_.resize(size_t(channels));
            for (int c = 0; c < channels; ++c) {
                channelIn_.resize(size_t(frames));
                for (int i = 0; i < frames; ++i) channelIn_[size_t(i)] = data[size_t(i) * channels + c];
                channelOut_[size_t(c)].clear();
                resamplers_[size_t(c)]->push(channelIn_, channelOut_[size_t(c)]);
                shortest = std::min(shortest, channelOut_[size_t(c)].size());
            }
            converted_.resize(shortest * size_t(channels));
            for (size_t i = 0; i < shortest; ++i) {
                for (int c = 0; c < channels; ++c) converted_[i * channels + c] = channelOut_[size_t(c)][i];
            }
            data = converted_.data();
            count = shortest;
        }
        if (!stretching_) {
            fifo_.insert(fifo_.end(), data, data + count * size_t(channels));
            return;
        }
        stretcher_.putSamples(data, uint(count));
        stretched_.resize(size_t(PlaybackMixer::blockFrames) * 4 * size_t(channels));
        while (const uint got = stretcher_.receiveSamples(
                   stretched_.data(), uint(stretched_.size() / size_t(channels)))) {
            fifo_.insert(fifo_.end(), stretched_.data(), stretched_.data() + size_t(got) * channels);
        }
    }

    const AudioFormat output_;
    Shared& shared_;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    FeedParameters wanted_;
    std::vector<float> gains_;
    uint64_t gainsVersion_ = 0;

    // The feeder thread's own state.
    FeedParameters active_;
    std::vector<float> activeGains_;
    uint64_t activeGainsVersion_ = 0;
    int64_t position_ = 0;  // next recording frame in the play direction
    int64_t readerPosition_ = -1;
    int64_t windowStart_ = 0;
    int64_t windowEnd_ = 0;
    double inputDebt_ = 0;
    bool stretching_ = false;
    std::vector<std::unique_ptr<MonoResampler>> resamplers_;
    soundtouch::SoundTouch stretcher_;
    std::vector<float> raw_, mixed_, gainScratch_, converted_, channelIn_, stretched_, fifo_;
    std::vector<std::vector<float>> channelOut_;
};

PlaybackMixer::PlaybackMixer(AudioFormat output)
    : output_(output), shared_(std::make_unique<Shared>(std::max(1, output.channels),
                                                        std::max(1, output.sampleRate))) {
    output_.channels = std::max(1, output_.channels);
    output_.sampleRate = std::max(1, output_.sampleRate);
    feeder_ = std::make_unique<Feeder>(output_, *shared_);
    transport(0, 0);
}

PlaybackMixer::~PlaybackMixer() = default;

bool PlaybackMixer::setRecording(const std::filesystem::path& file,
                                 std::optional<AudioPlacement> placement) {
    auto reader = AudioFileReader::open(file);
    FeedParameters parameters = feeder_->wanted();
    if (!reader || reader->channelCount() < 1 || reader->sampleRate() <= 0) {
        clearRecording();
        return false;
    }
    recordingChannels_ = reader->channelCount();
    recordingSeconds_ = double(reader->frameCount()) / reader->sampleRate();
    parameters.reader = std::make_shared<AudioFileReader>(std::move(*reader));
    parameters.placement = placement;
    feeder_->update(parameters);
    restartAtClock();
    return true;
}

void PlaybackMixer::clearRecording() {
    FeedParameters parameters = feeder_->wanted();
    parameters.reader.reset();
    parameters.placement.reset();
    recordingChannels_ = 0;
    recordingSeconds_ = 0;
    feeder_->update(parameters);
    restartAtClock();
}

void PlaybackMixer::setTap(RecordingTap* tap) {
    shared_->tap.store(tap);
    // The feeder may be inside the old tap: wait for it to leave.
    while (shared_->tapping.load() != 0) std::this_thread::yield();
}

void PlaybackMixer::setChannelGains(std::vector<float> gains) { feeder_->setGains(std::move(gains)); }

std::vector<float> PlaybackMixer::channelGains() const { return feeder_->gains(); }

void PlaybackMixer::setVolume(float volume) {
    shared_->volume.store(std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f);
}

void PlaybackMixer::setPlan(const AudioRenderPlan& plan) {
    const bool treatmentChanged = plan.algorithm != plan_.algorithm ||
                                  plan.isAudible != plan_.isAudible;
    plan_ = plan;
    // Mute and unmute at once; a new treatment needs the feeder to start over.
    shared_->muted.store(!plan.isAudible);
    if (treatmentChanged) restartAtClock();
}

void PlaybackMixer::restartAtClock() { transport(mediaSeconds(), commandedRate_); }

void PlaybackMixer::transport(double mediaSeconds, double rate) {
    if (!std::isfinite(mediaSeconds)) mediaSeconds = 0;
    if (!std::isfinite(rate)) rate = 0;
    commandedRate_ = rate;
    FeedParameters parameters = feeder_->wanted();
    parameters.generation = shared_->latestGeneration.load() + 1;
    parameters.mediaSeconds = mediaSeconds;
    parameters.rate = rate;
    parameters.plan = plan_;
    shared_->latestGeneration.store(parameters.generation, std::memory_order_release);
    shared_->command.store({parameters.generation, mediaSeconds, rate});
    feeder_->update(parameters);
}

double PlaybackMixer::mediaSeconds() const {
    const mixer_detail::Command command = shared_->command.load();
    const mixer_detail::ClockReading clock = shared_->clock.load();
    if (clock.generation != command.generation) {
        return command.mediaSeconds;
    }
    return clock.anchorSeconds + clock.rate * double(clock.frames) / output_.sampleRate;
}

int PlaybackMixer::framesReady() const {
    return int(shared_->ring.count(shared_->latestGeneration.load())) * blockFrames;
}

void PlaybackMixer::render(float* out, int frames, const AudioFormat& format) noexcept {
    Shared& s = *shared_;
    const int channels = format.channels;
    mixer_detail::Command command;
    if (s.command.tryLoad(command) && command.generation != s.current.generation) {
        s.current = command;
        s.played = 0;
        s.started = false;
    }
    // Copy out blocks of the current generation; older ones belong to a finished transport.
    int written = 0;
    const bool sameLayout = channels == output_.channels;
    while (written < frames && s.current.rate != 0 && sameLayout) {
        uint64_t generation = 0;
        const float* block = s.ring.front(generation);
        if (block != nullptr && generation < s.current.generation) {
            s.ring.pop();
            s.blockOffset = 0;
            continue;
        }
        if (block == nullptr || generation > s.current.generation) {
            if (block == nullptr && s.started) underruns_.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        s.started = true;
        const size_t left = size_t(blockFrames) - s.blockOffset;
        const size_t take = std::min(left, size_t(frames - written));
        std::copy_n(block + s.blockOffset * size_t(channels), take * size_t(channels),
                    out + size_t(written) * size_t(channels));
        written += int(take);
        s.played += int64_t(take);
        s.blockOffset += take;
        if (s.blockOffset == size_t(blockFrames)) {
            s.ring.pop();
            s.blockOffset = 0;
        }
    }
    std::fill(out + size_t(written) * size_t(channels), out + size_t(frames) * size_t(channels),
              0.0f);
    playedFrames_ = written;
    // Volume and mute glide over the call, so a change never clicks.
    const float target = s.muted.load(std::memory_order_relaxed)
                             ? 0.0f
                             : s.volume.load(std::memory_order_relaxed);
    const float step = frames > 0 ? (target - s.gain) / float(frames) : 0.0f;
    for (int i = 0; i < frames; ++i) {
        const float gain = s.gain + step * float(i + 1);
        for (int c = 0; c < channels; ++c) out[size_t(i) * size_t(channels) + size_t(c)] *= gain;
    }
    s.gain = target;
    s.clock.store({s.current.generation, s.current.mediaSeconds, s.current.rate, s.played});
}

}  // namespace korvel::playback
