#include "core/services/smart_audio/smart_audio_router.h"

#include <algorithm>
#include <array>
#include <limits>
#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>

#include "core/audio/audio_file.h"
#include "core/audio/dsp.h"
#include "core/services/smart_audio/channel_classifier.h"
#include "core/services/smart_audio/smart_audio_block_router.h"
#include "core/services/smart_audio/smart_audio_diagnostics.h"

namespace korvel {
namespace {

namespace Router = SmartAudioBlockRouter;

constexpr float kSpeechLevelDB = -50.0f;

// Speech is told from steady and tonal sound by its level moving at syllable rate and by where
// its energy lies. Each window is cut into steps of about 21 ms, whose levels are taken in the
// speech band (so rumble, hum or an offset under the voice do not fill its dips); a window
// holds speech when it is loud enough, rises well above the quietest step around it, the level
// around it swings up and down at least twice within 1.25 s, and enough of the energy around
// it lies in the speech band. Hum, hiss and a timecode signal hold their level and fail the
// swings; hum also fails the band.
constexpr int kLevelSteps = 12;
constexpr int kContextWindows = 2;     // on each side: 1.25 s around a 0.25 s window
constexpr double kSwingDB = 6.0;       // a syllable's rise over the dip before it
constexpr int kMinSwings = 2;          // rises within the context
constexpr double kMinBandShare = 0.1;  // energy share between the speech-band edges
constexpr double kBandLowHz = 250.0;
constexpr double kBandHighHz = 4000.0;
constexpr double kStepFloorDB = -100.0;
// A window clips when at least this many samples reach full scale.
constexpr float kClipLevel = 0.999f;
constexpr int64_t kClipSamples = 3;

float levelOf(float linear) { return 20.0f * std::log10(std::max(linear, 1e-10f)); }

// The level measures of one channel in one window.
struct WindowMeasure {
    float rms = 0;
    float peak = 0;
    float zeroCrossingRate = 0;
    bool clipped = false;
};

WindowMeasure measure(const float* interleaved, int64_t frames, int channels, int channel) {
    WindowMeasure w;
    double squares = 0;
    int64_t crossings = 0;
    int64_t atFullScale = 0;
    float previous = 0;
    for (int64_t f = 0; f < frames; ++f) {
        const float s = interleaved[f * channels + channel];
        squares += static_cast<double>(s) * s;
        const float magnitude = std::abs(s);
        w.peak = std::max(w.peak, magnitude);
        if (magnitude >= kClipLevel) ++atFullScale;
        if (f > 0 && (s >= 0) != (previous >= 0)) ++crossings;
        previous = s;
    }
    w.rms = frames > 0 ? static_cast<float>(std::sqrt(squares / static_cast<double>(frames))) : 0;
    w.zeroCrossingRate =
        frames > 1 ? static_cast<float>(crossings) / static_cast<float>(frames) : 0.0f;
    w.clipped = atFullScale >= kClipSamples;
    return w;
}

// What the speech test needs of one window: its level steps and its energy in and out of the
// speech band.
struct SpeechCues {
    std::array<float, kLevelSteps> steps{};  // speech-band level in dB, in time order
    double energy = 0;
    double bandEnergy = 0;
};

// Follows one channel across windows, so the band filter runs on without restarts.
class SpeechCueMeter {
  public:
    explicit SpeechCueMeter(double sampleRate) {
        // An edge that the rate cannot carry is left out.
        if (kBandLowHz < 0.45 * sampleRate) {
            highPass_ = Biquad(Biquad::highPass(kBandLowHz, sampleRate));
        }
        if (kBandHighHz < 0.45 * sampleRate) {
            lowPass_ = Biquad(Biquad::lowPass(kBandHighHz, sampleRate));
        }
    }

