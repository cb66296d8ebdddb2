#include "core/services/calibration/smart_audio_calibration.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <random>
#include <set>

#include "core/audio/audio_file.h"
#include "core/audio/resampler.h"
#include "core/services/smart_audio/lufs_meter.h"
#include "core/utilities/app_storage_helper.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

// Peak and RMS over every sample fed, all channels together.
struct LevelAccumulator {
    float peak = 0;
    double sumOfSquares = 0;
    int64_t count = 0;

    void add(const float* samples, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            peak = std::max(peak, std::fabs(samples[i]));
            sumOfSquares += static_cast<double>(samples[i]) * samples[i];
        }
        count += static_cast<int64_t>(n);
    }
    SmartAudioCalibration::Levels levels() const {
        const float floor = 0.000001f;
        return {peak > floor ? 20.0 * std::log10(static_cast<double>(peak)) : levelDBFS(0),
                levelDBFS(std::sqrt(sumOfSquares / static_cast<double>(count)))};
    }
};

std::vector<CalibrationPerm> permutations(const std::vector<int64_t>& vi,
                                          const std::vector<int64_t>& loudness,
                                          const std::vector<int64_t>& uniformity) {
    std::vector<CalibrationPerm> list;
    for (auto v : vi) {
        for (auto l : loudness) {
            for (auto u : uniformity) list.push_back({v, l, u});
        }
    }
    return list;
}

// The synthetic source: pink noise (Voss–McCartney, 16 rows) in 0.6 s bursts with 50 ms
// linear fades, once a second.
void fillSyntheticSignal(std::vector<float>& samples, double rate) {
    std::random_device device;
    std::mt19937_64 random((static_cast<uint64_t>(device()) << 32) | device());
    std::uniform_real_distribution<double> uniform(-1.0, std::nextafter(1.0, 2.0));
    double rows[16] = {};
    double sum = 0;
    for (size_t n = 0; n < samples.size(); ++n) {
        const int k = n == 0 ? 15 : std::min(std::countr_zero(n), 15);
        const double r = uniform(random);
        sum = r + (sum - rows[k]);
        rows[k] = r;
        // The position within the current second, exact at whole samples.
        const auto perSecond = static_cast<size_t>(rate);
        const double f = static_cast<double>(n % perSecond) / rate;
        const double envelope = f < 0.05          ? f / 0.05
                                : f < 0.6 - 0.05 ? 1.0
                                : f < 0.6        ? (0.6 - f) / 0.05
                                                 : 0.0;
        samples[n] = static_cast<float>(std::clamp(sum / 16.0 * envelope * 0.7, -1.0, 1.0));
    }
}

void requireFinite(double value, const char* what) {
    if (!std::isfinite(value)) {
        throw std::runtime_error(std::string("calibration: ") + what + " is not a finite number");
    }
}

}  // namespace

const std::vector<CalibrationPerm>& SmartAudioCalibration::coarseMatrix() {
    static const auto matrix = permutations({0, 50, 100}, {0, 50, 100}, {0, 50, 100});
    return matrix;
}

const std::vector<CalibrationPerm>& SmartAudioCalibration::sweetSpotMatrix() {
    static const auto matrix =
        permutations({50}, {0, 15, 25, 35, 50, 75, 100}, {0, 5, 10, 15, 25, 50, 100});
    return matrix;
}

const std::vector<CalibrationPerm>& SmartAudioCalibration::defaultMatrix() {
    return sweetSpotMatrix();
}

fs::path SmartAudioCalibration::savedCalibrationURL() {
    return AppStorageHelper::calibrationDirectory() / "calibration.json";
}

void SmartAudioCalibration::save(const CalibrationResult& result) const {
    const fs::path file = savedCalibrationURL();
    fs::create_directories(file.parent_path());
    requireFinite(result.sourcePeakDBFS, "source peak");
    requireFinite(result.sourceRMSDBFS, "source RMS");
    requireFinite(result.sourceLUFS, "source loudness");
    for (const auto& m : result.measurements) {
        requireFinite(m.peakDeltaDB, "peak change");
        requireFinite(m.rmsDeltaDB, "RMS change");
        requireFinite(m.lufsDeltaDB, "loudness change");
    }
    writeFileAtomically(file, result.toJson().dump());
}

