// The take's measures table: blocks of windows, held in memory or, for a long take, in a file
// that the routing's passes read back a few blocks at a time.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <set>

#include "core/services/smart_audio/smart_audio_block_router.h"

namespace korvel::SmartAudioBlockRouter {

// The blocks of one take. A block is in memory, in the file, or neither (nothing set in it yet:
// it reads as absent entries). Without a file every block stays in memory once it is used.
class TakeMeasures::Store {
  public:
    Store(size_t blockFloats, size_t blocks, std::optional<MeasuresSpill> spill)
        : blockFloats_(blockFloats),
          memory_(blocks),
          onFile_(blocks, false),
          dirty_(blocks, false),
          spill_(std::move(spill)) {}
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store() {
        if (file_ >= 0) ::close(file_);
    }

    float* get(size_t b, bool writing) {
        if (!memory_[b]) {
            if (spill_ && order_.size() >= std::max<size_t>(spill_->residentBlocks, 1)) evict();
            memory_[b] = std::make_unique<float[]>(blockFloats_);
            if (onFile_[b]) readBack(b);
            if (spill_) order_.push_back(b);
        }
        if (writing) dirty_[b] = true;
        return memory_[b].get();
    }

    bool spilled() const {
        return std::find(onFile_.begin(), onFile_.end(), true) != onFile_.end();
    }
    bool lost() const { return lost_; }

  private:
    size_t blockBytes() const { return blockFloats_ * sizeof(float); }
    off_t offset(size_t b) const { return static_cast<off_t>(b * blockBytes()); }

    // Sends the block that came in first to the file. When the file cannot be made or written,
    // the take stops spilling and keeps every block it holds from then on.
    void evict() {
        const size_t b = order_.front();
        if (dirty_[b] && !write(b)) {
            spill_.reset();
            order_.clear();
            return;
        }
        order_.pop_front();
        if (dirty_[b]) onFile_[b] = true;
        dirty_[b] = false;
        memory_[b].reset();
    }

