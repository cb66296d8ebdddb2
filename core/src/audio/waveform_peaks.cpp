#include "core/audio/waveform_peaks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "core/audio/audio_file.h"
#include "core/controllers/executor.h"
#include "core/platform/file_writes.h"
#include "core/utilities/app_storage_helper.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

// ---- Reading the samples -----------------------------------------------------------------

// Where a plain wave file keeps its samples, so they can be read without conversion to float.
struct PcmLayout {
    uint64_t dataOffset = 0;
    uint64_t dataBytes = 0;
    int channels = 0;
    int bytesPerSample = 0;  // 2, 3 or 4
    bool isFloat = false;
    double sampleRate = 0;
};

uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t le64(const unsigned char* p) { return le32(p) | uint64_t(le32(p + 4)) << 32; }

std::optional<PcmLayout> pcmLayout(std::FILE* file, uint64_t fileSize) {
    unsigned char head[12];
    if (std::fread(head, 1, 12, file) != 12 || std::memcmp(head + 8, "WAVE", 4) != 0) return {};
    const bool large = std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
    if (!large && std::memcmp(head, "RIFF", 4) != 0) return {};
    PcmLayout layout;
    std::optional<uint64_t> largeDataBytes;
    bool haveFormat = false;
    uint64_t position = 12;
    while (position + 8 <= fileSize) {
        unsigned char chunk[8];
        if (std::fseek(file, static_cast<long>(position), SEEK_SET) != 0 ||
            std::fread(chunk, 1, 8, file) != 8) {
            return {};
        }
        const uint64_t size = le32(chunk + 4);
        const uint64_t body = position + 8;
        if (std::memcmp(chunk, "ds64", 4) == 0 && size >= 16) {
            unsigned char ds64[16];
            if (std::fread(ds64, 1, 16, file) != 16) return {};
            largeDataBytes = le64(ds64 + 8);
        } else if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[40] = {};
            if (std::fread(fmt, 1, std::min<uint64_t>(size, 40), file) == 0) return {};
            uint16_t tag = le16(fmt);
            if (tag == 0xFFFE && size >= 26) tag = le16(fmt + 24);  // the extensible subformat
            layout.channels = le16(fmt + 2);
            layout.sampleRate = le32(fmt + 4);
            const int bits = le16(fmt + 14);
            const int blockAlign = le16(fmt + 12);
            layout.bytesPerSample = bits / 8;
            layout.isFloat = tag == 3;
            const bool usable = (tag == 1 && (bits == 16 || bits == 24 || bits == 32)) ||
                                (tag == 3 && bits == 32);
            if (!usable || layout.channels < 1 || blockAlign != layout.channels * bits / 8) {
                return {};
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return {};
            layout.dataOffset = body;
            layout.dataBytes = large && size == 0xFFFFFFFF && largeDataBytes ? *largeDataBytes : size;
            layout.dataBytes = std::min(layout.dataBytes, fileSize - body);
            return layout;
        }
        position = body + size + (size & 1);
    }
    return {};
}

