#include "core/services/room_tone/quiet_ambient_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/audio/audio_file.h"
#include "core/audio/resampler.h"
#include "core/platform/storage_paths.h"

namespace korvel {

namespace {

std::string describe(QuietAtmoError::Code code) {
    switch (code) {
        case QuietAtmoError::Code::noQuietSegmentsFound:
            return "No quiet stretch long enough for a room tone was found in the source audio.";
        case QuietAtmoError::Code::bufferAllocationFailed:
            return "Could not allocate audio buffer for atmo output.";
    }
    return {};
}

AudioFileReader openOrThrow(const std::filesystem::path& file) {
    auto reader = AudioFileReader::open(file);
    if (!reader) throw AtmoFileError(AtmoFileError::Action::read, file, "it cannot be opened as sound");
    return std::move(*reader);
}

std::string fileErrorText(AtmoFileError::Action action, const std::filesystem::path& file,
                          const std::string& reason) {
    return std::string(action == AtmoFileError::Action::read ? "Could not read" : "Could not write") +
           " audio file " + file.string() + ": " + reason;
}

// Per-channel window levels of a whole file: levels[c][w].
std::vector<std::vector<float>> windowLevels(AudioFileReader& reader, int64_t window,
                                             const std::filesystem::path& file) {
    const int channels = reader.channelCount();
    const auto chunk = static_cast<int64_t>(reader.sampleRate() * 5.0);
    std::vector<std::vector<float>> levels(static_cast<size_t>(channels));
    std::vector<float> buffer;
    int64_t position = 0;
    while (position < reader.frameCount()) {
        const int64_t n = std::min(reader.frameCount() - position, chunk);
        if (n <= 0) break;
        buffer.resize(static_cast<size_t>(n * channels));
        const int64_t got = reader.read(buffer.data(), n);
        if (got < 0) throw AtmoFileError(AtmoFileError::Action::read, file, "its sound cannot be read");
        if (got == 0) break;
        position += got;
        // Windows never span two chunks; a chunk's remainder is not analysed.
        for (int64_t o = 0; o + window <= got; o += window) {
            for (int c = 0; c < channels; ++c) {
                double sum = 0;
                for (int64_t k = o; k < o + window; ++k) {
                    const double v = buffer[static_cast<size_t>(k * channels + c)];
                    sum += v * v;
                }
                levels[static_cast<size_t>(c)].push_back(
                    static_cast<float>(std::sqrt(sum / static_cast<double>(window))));
            }
        }
    }
    return levels;
}

float quietThreshold(std::vector<float> column) {
    std::sort(column.begin(), column.end());
    const size_t index = std::max<size_t>(column.size() / 10, 1) - 1;
    const float ceiling = std::pow(10.0f, QuietAmbientGenerator::absoluteSilenceDB / 20.0f);
    return std::min(ceiling, 1.5f * column[index]);
}

struct WinPick {
    float rms = 0;
    int channel = -1;  // -1: no quiet channel in this window
};

std::vector<WinPick> pickWindows(const std::vector<std::vector<float>>& levels,
                                 const std::vector<float>& thresholds) {
    const size_t count = levels[0].size();
    std::vector<WinPick> picks(count);
    for (size_t w = 0; w < count; ++w) {
        if (levels[0][w] <= thresholds[0]) {
            picks[w] = {levels[0][w], 0};
            continue;
        }
        for (size_t c = 1; c < levels.size(); ++c) {
            const float level = levels[c][w];
            if (level <= thresholds[c] && (picks[w].channel < 0 || level < picks[w].rms)) {
                picks[w] = {level, static_cast<int>(c)};
            }
        }
    }
    return picks;
}

// Mean when the run of picked levels is steady enough, else none.
std::optional<float> stableMean(const std::vector<WinPick>& picks, size_t from, size_t to) {
    const auto n = static_cast<float>(to - from);
    float sum = 0;
    for (size_t k = from; k < to; ++k) sum += picks[k].rms;
    const float mean = sum / n;
    if (!(mean > 0)) return std::nullopt;
    float squares = 0;
    float largestStep = 0;
    for (size_t k = from; k < to; ++k) {
        squares += (picks[k].rms - mean) * (picks[k].rms - mean);
        if (k > from) largestStep = std::max(largestStep, std::fabs(picks[k].rms - picks[k - 1].rms));
    }
    const float variation = std::sqrt(squares / n) / mean;
    if (variation > QuietAmbientGenerator::maxRMSCoefficientOfVariation) return std::nullopt;
    if (largestStep / mean > QuietAmbientGenerator::maxAdjacentDeltaFraction) return std::nullopt;
    return mean;
}

}  // namespace

QuietAtmoError::QuietAtmoError(Code code) : std::runtime_error(describe(code)), code_(code) {}

AtmoFileError::AtmoFileError(Action action, std::filesystem::path file, std::string reason)
    : std::runtime_error(fileErrorText(action, file, reason)),
      action_(action),
      file_(std::move(file)),
      reason_(std::move(reason)) {}

void appendEqualPowerCrossfade(const float* tail, const float* head, size_t n,
                               std::vector<float>& out) {
    for (size_t k = 0; k < n; ++k) {
        const float t = (static_cast<float>(k) / static_cast<float>(n)) *
                        (std::numbers::pi_v<float> / 2.0f);
        out.push_back(tail[k] * std::cos(t) + head[k] * std::sin(t));
    }
}

std::vector<AtmoCandidate> QuietAmbientGenerator::scanQuietSegments(
    const std::filesystem::path& file) const {
    AudioFileReader reader = openOrThrow(file);
    const double rate = reader.sampleRate();
    if (!(rate > 0) || reader.frameCount() < 1 || reader.channelCount() == 0) return {};
    const auto window = static_cast<int64_t>(rate * windowSeconds);
    if (window < 1) return {};

    const auto levels = windowLevels(reader, window, file);
    if (levels[0].empty()) return {};
    std::vector<float> thresholds;
    for (const auto& column : levels) thresholds.push_back(quietThreshold(column));
    const auto picks = pickWindows(levels, thresholds);

    // 2.5 / 0.1 is 25 windows; the small margin keeps the division's rounding from losing one.
    const auto shortestRun =
        std::max<size_t>(static_cast<size_t>(minSegmentSeconds / windowSeconds + 1e-9), 1);
    std::vector<AtmoCandidate> found;
    size_t i = 0;
    while (i < picks.size()) {
        const int channel = picks[i].channel;
        if (channel < 0) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < picks.size() && picks[j].channel == channel) ++j;
        if (j - i >= shortestRun) {
            if (auto mean = stableMean(picks, i, j)) {
                found.push_back({Uuid::random(), file, channel, static_cast<int64_t>(i) * window,
                                 static_cast<int64_t>(j) * window, rate, *mean});
            }
        }
        i = j;
    }
    return found;
}