    bool write(size_t b) {
        if (file_ < 0 && !open()) return false;
        const auto* bytes = reinterpret_cast<const char*>(memory_[b].get());
        size_t done = 0;
        while (done < blockBytes()) {
            const ssize_t n = ::pwrite(file_, bytes + done, blockBytes() - done,
                                       offset(b) + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // A block read back as it was written; the file is the process's own and lives as long as
    // the take, so only a failing device fails here: the block then reads as absent and the
    // take is marked lost, so that its owner does not route from it.
    void readBack(size_t b) {
        auto* bytes = reinterpret_cast<char*>(memory_[b].get());
        size_t done = 0;
        while (done < blockBytes()) {
            const ssize_t n = ::pread(file_, bytes + done, blockBytes() - done,
                                      offset(b) + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                std::fill(memory_[b].get(), memory_[b].get() + blockFloats_, 0.0f);
                lost_ = true;
                return;
            }
            done += static_cast<size_t>(n);
        }
    }

    // A file without a name, gone when the take is: an unnamed one where the file system makes
    // them, else a named one removed at once.
    bool open() {
        const std::string folder = spill_->folder.string();
        if (folder.empty()) return false;
#ifdef O_TMPFILE
        file_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (file_ >= 0) return true;
#endif
        std::string name = (spill_->folder / "take-measures-XXXXXX").string();
        file_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (file_ < 0) return false;
        ::unlink(name.c_str());
        return true;
    }

    size_t blockFloats_;
    std::vector<std::unique_ptr<float[]>> memory_;
    std::vector<bool> onFile_, dirty_;
    std::optional<MeasuresSpill> spill_;  // none: every block stays in memory
    std::deque<size_t> order_;            // the blocks in memory, in the order they came in
    int file_ = -1;
    bool lost_ = false;
};

TakeMeasures::TakeMeasures(std::vector<int64_t> tracks, size_t windows, int64_t firstIndex,
                           std::optional<MeasuresSpill> spill)
    : tracks_(std::move(tracks)), windows_(windows), first_(firstIndex) {
    const size_t wanted = spill ? spill->blockWindows : MeasuresSpill{}.blockWindows;
    while ((size_t{1} << shift_) < wanted) ++shift_;
    mask_ = (size_t{1} << shift_) - 1;
    const size_t entries = tracks_.size() << shift_;
    peakAt_ = entries;
    flagsAt_ = 2 * entries;
    const size_t blockFloats = 2 * entries + (entries + sizeof(float) - 1) / sizeof(float);
    const size_t blocks = (windows + mask_) >> shift_;
    store_ = std::make_unique<Store>(blockFloats, blocks, std::move(spill));
}

TakeMeasures::TakeMeasures(const std::vector<PerWindowFrame>& frames) {
    std::set<int64_t> tracks;
    for (const auto& frame : frames) {
        for (const auto& m : frame.perChannel) tracks.insert(m.trackIndex);
    }
    *this = TakeMeasures(std::vector<int64_t>(tracks.begin(), tracks.end()), frames.size(),
                         frames.empty() ? 0 : frames.front().index);
    for (size_t w = 0; w < frames.size(); ++w) {
        if (frames[w].index != index(w)) {
            indices_.resize(frames.size());
            for (size_t i = 0; i < frames.size(); ++i) indices_[i] = frames[i].index;
            break;
        }
    }
    for (size_t w = 0; w < frames.size(); ++w) {
        for (size_t r = 0; r < tracks_.size(); ++r) {
            if (const WindowMetrics* m = frames[w].entry(tracks_[r])) {
                set(r, w, m->rms, m->peakAbs, m->hasSpeech, m->clipped);
            }
        }
    }
}

TakeMeasures::TakeMeasures(TakeMeasures&& other) noexcept { *this = std::move(other); }

TakeMeasures& TakeMeasures::operator=(TakeMeasures&& other) noexcept {
    if (this == &other) return *this;
    tracks_ = std::move(other.tracks_);
    windows_ = std::exchange(other.windows_, 0);
    first_ = other.first_;
    indices_ = std::move(other.indices_);
    shift_ = other.shift_;
    mask_ = other.mask_;
    peakAt_ = other.peakAt_;
    flagsAt_ = other.flagsAt_;
    lastBlock_ = std::exchange(other.lastBlock_, static_cast<size_t>(-1));
    last_ = std::exchange(other.last_, nullptr);
    store_ = std::move(other.store_);
    return *this;
}

TakeMeasures::TakeMeasures() = default;
TakeMeasures::~TakeMeasures() = default;

float* TakeMeasures::load(size_t b, bool writing) const {
    last_ = store_->get(b, writing);
    lastBlock_ = b;
    return last_;
}

bool TakeMeasures::spilled() const { return store_ && store_->spilled(); }

bool TakeMeasures::lost() const { return store_ && store_->lost(); }

std::optional<size_t> TakeMeasures::row(int64_t track) const {
    const auto found = std::lower_bound(tracks_.begin(), tracks_.end(), track);
    if (found == tracks_.end() || *found != track) return std::nullopt;
    return static_cast<size_t>(found - tracks_.begin());
}

void TakeMeasures::frameAt(size_t w, PerWindowFrame& frame) const {
    frame.index = index(w);
    frame.perChannel.clear();
    for (size_t r = 0; r < tracks_.size(); ++r) {
        if (!has(r, w)) continue;
        frame.perChannel.push_back({static_cast<int32_t>(tracks_[r]), rms(r, w), peak(r, w),
                                    hasSpeech(r, w), clipped(r, w)});
    }
}

void TakeMeasures::set(size_t row, size_t w, float rms, float peak, bool hasSpeech, bool clipped) {
    float* block = load(w >> shift_, true);
    const size_t i = slot(row, w);
    block[i] = rms;
    block[peakAt_ + i] = peak;
    reinterpret_cast<uint8_t*>(block + flagsAt_)[i] =
        static_cast<uint8_t>(kPresent | (hasSpeech ? kSpeech : 0) | (clipped ? kClipped : 0));
}

void TakeMeasures::setSpeech(size_t row, size_t w, bool hasSpeech) {
    float* block = load(w >> shift_, true);
    uint8_t& flags = reinterpret_cast<uint8_t*>(block + flagsAt_)[slot(row, w)];
    flags = static_cast<uint8_t>(hasSpeech ? flags | kSpeech : flags & ~kSpeech);
}

void TakeMeasures::setClipped(size_t row, size_t w, bool clipped) {
    float* block = load(w >> shift_, true);
    uint8_t& flags = reinterpret_cast<uint8_t*>(block + flagsAt_)[slot(row, w)];
    flags = static_cast<uint8_t>(clipped ? flags | kClipped : flags & ~kClipped);
}

}  // namespace korvel::SmartAudioBlockRouter