int16_t fromFloat(float value) {
    if (!(value == value)) return 0;
    return static_cast<int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

// The top two bytes of packed 24-bit samples. Eight samples (24 bytes) are read as three 64-bit
// words and written as two, a third of the work of a sample-by-sample copy; the rest one by
// one. Samples and host are little-endian, as everywhere in this file.
void decodeTopOfPacked24(const unsigned char* in, std::size_t samples, int16_t* out) {
    std::size_t i = 0;
    for (; i + 8 <= samples; i += 8, in += 24) {
        uint64_t a, b, c;
        std::memcpy(&a, in, 8);
        std::memcpy(&b, in + 8, 8);
        std::memcpy(&c, in + 16, 8);
        const uint64_t first = (a >> 8 & 0xffff) | (a >> 32 & 0xffff) << 16 |
                               ((a >> 56 | b << 8) & 0xffff) << 32 | (b >> 16 & 0xffff) << 48;
        const uint64_t second = (b >> 40 & 0xffff) | (c & 0xffff) << 16 |
                                (c >> 24 & 0xffff) << 32 | (c >> 48) << 48;
        std::memcpy(out + i, &first, 8);
        std::memcpy(out + i + 4, &second, 8);
    }
    for (; i < samples; ++i, in += 3) std::memcpy(&out[i], in + 1, 2);
}

// Decodes interleaved samples to 16-bit: the top two bytes of integer samples (the peaks need
// no finer steps), full scale of float ones.
void decode(const unsigned char* in, std::size_t samples, const PcmLayout& layout, int16_t* out) {
    switch (layout.isFloat ? 0 : layout.bytesPerSample) {
        case 2:
            std::memcpy(out, in, samples * 2);
            break;
        case 3:
            decodeTopOfPacked24(in, samples, out);
            break;
        case 4:
            for (std::size_t i = 0; i < samples; ++i) std::memcpy(&out[i], in + 4 * i + 2, 2);
            break;
        default:
            for (std::size_t i = 0; i < samples; ++i) {
                float value;
                std::memcpy(&value, in + 4 * i, 4);
                out[i] = fromFloat(value);
            }
    }
}

// ---- Folding samples into bins --------------------------------------------------------------

// Adds the finest bins of decoded interleaved frames. Whole bins fold row by row (16 frames to
// a row) element-wise, which vectorises for any channel count, then each channel's column.
class BinFolder {
  public:
    explicit BinFolder(int channels) : channels_(channels) {}

    void add(const int16_t* samples, int64_t frames, std::vector<int16_t>& out) {
        constexpr int64_t perBin = WaveformPeaks::baseFramesPerBin;
        constexpr int64_t rowFrames = 16;
        const std::size_t row = static_cast<std::size_t>(channels_ * rowFrames);
        rowMin_.resize(row);
        rowMax_.resize(row);
        for (int64_t start = 0; start < frames; start += perBin) {
            const int64_t count = std::min(perBin, frames - start);
            const int16_t* bin = samples + start * channels_;
            if (count < perBin) {
                foldPartial(bin, count, out);
                continue;
            }
            std::copy(bin, bin + row, rowMin_.begin());
            std::copy(bin, bin + row, rowMax_.begin());
            for (int64_t r = 1; r < perBin / rowFrames; ++r) {
                const int16_t* values = bin + r * static_cast<int64_t>(row);
                int16_t* lo = rowMin_.data();
                int16_t* hi = rowMax_.data();
                for (std::size_t i = 0; i < row; ++i) {
                    lo[i] = std::min(lo[i], values[i]);
                    hi[i] = std::max(hi[i], values[i]);
                }
            }
            for (int c = 0; c < channels_; ++c) {
                int16_t lo = rowMin_[static_cast<std::size_t>(c)];
                int16_t hi = rowMax_[static_cast<std::size_t>(c)];
                for (int64_t f = 1; f < rowFrames; ++f) {
                    const auto at = static_cast<std::size_t>(f * channels_ + c);
                    lo = std::min(lo, rowMin_[at]);
                    hi = std::max(hi, rowMax_[at]);
                }
                out.push_back(lo);
                out.push_back(hi);
            }
        }
    }

  private:
    void foldPartial(const int16_t* bin, int64_t frames, std::vector<int16_t>& out) const {
        for (int c = 0; c < channels_; ++c) {
            int16_t lo = std::numeric_limits<int16_t>::max();
            int16_t hi = std::numeric_limits<int16_t>::min();
            for (int64_t f = 0; f < frames; ++f) {
                lo = std::min(lo, bin[f * channels_ + c]);
                hi = std::max(hi, bin[f * channels_ + c]);
            }
            out.push_back(lo);
            out.push_back(hi);
        }
    }

    int channels_;
    std::vector<int16_t> rowMin_, rowMax_;
};

// Frames per read of decoded audio: whole finest bins.
constexpr int64_t framesPerRead = WaveformPeaks::baseFramesPerBin * 640;

// The samples of a plain wave file are read in blocks that fit the processor's cache and
// decoded a few bins at a time into a buffer that stays in its nearest level.
bool foldRawPcm(std::FILE* file, const PcmLayout& layout, WaveformPeaks& peaks) {
    const int64_t frameBytes = static_cast<int64_t>(layout.channels) * layout.bytesPerSample;
    peaks.channels = layout.channels;
    peaks.sampleRate = layout.sampleRate;
    peaks.frames = static_cast<int64_t>(layout.dataBytes) / frameBytes;
    if (std::fseek(file, static_cast<long>(layout.dataOffset), SEEK_SET) != 0) return false;
    const int descriptor = ::fileno(file);
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    constexpr int64_t framesPerStep = WaveformPeaks::baseFramesPerBin * 4;
    const int64_t stepsPerRead = std::max<int64_t>((512 * 1024) / (framesPerStep * frameBytes), 1);
    std::vector<unsigned char> raw(static_cast<std::size_t>(stepsPerRead * framesPerStep * frameBytes));
    std::vector<int16_t> decoded(static_cast<std::size_t>(framesPerStep * layout.channels));
    BinFolder folder(layout.channels);
    auto& base = peaks.levels.front().minMax;
    base.reserve(static_cast<std::size_t>(
        (peaks.frames / WaveformPeaks::baseFramesPerBin + 1) * layout.channels * 2));
    uint64_t position = layout.dataOffset;
    int64_t done = 0;
    while (done < peaks.frames) {
        const int64_t want = std::min(stepsPerRead * framesPerStep, peaks.frames - done);
        const ssize_t got = ::pread(descriptor, raw.data(), static_cast<std::size_t>(want * frameBytes),
                                    static_cast<off_t>(position));
        const int64_t frames = got > 0 ? got / frameBytes : 0;
        if (frames == 0) break;
        for (int64_t step = 0; step < frames; step += framesPerStep) {
            const int64_t count = std::min(framesPerStep, frames - step);
            decode(raw.data() + step * frameBytes, static_cast<std::size_t>(count * layout.channels),
                   layout, decoded.data());
            folder.add(decoded.data(), count, base);
        }
        done += frames;
        position += static_cast<uint64_t>(frames * frameBytes);
    }
    peaks.frames = done;  // a file cut short holds fewer frames than its header says
    return true;
}

bool foldDecoded(const fs::path& recording, WaveformPeaks& peaks) {
    auto reader = AudioFileReader::open(recording);
    if (!reader || reader->channelCount() < 1) return false;
    peaks.channels = reader->channelCount();
    peaks.sampleRate = reader->sampleRate();
    peaks.frames = 0;
    std::vector<float> samples(static_cast<std::size_t>(framesPerRead * peaks.channels));
    std::vector<int16_t> decoded(samples.size());
    BinFolder folder(peaks.channels);
    while (true) {
        const int64_t got = reader->read(samples.data(), framesPerRead);
        if (got <= 0) break;
        const auto count = static_cast<std::size_t>(got * peaks.channels);
        std::transform(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(count),
                       decoded.begin(), fromFloat);
        folder.add(decoded.data(), got, peaks.levels.front().minMax);
        peaks.frames += got;
    }
    return true;
}

void buildCoarserLevels(WaveformPeaks& peaks) {
    const auto width = static_cast<std::size_t>(peaks.channels) * 2;
    for (int index = 1; index < WaveformPeaks::levelCount; ++index) {
        const auto& finer = peaks.levels[static_cast<std::size_t>(index - 1)];
        WaveformPeaks::Level level;
        level.framesPerBin = finer.framesPerBin * WaveformPeaks::levelFactor;
        level.bins = (finer.bins + WaveformPeaks::levelFactor - 1) / WaveformPeaks::levelFactor;
        level.minMax.resize(static_cast<std::size_t>(level.bins) * width);
        for (int64_t bin = 0; bin < level.bins; ++bin) {
            const int64_t first = bin * WaveformPeaks::levelFactor;
            const int64_t last = std::min(first + WaveformPeaks::levelFactor, finer.bins);
            int16_t* out = &level.minMax[static_cast<std::size_t>(bin) * width];
            std::copy_n(&finer.minMax[static_cast<std::size_t>(first) * width], width, out);
            for (int64_t from = first + 1; from < last; ++from) {
                const int16_t* in = &finer.minMax[static_cast<std::size_t>(from) * width];
                for (std::size_t i = 0; i < width; i += 2) {
                    out[i] = std::min(out[i], in[i]);
                    out[i + 1] = std::max(out[i + 1], in[i + 1]);
                }
            }
        }
        peaks.levels.push_back(std::move(level));
    }
}

// ---- The stored form ----------------------------------------------------------------------

constexpr std::array<char, 8> magic{'K', 'S', 'P', 'E', 'A', 'K', 'S', '1'};

struct SourceStamp {
    uint64_t size = 0;
    int64_t modified = 0;
    friend bool operator==(const SourceStamp&, const SourceStamp&) = default;
};

std::optional<SourceStamp> stampOf(const fs::path& recording) {
    std::error_code error;
    const auto size = fs::file_size(recording, error);
    if (error) return {};
    const auto time = fs::last_write_time(recording, error);
    if (error) return {};
    return SourceStamp{size, static_cast<int64_t>(time.time_since_epoch().count())};
}

template <typename T>
bool get(std::istream& in, T& value) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&value), sizeof value));
}