    SpeechCues measure(const float* interleaved, int64_t frames, int channels, int channel) {
        SpeechCues cues;
        const int64_t stepLength = std::max<int64_t>(frames / kLevelSteps, 1);
        for (int step = 0; step < kLevelSteps; ++step) {
            const int64_t first = std::min(step * stepLength, frames);
            const int64_t last = step + 1 == kLevelSteps ? frames : std::min(first + stepLength, frames);
            double bandSquares = 0;
            for (int64_t f = first; f < last; ++f) {
                const double s = interleaved[f * channels + channel];
                cues.energy += s * s;
                const double band = lowPass_.process(highPass_.process(s));
                bandSquares += band * band;
            }
            cues.bandEnergy += bandSquares;
            const double mean =
                last > first ? bandSquares / static_cast<double>(last - first) : 0.0;
            cues.steps[static_cast<size_t>(step)] = static_cast<float>(
                mean > 0 ? std::max(10.0 * std::log10(mean), kStepFloorDB) : kStepFloorDB);
        }
        return cues;
    }

  private:
    Biquad highPass_;  // pass-through until designed
    Biquad lowPass_;
};

// Rises of at least kSwingDB after a fall of at least kSwingDB, over steps in time order.
int swings(const std::vector<SpeechCues>& cues, size_t from, size_t to) {
    int rises = 0;
    bool falling = false;
    float extreme = cues[from].steps[0];
    for (size_t w = from; w <= to; ++w) {
        for (float level : cues[w].steps) {
            if (!falling) {
                extreme = std::max(extreme, level);
                if (level < extreme - kSwingDB) {
                    falling = true;
                    extreme = level;
                }
            } else {
                extreme = std::min(extreme, level);
                if (level > extreme + kSwingDB) {
                    falling = false;
                    extreme = level;
                    ++rises;
                }
            }
        }
    }
    return rises;
}

// The speech flag of every window of one channel.
std::vector<bool> speechFlags(const std::vector<SpeechCues>& cues, const std::vector<float>& rms) {
    std::vector<bool> speech(cues.size());
    for (size_t w = 0; w < cues.size(); ++w) {
        if (levelOf(rms[w]) <= kSpeechLevelDB) continue;
        const size_t from = w >= kContextWindows ? w - kContextWindows : 0;
        const size_t to = std::min(w + kContextWindows, cues.size() - 1);
        float quietest = std::numeric_limits<float>::max();
        double energy = 0, band = 0;
        for (size_t k = from; k <= to; ++k) {
            quietest = std::min(quietest, *std::min_element(cues[k].steps.begin(), cues[k].steps.end()));
            energy += cues[k].energy;
            band += cues[k].bandEnergy;
        }
        const float loudest = *std::max_element(cues[w].steps.begin(), cues[w].steps.end());
        speech[w] = loudest - quietest >= kSwingDB && energy > 0 &&
                    band / energy >= kMinBandShare && swings(cues, from, to) >= kMinSwings;
    }
    return speech;
}

// One track's measures over the windows of one analysis.
struct TrackAnalysis {
    std::vector<float> windowRMS;
    std::vector<float> windowPeaks;
    std::vector<bool> windowHasSpeech;
    std::vector<bool> windowClipped;
    int64_t speechWindows = 0;
    int64_t totalWindows = 0;
    float maxPeak = 0;
    std::vector<float> zeroCrossingRates;  // the track's measure of spectral brightness
    std::vector<SpeechCues> cues;          // until the speech flags are set

    void addWindow(const WindowMeasure& w, const SpeechCues& c) {
        windowRMS.push_back(w.rms);
        windowPeaks.push_back(w.peak);
        windowClipped.push_back(w.clipped);
        zeroCrossingRates.push_back(w.zeroCrossingRate);
        cues.push_back(c);
        ++totalWindows;
        maxPeak = std::max(maxPeak, w.peak);
    }

    // Sets the speech flags once every window is in: each needs the windows around it.
    void decideSpeech() {
        windowHasSpeech = speechFlags(cues, windowRMS);
        speechWindows = std::count(windowHasSpeech.begin(), windowHasSpeech.end(), true);
        cues = {};
    }

    float meanRMS() const {
        if (windowRMS.empty()) return 0;
        return std::accumulate(windowRMS.begin(), windowRMS.end(), 0.0f) /
               static_cast<float>(windowRMS.size());
    }