std::vector<AtmoCandidate> QuietAmbientGenerator::scanCandidates(
    const std::vector<std::filesystem::path>& audioURLs) const {
    std::vector<AtmoCandidate> all;
    for (const auto& url : audioURLs) {
        try {
            auto found = scanQuietSegments(url);
            all.insert(all.end(), found.begin(), found.end());
        } catch (const std::exception&) {
            // An unreadable file contributes nothing to the scene.
        }
    }
    return all;
}

std::vector<AtmoCandidate> QuietAmbientGenerator::pickBestSegments(
    const std::vector<AtmoCandidate>& candidates, double targetSeconds) const {
    std::vector<AtmoCandidate> sorted = candidates;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AtmoCandidate& a, const AtmoCandidate& b) {
                         if (a.durationSeconds() != b.durationSeconds()) {
                             return a.durationSeconds() > b.durationSeconds();
                         }
                         return a.avgRMS < b.avgRMS;
                     });
    std::vector<AtmoCandidate> taken;
    double total = 0;
    for (const auto& candidate : sorted) {
        if (total >= targetSeconds || static_cast<int>(taken.size()) >= maxSegments) break;
        taken.push_back(candidate);
        total += candidate.durationSeconds();
    }
    return taken;
}

std::vector<float> QuietAmbientGenerator::readSamples(const AtmoCandidate& candidate) const {
    AudioFileReader reader = openOrThrow(candidate.url);
    const int64_t count = candidate.endSample - candidate.startSample;
    if (count <= 0) return {};
    if (!reader.seek(candidate.startSample)) {
        throw AtmoFileError(AtmoFileError::Action::read, candidate.url, "its sound cannot be read");
    }
    const int channels = reader.channelCount();
    const int channel = std::clamp(candidate.channelIndex, 0, channels - 1);
    constexpr int64_t chunk = 65536;
    std::vector<float> buffer(static_cast<size_t>(chunk * channels));
    std::vector<float> samples;
    samples.reserve(static_cast<size_t>(count));
    int64_t left = count;
    while (left > 0) {
        const int64_t got = reader.read(buffer.data(), std::min(left, chunk));
        if (got < 0)
            throw AtmoFileError(AtmoFileError::Action::read, candidate.url, "its sound cannot be read");
        if (got == 0) break;
        for (int64_t k = 0; k < got; ++k) {
            samples.push_back(buffer[static_cast<size_t>(k * channels + channel)]);
        }
        left -= got;
    }
    return samples;
}