std::optional<WaveformPeaks> readStored(const fs::path& file, const fs::path& recording,
                                        const SourceStamp& stamp) {
    std::ifstream in(file, std::ios::binary);
    std::array<char, 8> head{};
    if (!in.read(head.data(), head.size()) || head != magic) return {};
    uint64_t pathBytes = 0;
    if (!get(in, pathBytes) || pathBytes > 1 << 16) return {};
    std::string path(pathBytes, '\0');
    SourceStamp stored;
    WaveformPeaks peaks;
    int32_t levels = 0;
    if (!in.read(path.data(), static_cast<std::streamsize>(pathBytes)) || path != recording.native() ||
        !get(in, stored.size) || !get(in, stored.modified) || !(stored == stamp) ||
        !get(in, peaks.channels) || !get(in, peaks.sampleRate) || !get(in, peaks.frames) ||
        !get(in, levels) || levels != WaveformPeaks::levelCount || peaks.channels < 1 ||
        peaks.channels > 4096 || peaks.frames < 0 || !(peaks.sampleRate > 0)) {
        return {};
    }
    // Every figure is checked against what it must be, so a damaged file is recomputed rather
    // than trusted (a wrong bin width would divide by zero, a wrong count exhaust memory).
    std::error_code error;
    const auto fileBytes = static_cast<int64_t>(fs::file_size(file, error));
    if (error) return {};
    int64_t framesPerBin = WaveformPeaks::baseFramesPerBin;
    for (int i = 0; i < levels; ++i, framesPerBin *= WaveformPeaks::levelFactor) {
        WaveformPeaks::Level level;
        const int64_t expectedBins = (peaks.frames + framesPerBin - 1) / framesPerBin;
        if (!get(in, level.framesPerBin) || !get(in, level.bins) ||
            level.framesPerBin != framesPerBin || level.bins != expectedBins ||
            level.bins * peaks.channels * 4 > fileBytes) {
            return {};
        }
        level.minMax.resize(static_cast<std::size_t>(level.bins * peaks.channels * 2));
        if (!in.read(reinterpret_cast<char*>(level.minMax.data()),
                     static_cast<std::streamsize>(level.minMax.size() * sizeof(int16_t)))) {
            return {};
        }
        peaks.levels.push_back(std::move(level));
    }
    return peaks;
}