std::optional<CalibrationResult> SmartAudioCalibration::loadSaved() const {
    try {
        return CalibrationResult::fromJson(readJsonFile(savedCalibrationURL()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<float>> SmartAudioCalibration::extractWindow(const fs::path& file,
                                                                       int64_t targetFrames,
                                                                       double targetSampleRate) const {
    auto reader = AudioFileReader::open(file);
    if (!reader || reader->frameCount() <= 0 || reader->channelCount() < 1) return std::nullopt;
    const double rate = reader->sampleRate();
    const double seconds = static_cast<double>(targetFrames) / targetSampleRate;
    const auto window = static_cast<int64_t>(seconds * rate);
    const auto step = static_cast<int64_t>(std::max(0.1 * seconds, 0.5) * rate);
    const int64_t frames = reader->frameCount();
    if (window < 1 || step < 1 || frames < window) return std::nullopt;

    // Every window's start and end cut the file into segments; one streamed pass sums the
    // squares of each segment, and a window's energy is the sum of its segments.
    std::vector<int64_t> starts;
    for (int64_t start = 0; start + window <= frames; start += step) starts.push_back(start);
    std::set<int64_t> cuts;
    for (auto start : starts) {
        cuts.insert(start);
        cuts.insert(start + window);
    }
    const std::vector<int64_t> boundaries(cuts.begin(), cuts.end());
    std::vector<double> segmentEnergy(boundaries.size() - 1, 0.0);
    const int channels = reader->channelCount();
    constexpr int64_t chunk = 65536;
    std::vector<float> buffer(static_cast<size_t>(chunk * channels));
    int64_t position = 0;
    size_t segment = 0;
    while (position < boundaries.back()) {
        const int64_t got = reader->read(buffer.data(), std::min(chunk, boundaries.back() - position));
        if (got <= 0) return std::nullopt;
        for (int64_t k = 0; k < got; ++k, ++position) {
            while (position >= boundaries[segment + 1]) ++segment;
            const double v = buffer[static_cast<size_t>(k * channels)];
            segmentEnergy[segment] += v * v;
        }
    }
    int64_t best = 0;
    double bestRMS = -1;
    for (auto start : starts) {
        const auto first = std::lower_bound(boundaries.begin(), boundaries.end(), start) - boundaries.begin();
        const auto last = std::lower_bound(boundaries.begin(), boundaries.end(), start + window) - boundaries.begin();
        double energy = 0;
        for (auto s = first; s < last; ++s) energy += segmentEnergy[static_cast<size_t>(s)];
        const double rms = std::sqrt(energy / static_cast<double>(window));
        if (rms > bestRMS) {
            bestRMS = rms;
            best = start;
        }
    }

    std::vector<float> cut;
    cut.reserve(static_cast<size_t>(window));
    if (!reader->seek(best)) return std::nullopt;
    while (static_cast<int64_t>(cut.size()) < window) {
        const int64_t want = std::min(chunk, window - static_cast<int64_t>(cut.size()));
        const int64_t got = reader->read(buffer.data(), want);
        if (got <= 0) return std::nullopt;
        for (int64_t k = 0; k < got; ++k) cut.push_back(buffer[static_cast<size_t>(k * channels)]);
    }
    if (std::fabs(rate - targetSampleRate) > 0.5) {
        try {
            MonoResampler resampler(static_cast<int>(std::lround(rate)),
                                    static_cast<int>(std::lround(targetSampleRate)));
            std::vector<float> converted;
            resampler.push(cut, converted);
            resampler.flush(converted);
            cut = std::move(converted);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    cut.resize(static_cast<size_t>(targetFrames), 0.0f);
    return cut;
}

SmartAudioCalibration::SourceInfo SmartAudioCalibration::generateSource(
    const fs::path& destination, const std::optional<fs::path>& input) const {
    std::error_code ignored;
    fs::remove(destination, ignored);
    if (destination.has_parent_path()) fs::create_directories(destination.parent_path());

    std::vector<float> samples;
    if (input && fs::exists(*input)) {
        if (auto window = extractWindow(*input, sourceFrames, sourceSampleRate)) {
            samples = std::move(*window);
        }
    }
    if (samples.empty()) {
        samples.resize(static_cast<size_t>(sourceFrames));
        fillSyntheticSignal(samples, sourceSampleRate);
    }
    LevelAccumulator levels;
    levels.add(samples.data(), samples.size());

    auto writer = AudioFileWriter::create(destination, static_cast<int>(sourceSampleRate), 1);
    if (!writer) throw std::runtime_error("Could not create " + destination.string());
    if (!writer->write(samples) || !writer->commit()) {
        throw std::runtime_error("Could not write " + destination.string());
    }
    fs::path video = destination;
    video.replace_extension("mov");
    if (!fs::exists(video)) renderBlackVideo(video, 60, referenceVideoFPS);

    const double loudness = LUFSMeter().measureIntegratedLUFS(destination).value_or(-70.0);
    const auto figures = levels.levels();
    return {destination,       video,           static_cast<double>(sourceFrames) / sourceSampleRate,
            sourceSampleRate,  figures.peakDBFS, figures.rmsDBFS,
            loudness};
}

std::optional<SmartAudioCalibration::Levels> SmartAudioCalibration::measureLevels(
    const fs::path& file) const {
    auto reader = AudioFileReader::open(file);
    if (!reader || reader->channelCount() < 1) return std::nullopt;
    constexpr int64_t chunk = 48000;
    std::vector<float> buffer(static_cast<size_t>(chunk * reader->channelCount()));
    LevelAccumulator levels;
    for (;;) {
        const int64_t got = reader->read(buffer.data(), chunk);
        if (got <= 0) break;
        levels.add(buffer.data(), static_cast<size_t>(got * reader->channelCount()));
    }
    if (levels.count == 0) return std::nullopt;
    return levels.levels();
}

std::optional<std::vector<SmartAudioCalibration::Levels>> SmartAudioCalibration::measureWindowed(
    const fs::path& file, double windowDurationSeconds, int64_t windowCount) const {
    auto reader = AudioFileReader::open(file);
    if (!reader) return std::nullopt;
    const auto window = static_cast<int64_t>(reader->sampleRate() * windowDurationSeconds);
    if (window < 1 || reader->frameCount() < window) return std::nullopt;
    std::vector<Levels> out;
    const int channels = reader->channelCount();
    std::vector<float> buffer;
    for (int64_t i = 0; i < windowCount; ++i) {
        const int64_t start = i * window;
        if (start >= reader->frameCount()) break;
        const int64_t want = std::min(window, reader->frameCount() - start);
        buffer.resize(static_cast<size_t>(want * channels));
        if (!reader->seek(start)) break;
        int64_t filled = 0;
        while (filled < want) {
            const int64_t got = reader->read(buffer.data() + filled * channels, want - filled);
            if (got <= 0) break;
            filled += got;
        }
        if (filled == 0) break;
        LevelAccumulator levels;
        levels.add(buffer.data(), static_cast<size_t>(filled * channels));
        if (levels.count > 0) out.push_back(levels.levels());
    }
    return out;
}

CalibrationResult SmartAudioCalibration::measure(const fs::path& folder, double sourcePeakDBFS,
                                                 double sourceRMSDBFS, double sourceLUFS) const {
    static const std::set<std::string> extensions = {"wav", "aif", "aiff", "caf", "m4a"};
    CalibrationResult result;
    result.sourcePeakDBFS = sourcePeakDBFS;
    result.sourceRMSDBFS = sourceRMSDBFS;
    result.sourceLUFS = sourceLUFS;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string extension = entry.path().extension().string();
        if (!extension.empty()) extension.erase(0, 1);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!extensions.contains(extension)) continue;
        const auto perm = CalibrationPerm::parse(entry.path().stem().string());
        if (!perm) continue;
        const auto levels = measureLevels(entry.path());
        if (!levels) continue;
        const double loudness = LUFSMeter().measureIntegratedLUFS(entry.path()).value_or(-70.0);
        result.measurements.push_back({*perm, levels->peakDBFS - sourcePeakDBFS,
                                       levels->rmsDBFS - sourceRMSDBFS, loudness - sourceLUFS,
                                       entry.path().filename().string()});
    }
    result.measuredAt = std::chrono::system_clock::now();
    return result;
}

CalibrationResult SmartAudioCalibration::measureSingle(const fs::path& file,
                                                       double clipDurationSeconds,
                                                       const std::vector<CalibrationPerm>& perms,
                                                       double sourcePeakDBFS,
                                                       double sourceRMSDBFS) const {
    const auto windows =
        measureWindowed(file, clipDurationSeconds, static_cast<int64_t>(perms.size()))
            .value_or(std::vector<Levels>{});
    CalibrationResult result;
    result.sourcePeakDBFS = sourcePeakDBFS;
    result.sourceRMSDBFS = sourceRMSDBFS;
    for (size_t i = 0; i < windows.size() && i < perms.size(); ++i) {
        result.measurements.push_back(
            {perms[i], windows[i].peakDBFS - sourcePeakDBFS, windows[i].rmsDBFS - sourceRMSDBFS, 0,
             file.filename().string() + " [" + std::to_string(i + 1) + "/" +
                 std::to_string(perms.size()) + "]"});
    }
    result.measuredAt = std::chrono::system_clock::now();
    return result;
}

}  // namespace korvel