double QuietAmbientGenerator::stitch(const std::vector<AtmoCandidate>& segments,
                                     const std::filesystem::path& file) const {
    if (segments.empty()) throw QuietAtmoError(QuietAtmoError::Code::noQuietSegmentsFound);
    const int rate = static_cast<int>(std::lround(segments.front().sampleRate));
    if (rate <= 0) throw QuietAtmoError(QuietAtmoError::Code::noQuietSegmentsFound);
    const auto crossfade = static_cast<size_t>(rate * crossfadeSeconds);

    std::vector<float> output;
    std::vector<float> tail;
    for (const auto& segment : segments) {
        std::vector<float> s = readSamples(segment);
        const int segmentRate = static_cast<int>(std::lround(segment.sampleRate));
        if (segmentRate != rate && segmentRate > 0 && !s.empty()) {
            // Every segment plays at the output rate, whatever its recorder ran at.
            MonoResampler resampler(segmentRate, rate);
            std::vector<float> converted;
            resampler.push(s, converted);
            resampler.flush(converted);
            s = std::move(converted);
        }
        if (s.empty()) continue;
        // A short segment gives at most half of itself to each crossfade, so the fade in and
        // the fade out never overlap or reach past its ends.
        const size_t fadeIn = tail.empty() ? 0 : std::min({tail.size(), crossfade, s.size() / 2});
        // A fade shortened by a short segment takes the tail's last samples; the rest of the
        // tail plays before it, so no audio of the previous segment is dropped.
        const size_t tailLead = tail.size() - fadeIn;
        output.insert(output.end(), tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(tailLead));
        appendEqualPowerCrossfade(tail.data() + tailLead, s.data(), fadeIn, output);
        const size_t tailLength = std::min(crossfade, s.size() - fadeIn);
        const size_t bodyEnd = s.size() - tailLength;
        output.insert(output.end(), s.begin() + static_cast<std::ptrdiff_t>(fadeIn),
                      s.begin() + static_cast<std::ptrdiff_t>(bodyEnd));
        tail.assign(s.begin() + static_cast<std::ptrdiff_t>(bodyEnd), s.end());
    }
    output.insert(output.end(), tail.begin(), tail.end());
    if (output.empty()) throw QuietAtmoError(QuietAtmoError::Code::noQuietSegmentsFound);

    std::string problem;
    auto writer = AudioFileWriter::create(file, rate, 1, &problem);
    if (!writer) throw AtmoFileError(AtmoFileError::Action::write, file, problem);
    if (!writer->write(output) || !writer->commit())
        throw AtmoFileError(AtmoFileError::Action::write, file, writer->problem());
    return static_cast<double>(output.size()) / rate;
}

AtmoResult QuietAmbientGenerator::stitchCandidates(
    const std::vector<AtmoCandidate>& candidates, double targetDurationSeconds,
    const std::string& sceneName, const std::optional<std::filesystem::path>& outputDirectory,
    const std::string& audioRole) const {
    if (candidates.empty()) throw QuietAtmoError(QuietAtmoError::Code::noQuietSegmentsFound);
    const auto picked = pickBestSegments(candidates, targetDurationSeconds);
    const std::filesystem::path folder =
        outputDirectory.value_or(StoragePaths::temporaryDirectory());
    const auto file = folder / (sanitizeFilenameComponent(sceneName) + "=Atmo.wav");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw AtmoFileError(AtmoFileError::Action::write, file, error.message());
    const double duration = stitch(picked, file);
    return {file, sceneName, duration, audioRole};
}

AtmoResult QuietAmbientGenerator::generate(
    const std::vector<std::filesystem::path>& audioURLs, double targetDurationSeconds,
    const std::string& sceneName, const std::optional<std::filesystem::path>& outputDirectory,
    const std::string& audioRole) const {
    const auto candidates = scanCandidates(audioURLs);
    if (candidates.empty()) throw QuietAtmoError(QuietAtmoError::Code::noQuietSegmentsFound);
    return stitchCandidates(candidates, targetDurationSeconds, sceneName, outputDirectory,
                            audioRole);
}

std::string QuietAmbientGenerator::sanitizeFilenameComponent(std::string_view name) {
    std::string text(name);
    for (char bad : {'/', '\\', ':', '\0'}) std::replace(text.begin(), text.end(), bad, '-');
    std::string merged;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "..") == 0) {
            merged += '-';
            ++i;
        } else {
            merged += text[i];
        }
    }
    const size_t firstKept = merged.find_first_not_of('.');
    merged.erase(0, firstKept == std::string::npos ? merged.size() : firstKept);
    const size_t first = merged.find_first_not_of(" \t");
    const size_t last = merged.find_last_not_of(" \t");
    merged = first == std::string::npos ? std::string() : merged.substr(first, last - first + 1);
    return merged.empty() ? "Unscened" : merged;
}

}  // namespace korvel