template <typename T>
void append(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Written through a temporary file renamed into place: a write the disk refuses (or a crash in
// it) leaves the earlier file or none, never a torn one, and no temporary file. A cache that
// cannot be written costs the computation again on the next run, nothing more.
void writeStored(const fs::path& file, const fs::path& recording, const SourceStamp& stamp,
                 const WaveformPeaks& peaks) {
    std::string head(magic.data(), magic.size());
    const std::string& path = recording.native();
    append(head, static_cast<uint64_t>(path.size()));
    head += path;
    append(head, stamp.size);
    append(head, stamp.modified);
    append(head, peaks.channels);
    append(head, peaks.sampleRate);
    append(head, peaks.frames);
    append(head, static_cast<int32_t>(peaks.levels.size()));
    std::vector<std::string> levelHeads(peaks.levels.size());
    for (size_t i = 0; i < peaks.levels.size(); ++i) {
        append(levelHeads[i], peaks.levels[i].framesPerBin);
        append(levelHeads[i], peaks.levels[i].bins);
    }
    std::vector<std::string_view> pieces{head};
    for (size_t i = 0; i < peaks.levels.size(); ++i) {
        const auto& minMax = peaks.levels[i].minMax;
        pieces.emplace_back(levelHeads[i]);
        pieces.emplace_back(reinterpret_cast<const char*>(minMax.data()), minMax.size() * sizeof(int16_t));
    }
    try {
        writeCacheFileAtomically(file, pieces);
    } catch (const std::exception&) {
        // the peaks are answered all the same
    }
}

// FNV-1a of the path's bytes: a stable file name per recording across runs.
std::string pathDigest(const fs::path& recording) {
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char byte : recording.native()) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

std::optional<WaveformPeaks> WaveformPeaks::compute(const fs::path& recording) {
    WaveformPeaks peaks;
    peaks.levels.push_back(Level{baseFramesPerBin, 0, {}});
    bool read = false;
    std::error_code error;
    const auto fileSize = fs::file_size(recording, error);
    if (!error) {
        if (std::FILE* file = std::fopen(recording.c_str(), "rb")) {
            if (const auto layout = pcmLayout(file, fileSize)) {
                read = foldRawPcm(file, *layout, peaks);
            }
            std::fclose(file);
        }
    }
    if (!read) {
        peaks.levels.front().minMax.clear();
        if (!foldDecoded(recording, peaks)) return std::nullopt;
    }
    auto& base = peaks.levels.front();
    base.bins = static_cast<int64_t>(base.minMax.size()) / (2 * peaks.channels);
    peaks.frames = std::min(peaks.frames, base.bins * baseFramesPerBin);
    buildCoarserLevels(peaks);
    return peaks;
}

const WaveformPeaks::Level& WaveformPeaks::levelFor(double framesPerPoint) const {
    const Level* best = &levels.front();
    for (const auto& level : levels) {
        if (static_cast<double>(level.framesPerBin) <= framesPerPoint) best = &level;
    }
    return *best;
}

std::pair<float, float> WaveformPeaks::range(int channel, int64_t from, int64_t to,
                                             double framesPerPoint) const {
    if (channel < 0 || channel >= channels || levels.empty()) return {0.f, 0.f};
    from = std::max<int64_t>(from, 0);
    to = std::min(to, frames);
    if (to <= from) return {0.f, 0.f};
    const Level& level = levelFor(framesPerPoint);
    const int64_t first = from / level.framesPerBin;
    const int64_t last = std::min((to - 1) / level.framesPerBin, level.bins - 1);
    int16_t lo = std::numeric_limits<int16_t>::max();
    int16_t hi = std::numeric_limits<int16_t>::min();
    for (int64_t bin = first; bin <= last; ++bin) {
        const auto at = static_cast<std::size_t>((bin * channels + channel) * 2);
        lo = std::min(lo, level.minMax[at]);
        hi = std::max(hi, level.minMax[at + 1]);
    }
    if (lo > hi) return {0.f, 0.f};
    return {lo / 32768.0f, hi / 32768.0f};
}

WaveformPeaksCache::WaveformPeaksCache(fs::path folder) : folder_(std::move(folder)) {
    // What writers that were killed left here, in this form and in the earlier ".partial-" one.
    removeAbandonedWrites(folder_);
}

fs::path WaveformPeaksCache::defaultFolder() {
    return AppStorageHelper::probeCacheDirectory() / "Waveforms";
}

fs::path WaveformPeaksCache::fileFor(const fs::path& recording) const {
    return folder_ / (pathDigest(recording) + ".peaks");
}

WaveformPeaksCache::Peaks WaveformPeaksCache::loadOrCompute(const fs::path& recording) const {
    const auto stamp = stampOf(recording);
    if (!stamp) return nullptr;
    const fs::path file = fileFor(recording);
    if (auto stored = readStored(file, recording, *stamp)) {
        return std::make_shared<const WaveformPeaks>(std::move(*stored));
    }
    auto computed = WaveformPeaks::compute(recording);
    if (!computed) return nullptr;
    writeStored(file, recording, *stamp, *computed);
    return std::make_shared<const WaveformPeaks>(std::move(*computed));
}

void WaveformPeaksCache::request(Executor& executor, const fs::path& recording,
                                 std::function<void(Peaks)> done) {
    if (const auto known = answered_.find(recording); known != answered_.end()) {
        executor.post([peaks = known->second, done = std::move(done)] { done(peaks); });
        return;
    }
    auto& waiting = pending_[recording];
    waiting.push_back(std::move(done));
    if (waiting.size() > 1) return;
    std::weak_ptr<int> alive = lifetime_;
    const fs::path folder = folder_;
    deliver(
        executor, [folder, recording] { return WaveformPeaksCache(folder).loadOrCompute(recording); },
        [this, alive, recording](Peaks peaks) {
            if (alive.expired()) return;
            if (peaks) answered_[recording] = peaks;
            auto callbacks = std::move(pending_[recording]);
            pending_.erase(recording);
            for (auto& callback : callbacks) callback(peaks);
        });
}

}  // namespace korvel