    float estimatedSNR() const {
        if (windowRMS.size() < 4) return 60.0f;
        std::vector<float> sorted = windowRMS;
        std::sort(sorted.begin(), sorted.end());
        const size_t quarter = sorted.size() / 4;
        const float floor = std::accumulate(sorted.begin(), sorted.begin() + quarter, 0.0f) /
                            static_cast<float>(quarter);
        if (floor <= 0) return 60.0f;
        return 20.0f * std::log10(std::max(meanRMS(), 1e-10f) / std::max(floor, 1e-10f));
    }

    bool hasHum() const {
        if (levelOf(meanRMS()) <= kSpeechLevelDB) return false;
        if (zeroCrossingRates.empty()) return true;
        const float mean =
            std::accumulate(zeroCrossingRates.begin(), zeroCrossingRates.end(), 0.0f) /
            static_cast<float>(zeroCrossingRates.size());
        return mean < 0.02f;
    }

    float speechRatio() const {
        return totalWindows == 0
                   ? 0.0f
                   : static_cast<float>(speechWindows) / static_cast<float>(totalWindows);
    }

    float averageLevelDB() const { return windowRMS.empty() ? -200.0f : levelOf(meanRMS()); }
};

// Every whole window of the recording, however long it is.
std::vector<TrackAnalysis> measureRecording(const std::filesystem::path& file, int64_t channelCount,
                                            bool& opened) {
    opened = false;
    auto reader = AudioFileReader::open(file);
    if (!reader || reader->frameCount() <= 0) return {};
    opened = true;
    std::vector<TrackAnalysis> tracks(static_cast<size_t>(channelCount));
    const auto windowFrames = static_cast<int64_t>(reader->sampleRate() * 0.25);
    if (windowFrames < 1) return tracks;
    const int64_t windows = reader->frameCount() / windowFrames;
    const int channels = reader->channelCount();
    const int measured = static_cast<int>(std::min<int64_t>(channels, channelCount));
    std::vector<SpeechCueMeter> meters(static_cast<size_t>(measured),
                                       SpeechCueMeter(reader->sampleRate()));
    for (int c = 0; c < measured; ++c) {
        tracks[static_cast<size_t>(c)].windowRMS.reserve(static_cast<size_t>(windows));
    }
    std::vector<float> buffer(static_cast<size_t>(windowFrames * channels));
    for (int64_t w = 0; w < windows; ++w) {
        const int64_t got = reader->read(buffer.data(), windowFrames);
        if (got <= 0) break;
        for (int c = 0; c < measured; ++c) {
            tracks[static_cast<size_t>(c)].addWindow(
                measure(buffer.data(), got, channels, c),
                meters[static_cast<size_t>(c)].measure(buffer.data(), got, channels, c));
        }
    }
    for (TrackAnalysis& track : tracks) track.decideSpeech();
    return tracks;
}

std::vector<TrackAdjustment> generateAdjustments(const std::vector<TrackAnalysis>& analyses,
                                                 SmartAudioMode mode,
                                                 const SmartAudioConfig& config) {
    std::vector<TrackAdjustment> out;
    for (size_t i = 0; i < analyses.size(); ++i) {
        const TrackAnalysis& a = analyses[i];
        TrackAdjustment t(static_cast<int64_t>(i) + 1);
        t.speechRatio = a.speechRatio();
        t.estimatedSNR = a.estimatedSNR();
        t.averageLevelDB = a.averageLevelDB();
        t.bestSourceScore = std::min(std::max(t.estimatedSNR, 0.0f), 40.0f) / 40.0f * t.speechRatio;
        if (mode != SmartAudioMode::off) {
            const bool hum = config.autoHumReduction && a.hasHum();
            if (t.speechRatio > 0.1f) {
                if (config.voiceIsolationAmount > 0 &&
                    (mode == SmartAudioMode::custom ||
                     t.estimatedSNR < config.voiceIsolationSNRThreshold)) {
                    t.voiceIsolationAmount = config.voiceIsolationAmount;
                }
                if (config.loudnessAmount > 0) {
                    t.loudnessAmount = config.loudnessAmount;
                    t.loudnessUniformity = config.loudnessUniformity;
                }
                if (hum) t.humReductionFrequency = config.humFrequency;
                const float target = config.loudnessTargetDB;
                if (target < 0 && std::abs(target - t.averageLevelDB) > 0.5f) {
                    t.volumeGainDB = std::min(std::max(target - t.averageLevelDB, -12.0f), 12.0f);
                }
            } else if (hum) {
                t.humReductionFrequency = config.humFrequency;
            }
        }
        out.push_back(t);
    }
    return out;
}

std::vector<WindowedBestSegment> perWindowBestSegments(const std::vector<TrackAnalysis>& analyses,
                                                       double windowSeconds,
                                                       double minSegmentSeconds) {
    if (analyses.empty() || analyses.front().totalWindows == 0) return {};
    const int64_t windows = analyses.front().totalWindows;
    std::vector<WindowedBestSegment> segments;
    for (int64_t w = 0; w < windows; ++w) {
        int64_t best = 1;
        float bestScore = -1;
        for (size_t t = 0; t < analyses.size(); ++t) {
            const TrackAnalysis& a = analyses[t];
            if (w >= a.totalWindows) continue;
            const auto i = static_cast<size_t>(w);
            const float score = a.windowHasSpeech[i] ? a.windowRMS[i] : 0.0f;
            if (score > bestScore) {
                best = static_cast<int64_t>(t) + 1;
                bestScore = score;
            }
        }
        const double start = static_cast<double>(w) * windowSeconds;
        if (!segments.empty() && segments.back().bestTrackIndex == best) {
            segments.back().endSeconds = start + windowSeconds;
        } else {
            segments.push_back({start, start + windowSeconds, best});
        }
    }
    std::vector<WindowedBestSegment> out;
    for (const auto& segment : segments) {
        if (out.empty() || segment.endSeconds - segment.startSeconds >= minSegmentSeconds) {
            out.push_back(segment);
        } else {
            out.back().endSeconds = segment.endSeconds;
        }
    }
    return out;
}

struct MonoStemLevels {
    std::vector<float> rms;
    std::vector<float> peak;
    float averageRMS = 0;
};

std::optional<MonoStemLevels> readMonoStem(const std::filesystem::path& file,
                                           double windowSeconds) {
    auto reader = AudioFileReader::open(file);
    if (!reader || reader->frameCount() <= 0 || reader->sampleRate() <= 0) return std::nullopt;
    const int64_t window =
        std::max<int64_t>(1, static_cast<int64_t>(reader->sampleRate() * windowSeconds));
    const int64_t windows = reader->frameCount() / window;
    const int channels = reader->channelCount();
    std::vector<float> buffer(static_cast<size_t>(window * channels));
    MonoStemLevels levels;
    for (int64_t w = 0; w < windows; ++w) {
        const int64_t got = reader->read(buffer.data(), window);
        if (got < 0) break;
        if (got == 0) continue;
        const WindowMeasure m = measure(buffer.data(), got, channels, 0);
        levels.rms.push_back(m.rms);
        levels.peak.push_back(m.peak);
    }
    if (!levels.rms.empty()) {
        levels.averageRMS = std::accumulate(levels.rms.begin(), levels.rms.end(), 0.0f) /
                            static_cast<float>(levels.rms.size());
    }
    return levels;
}

}  // namespace

SmartAudioRouter::SmartAudioRouter() : standardReport_(true) {}

SmartAudioRouter::SmartAudioRouter(std::optional<std::filesystem::path> reportFile)
    : reportFile_(std::move(reportFile)) {}

StemMetrics SmartAudioRouter::computeStemMetrics(const SeparatedStems& stems, double windowSeconds,
                                                 float sourceAvgRMS) {
    StemMetrics metrics;
    const auto dialogue = readMonoStem(stems.dialogueURL, windowSeconds);
    const auto music = readMonoStem(stems.musicURL, windowSeconds);
    if (dialogue) {
        metrics.dialogPerWindowRMS = dialogue->rms;
        metrics.dialogPerWindowPeak = dialogue->peak;
    }
    if (music) metrics.musicPerWindowRMS = music->rms;
    if (sourceAvgRMS > 1e-6f) {
        const float musicLevel = music ? music->averageRMS : 0.0f;
        metrics.musicProbability = std::min(std::max(musicLevel / sourceAvgRMS, 0.0f), 1.0f);
    }
    return metrics;
}

SmartAudioResult SmartAudioRouter::analyze(const Request& request) const {
    SmartAudioResult result;
    result.windowDurationSeconds = windowSeconds;
    if (request.channelCount < 1) return result;
    bool opened = false;
    const std::vector<TrackAnalysis> analyses =
        measureRecording(request.audioURL, request.channelCount, opened);
    if (!opened) return result;

    const SmartAudioConfig config = request.config.value_or(SmartAudioConfig::preset(request.mode));
    result.tracks = generateAdjustments(analyses, request.mode, config);
    for (const auto& track : result.tracks) {
        if (!result.bestTrackIndex ||
            track.bestSourceScore >
                result.tracks[static_cast<size_t>(*result.bestTrackIndex - 1)].bestSourceScore) {
            result.bestTrackIndex = track.trackIndex;
        }
    }
    result.windowedBestTracks = perWindowBestSegments(analyses, windowSeconds, 0.5);

    if (request.stems) {
        const float source = analyses.empty() ? 0.0f : analyses.front().meanRMS();
        result.stemMetrics = computeStemMetrics(*request.stems, windowSeconds, source);
    }
    if (!request.blockSettings) return result;

    std::vector<ChannelStats> stats;
    for (size_t i = 0; i < analyses.size(); ++i) {
        const TrackAnalysis& a = analyses[i];
        const float mean = a.meanRMS();
        ChannelStats s;
        s.trackIndex = static_cast<int64_t>(i) + 1;
        s.averageRMS = mean;
        s.peakRMS = a.maxPeak;
        s.spectralWidth =
            a.zeroCrossingRates.empty()
                ? 0.0f
                : std::accumulate(a.zeroCrossingRates.begin(), a.zeroCrossingRates.end(), 0.0f) /
                      static_cast<float>(a.zeroCrossingRates.size());
        s.dynamicRangeDB =
            a.maxPeak > 1e-6f
                ? 20.0f * std::log10(std::max(a.maxPeak, 1e-6f) / std::max(mean, 1e-6f))
                : 0.0f;
        s.speechRatio = a.speechRatio();
        stats.push_back(s);
    }
    result.channelClassifications =
        ChannelClassifier::classify(request.channelCount, request.ixmlTracks, stats);

    std::vector<Router::PerWindowFrame> frames;
    const int64_t windows = analyses.empty() ? 0 : analyses.front().totalWindows;
    frames.reserve(static_cast<size_t>(windows));
    for (int64_t w = 0; w < windows; ++w) {
        std::vector<Router::WindowMetrics> entries;
        for (size_t t = 0; t < analyses.size(); ++t) {
            const TrackAnalysis& a = analyses[t];
            if (w >= a.totalWindows) continue;
            const auto i = static_cast<size_t>(w);
            entries.push_back({static_cast<int64_t>(t) + 1, a.windowRMS[i], a.windowPeaks[i],
                               a.windowHasSpeech[i], a.zeroCrossingRates[i], a.windowClipped[i]});
        }
        frames.emplace_back(w, std::move(entries));
    }
    const auto report =
        standardReport_ ? std::optional(SmartAudioDiagnosticsLocation::reportFile()) : reportFile_;
    Router::RoutingResult routing = Router::computeBlocks(
        frames, windowSeconds, result.channelClassifications, *request.blockSettings,
        result.stemMetrics, request.candidateTracks, report);
    if (!routing.blocks.empty()) {
        result.windowedBestTracks = Router::toLegacyWindowedSegments(routing.blocks);
    }
    result.blocks = std::move(routing.blocks);
    result.detectedCharacter = routing.detected;
    return result;
}

std::vector<SmartAudioResult> SmartAudioRouter::analyzeAll(const std::vector<Request>& requests,
                                                           int maxThreads) const {
    std::vector<SmartAudioResult> results(requests.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < requests.size(); i = next++) results[i] = analyze(requests[i]);
    };
    const size_t threads =
        std::min<size_t>(requests.size(), static_cast<size_t>(std::max(maxThreads, 1)));
    {
        std::vector<std::jthread> pool;
        for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
        worker();
    }
    return results;
}

}  // namespace korvel
