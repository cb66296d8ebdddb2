#include "core/services/smart_audio/smart_audio_router.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <span>
#include <thread>
#include <utility>

#include "core/audio/audio_file.h"
#include "core/audio/dsp.h"
#include "core/services/smart_audio/channel_classifier.h"
#include "core/services/smart_audio/smart_audio_block_router.h"
#include "core/services/smart_audio/smart_audio_diagnostics.h"
#include "core/utilities/app_storage_helper.h"
#include "take_statistics.h"

namespace korvel {
namespace {

namespace Router = SmartAudioBlockRouter;

// A track whose mean level stays at or below this carries no hum worth treating.
constexpr float kSpeechLevelDB = -50.0f;

// Speech is told from steady and tonal sound by its level moving at syllable rate and by where
// its energy lies. Each window is cut into steps of about 21 ms, whose levels are taken in the
// speech band (so rumble, hum or an offset under the voice do not fill its dips); a window
// holds speech when it is loud enough against the take's loudest speech, rises well above the
// quietest step around it, the level around it swings up and down at least twice within 1.25 s, and
// enough of the energy around it lies in the speech band. Hum, hiss and a timecode signal hold
// their level and fail the swings; hum also fails the band.
constexpr int kLevelSteps = 12;
constexpr int kContextWindows = 2;     // on each side: 1.25 s around a 0.25 s window
constexpr double kSwingDB = 6.0;       // a syllable's rise over the dip before it
constexpr int kMinSwings = 2;          // rises within the context
constexpr double kMinBandShare = 0.1;  // energy share between the speech-band edges
constexpr double kBandLowHz = 250.0;
constexpr double kBandHighHz = 4000.0;
constexpr double kStepFloorDB = -100.0;
// Clipping is told by its shape, not by its level: a track driven past what its recorder, a
// limiter or a converter lets through has its peaks cut flat, and a gain change afterwards moves
// the flat tops anywhere below full scale. A flat top is a run of samples held at the window's
// own peak (on either polarity); a window clips where it holds a few of them and its peak is the
// track's own peak over the take. Speech on its own never holds its peak over three samples
// twice in a window, and the flat stretches of a quiet, coarsely quantised track lie far below
// the track's peak.
constexpr int64_t kHeldRun = 3;             // samples of a flat top
constexpr int kClipFlatTops = 2;            // flat tops in a window that clips
constexpr float kHeldTolerance = 0x1p-12f;  // relative: how close to the peak a held sample stays

// Below the loudest speech of the take by this much, a window holds no speech. The bar moves
// with the take: the same take recorded hotter or quieter flags the same windows.
constexpr float kSpeechBelowTakeDB = 40.0f;
// The loudest speech of a track: this share of its speech-like windows lies below it.
constexpr double kTakeSpeechPercentile = 0.9;
// Digital silence never holds speech.
constexpr float kSilentLevel = 0.000001f;

// Windows read from the file at a time: long reads keep the file reader and the conversion of
// its samples in wide loops.
constexpr int64_t kWindowsPerRead = 16;

float levelOf(float linear) { return 20.0f * std::log10(std::max(linear, 1e-10f)); }

// Whether a window's peak is held at the track's peak `trackPeak` (digital silence never is).
bool heldAtPeak(float windowPeak, float trackPeak) {
    return windowPeak > kSilentLevel && windowPeak >= trackPeak - trackPeak * kHeldTolerance;
}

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
    for (int64_t f = 0; f < frames; ++f) {
        const float s = interleaved[f * channels + channel];
        squares += static_cast<double>(s) * s;
        w.peak = std::max(w.peak, std::abs(s));
    }
    w.rms = frames > 0 ? static_cast<float>(std::sqrt(squares / static_cast<double>(frames))) : 0;
    return w;
}

// What the speech test needs of one window: its level steps and its energy in and out of the
// speech band.
struct SpeechCues {
    std::array<float, kLevelSteps> steps{};  // speech-band level in dB, in time order
    double energy = 0;
    double bandEnergy = 0;
};

// Rises of at least kSwingDB after a fall of at least kSwingDB, over steps in time order.
int swings(std::span<const SpeechCues> cues) {
    int rises = 0;
    bool falling = false;
    float extreme = cues.front().steps[0];
    for (const SpeechCues& window : cues) {
        for (float level : window.steps) {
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

// Whether the window at `at` of `context` (the windows around it) moves like speech: it rises
// well above the quietest step around it, the level swings at syllable rate and enough of the
// energy lies in the speech band. Its level is judged later, against the whole take.
bool movesLikeSpeech(std::span<const SpeechCues> context, size_t at) {
    float quietest = std::numeric_limits<float>::max();
    double energy = 0, band = 0;
    for (const SpeechCues& cues : context) {
        quietest = std::min(quietest, *std::min_element(cues.steps.begin(), cues.steps.end()));
        energy += cues.energy;
        band += cues.bandEnergy;
    }
    const float loudest = *std::max_element(context[at].steps.begin(), context[at].steps.end());
    return loudest - quietest >= kSwingDB && energy > 0 && band / energy >= kMinBandShare &&
           swings(context) >= kMinSwings;
}

// One track's totals over the windows of one analysis; its per-window measures live in the
// take's measures.
struct TrackAnalysis {
    int64_t speechWindows = 0;
    int64_t totalWindows = 0;
    float maxPeak = 0;
    float rmsSum = 0;           // in window order, as the mean level has always been taken
    float zeroCrossingSum = 0;  // the track's measure of spectral brightness
    float estimatedSNRValue = 60.0f;

    float meanRMS() const {
        return totalWindows == 0 ? 0.0f : rmsSum / static_cast<float>(totalWindows);
    }
    float meanZeroCrossingRate() const {
        return totalWindows == 0 ? 0.0f : zeroCrossingSum / static_cast<float>(totalWindows);
    }
    float estimatedSNR() const { return estimatedSNRValue; }

    bool hasHum() const {
        if (levelOf(meanRMS()) <= kSpeechLevelDB) return false;
        if (totalWindows == 0) return true;
        return meanZeroCrossingRate() < 0.02f;
    }

    float speechRatio() const {
        return totalWindows == 0
                   ? 0.0f
                   : static_cast<float>(speechWindows) / static_cast<float>(totalWindows);
    }

    float averageLevelDB() const { return totalWindows == 0 ? -200.0f : levelOf(meanRMS()); }
};

// The measures of one recording: every measured track in every whole window, and each track's
// totals.
struct RecordingMeasures {
    Router::TakeMeasures take;
    size_t windows = 0;  // measured so far
    std::vector<TrackAnalysis> tracks;
};

// The running measures of up to eight channels side by side, a channel a lane: the state of
// their band filters (the cookbook designs, direct form I) over the whole recording, the level
// measures over a window and the band energy over a step of it. The low-pass reads the
// high-pass's output, so its past inputs are the high-pass's past outputs.
constexpr int kLanes = 8;
struct LaneMeasures {
    std::array<double, kLanes> squares{}, bandSquares{}, hx1{}, hx2{}, hy1{}, hy2{}, ly1{}, ly2{};
    std::array<float, kLanes> peaks{}, previous{};
    std::array<int64_t, kLanes> crossings{};
};

// The arithmetic is that of the plain measures, one channel at a time, in the same order and
// precision, with no multiply fused into an add, so every lane gives the same bits as its channel
// measured alone. (Clang is told so inside the function, GCC on each function.)
#if defined(__clang__)
#define KORVEL_NO_FUSED_MULTIPLY_ADD
#else
#define KORVEL_NO_FUSED_MULTIPLY_ADD [[gnu::optimize("fp-contract=off")]]
#endif
using DoubleLanes = double __attribute__((vector_size(kLanes * sizeof(double))));
using FloatLanes = float __attribute__((vector_size(kLanes * sizeof(float))));
using IntLanes = int32_t __attribute__((vector_size(kLanes * sizeof(int32_t))));

template <typename V, typename T>
void loadLanes(V& v, const std::array<T, kLanes>& values) {
    std::memcpy(&v, values.data(), sizeof v);
}
template <typename V, typename T>
void storeLanes(std::array<T, kLanes>& values, const V& v) {
    std::memcpy(values.data(), &v, sizeof v);
}

// Frames [first, last) of a window, `N` channels from `row0` on (a frame every `stride`
// samples), into the running measures `m`. Lanes past `N` read silence and are not used.
template <int N>
KORVEL_NO_FUSED_MULTIPLY_ADD [[gnu::always_inline]] inline void measureLanes(
    const float* row0, int64_t stride, int64_t first, int64_t last, LaneMeasures& m,
    const Biquad::Coefficients& h, const Biquad::Coefficients& l) {
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
    DoubleLanes squares, bandSquares, hx1, hx2, hy1, hy2, ly1, ly2;
    loadLanes(squares, m.squares), loadLanes(bandSquares, m.bandSquares);
    loadLanes(hx1, m.hx1), loadLanes(hx2, m.hx2), loadLanes(hy1, m.hy1);
    loadLanes(hy2, m.hy2), loadLanes(ly1, m.ly1), loadLanes(ly2, m.ly2);
    FloatLanes peaks, previous;
    loadLanes(peaks, m.peaks), loadLanes(previous, m.previous);
    IntLanes crossings{};
    const FloatLanes zero{};
    const IntLanes magnitudeBits = IntLanes{} + 0x7fffffff;
    for (int64_t f = first; f < last; ++f) {
        FloatLanes s{};
        std::memcpy(&s, row0 + f * stride, N * sizeof(float));
        const DoubleLanes d = __builtin_convertvector(s, DoubleLanes);
        squares += d * d;
        IntLanes bits;
        std::memcpy(&bits, &s, sizeof bits);
        bits &= magnitudeBits;
        FloatLanes magnitude;
        std::memcpy(&magnitude, &bits, sizeof magnitude);
        peaks = peaks < magnitude ? magnitude : peaks;
        // A window's first sample crosses nothing.
        if (f > 0) crossings -= (s >= zero) != (previous >= zero);
        previous = s;
        const DoubleLanes high = h.b0 * d + h.b1 * hx1 + h.b2 * hx2 - h.a1 * hy1 - h.a2 * hy2;
        const DoubleLanes band = l.b0 * high + l.b1 * hy1 + l.b2 * hy2 - l.a1 * ly1 - l.a2 * ly2;
        hx2 = hx1, hx1 = d, hy2 = hy1, hy1 = high, ly2 = ly1, ly1 = band;
        bandSquares += band * band;
    }
    storeLanes(m.squares, squares);
    storeLanes(m.bandSquares, bandSquares);
    storeLanes(m.hx1, hx1), storeLanes(m.hx2, hx2), storeLanes(m.hy1, hy1);
    storeLanes(m.hy2, hy2), storeLanes(m.ly1, ly1), storeLanes(m.ly2, ly2);
    storeLanes(m.peaks, peaks);
    storeLanes(m.previous, previous);
    for (size_t k = 0; k < kLanes; ++k) m.crossings[k] += crossings[k];
}

using MeasureLanes = void (*)(const float*, int64_t, int64_t, int64_t, LaneMeasures&,
                              const Biquad::Coefficients&, const Biquad::Coefficients&);

template <int N>
KORVEL_NO_FUSED_MULTIPLY_ADD void measureLanesPlain(const float* row0, int64_t stride,
                                                    int64_t first, int64_t last, LaneMeasures& m,
                                                    const Biquad::Coefficients& h,
                                                    const Biquad::Coefficients& l) {
    measureLanes<N>(row0, stride, first, last, m, h, l);
}

#if defined(__x86_64__)
// The same on processors with wide vector registers, where the lanes' filter recursions take a
// register or two each. No multiply is fused with an add (see above), so rounding stays the same.
template <int N>
KORVEL_NO_FUSED_MULTIPLY_ADD [[gnu::target("avx512f")]] void measureLanes512(
    const float* row0, int64_t stride, int64_t first, int64_t last, LaneMeasures& m,
    const Biquad::Coefficients& h, const Biquad::Coefficients& l) {
    measureLanes<N>(row0, stride, first, last, m, h, l);
}
template <int N>
KORVEL_NO_FUSED_MULTIPLY_ADD [[gnu::target("avx2")]] void measureLanes256(
    const float* row0, int64_t stride, int64_t first, int64_t last, LaneMeasures& m,
    const Biquad::Coefficients& h, const Biquad::Coefficients& l) {
    measureLanes<N>(row0, stride, first, last, m, h, l);
}
#endif

template <int... N>
std::array<MeasureLanes, kLanes> laneMeasurers(std::integer_sequence<int, N...>) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f")) return {&measureLanes512<N + 1>...};
    if (__builtin_cpu_supports("avx2")) return {&measureLanes256<N + 1>...};
#endif
    return {&measureLanesPlain<N + 1>...};
}

// The measurer of `n` channels side by side (1 to kLanes) for this processor.
MeasureLanes laneMeasurer(int n) {
    static const std::array<MeasureLanes, kLanes> measurers =
        laneMeasurers(std::make_integer_sequence<int, kLanes>());
    return measurers[static_cast<size_t>(n - 1)];
}

// Measures every channel of a recording in one pass over its samples, window by window, up to
// eight channels side by side over each step of a window; the cues of the speech test are kept
// only for the windows around the one being decided.
class RecordingMeter {
  public:
    RecordingMeter(double sampleRate, int fileChannels, int measured)
        : fileChannels_(fileChannels),
          measured_(measured),
          high_(bandEdge(sampleRate, kBandLowHz, true)),
          low_(bandEdge(sampleRate, kBandHighHz, false)),
          lanes_(static_cast<size_t>((measured + kLanes - 1) / kLanes)),
          cues_(static_cast<size_t>(measured)),
          recent_(static_cast<size_t>(measured)) {}

    // Measures one window of `frames` interleaved frames and adds its entries.
    void addWindow(const float* interleaved, int64_t frames, RecordingMeasures& out) {
        const auto channels = static_cast<size_t>(measured_);
        for (LaneMeasures& lanes : lanes_) {
            lanes.squares.fill(0.0);
            lanes.peaks.fill(0.0f);
            lanes.previous.fill(0.0f);
            lanes.crossings.fill(0);
        }
        std::vector<SpeechCues>& cues = cues_;
        std::fill(cues.begin(), cues.end(), SpeechCues{});
        const int64_t stepLength = std::max<int64_t>(frames / kLevelSteps, 1);
        for (int step = 0; step < kLevelSteps; ++step) {
            const int64_t first = std::min(step * stepLength, frames);
            const int64_t last =
                step + 1 == kLevelSteps ? frames : std::min(first + stepLength, frames);
            for (size_t g = 0; g < lanes_.size(); ++g) {
                LaneMeasures& lanes = lanes_[g];
                lanes.bandSquares.fill(0.0);
                const int n = std::min(kLanes, measured_ - static_cast<int>(g) * kLanes);
                laneMeasurer(n)(interleaved + g * kLanes, fileChannels_, first, last, lanes, high_,
                                low_);
            }
            for (size_t c = 0; c < channels; ++c) {
                const double bandSquares = lanes_[c / kLanes].bandSquares[c % kLanes];
                cues[c].bandEnergy += bandSquares;
                const double mean =
                    last > first ? bandSquares / static_cast<double>(last - first) : 0.0;
                cues[c].steps[static_cast<size_t>(step)] = static_cast<float>(
                    mean > 0 ? std::max(10.0 * std::log10(mean), kStepFloorDB) : kStepFloorDB);
            }
        }

        const size_t window = out.windows++;
        for (size_t c = 0; c < channels; ++c) {
            const LaneMeasures& lanes = lanes_[c / kLanes];
            const size_t lane = c % kLanes;
            cues[c].energy = lanes.squares[lane];
            const float rms = frames > 0 ? static_cast<float>(std::sqrt(
                                               lanes.squares[lane] / static_cast<double>(frames)))
                                         : 0;
            const float peak = lanes.peaks[lane];
            TrackAnalysis& track = out.tracks[c];
            // Only a window at the highest peak so far can be at the track's peak; those that
            // turn out below it are cleared once the whole take is measured.
            const bool flat =
                heldAtPeak(peak, track.maxPeak) &&
                flatTops(interleaved, frames, static_cast<int>(c), peak) >= kClipFlatTops;
            // The speech flag follows once the windows around this one are in.
            out.take.set(c, window, rms, peak, false, flat);
            const float zeroCrossingRate =
                frames > 1 ? static_cast<float>(lanes.crossings[lane]) / static_cast<float>(frames)
                           : 0.0f;
            ++track.totalWindows;
            track.maxPeak = std::max(track.maxPeak, peak);
            track.rmsSum += rms;
            track.zeroCrossingSum += zeroCrossingRate;
            auto& recent = recent_[c];
            if (recent.size() == kContext) recent.erase(recent.begin());
            recent.push_back(cues[c]);
        }
        // The window two back now has all the windows around it.
        const auto index = static_cast<int64_t>(window);
        if (index >= kContextWindows) decide(index - kContextWindows, index, out);
    }

    // Decides the last windows, which have no windows after them.
    void finish(RecordingMeasures& out) {
        const auto windows = static_cast<int64_t>(out.windows);
        for (int64_t w = std::max<int64_t>(windows - kContextWindows, 0); w < windows; ++w) {
            decide(w, windows - 1, out);
        }
    }

  private:
    static constexpr size_t kContext = 2 * kContextWindows + 1;

    // The runs of at least kHeldRun samples of one channel held at `peak`.
    int flatTops(const float* interleaved, int64_t frames, int channel, float peak) const {
        const float held = peak - peak * kHeldTolerance;
        int tops = 0;
        int64_t run = 0;
        for (int64_t f = 0; f < frames; ++f) {
            if (std::abs(interleaved[f * fileChannels_ + channel]) >= held) {
                if (++run == kHeldRun) ++tops;
            } else {
                run = 0;
            }
        }
        return tops;
    }

    // An edge that the rate cannot carry is left out (the identity).
    static Biquad::Coefficients bandEdge(double sampleRate, double frequency, bool highPass) {
        if (frequency >= 0.45 * sampleRate) return {};
        return highPass ? Biquad::highPass(frequency, sampleRate)
                        : Biquad::lowPass(frequency, sampleRate);
    }

    // Sets the movement part of window `w`'s speech flags; `newest` is the last window in.
    void decide(int64_t w, int64_t newest, RecordingMeasures& out) {
        const int64_t from = std::max<int64_t>(w - kContextWindows, 0);
        const int64_t to = std::min<int64_t>(w + kContextWindows, newest);
        for (size_t c = 0; c < static_cast<size_t>(measured_); ++c) {
            const auto& recent = recent_[c];
            const int64_t oldest = newest + 1 - static_cast<int64_t>(recent.size());
            const std::span<const SpeechCues> context(recent.data() + (from - oldest),
                                                      static_cast<size_t>(to - from + 1));
            out.take.setSpeech(c, static_cast<size_t>(w),
                               movesLikeSpeech(context, static_cast<size_t>(w - from)));
        }
    }

    int fileChannels_;
    int measured_;
    Biquad::Coefficients high_, low_;
    std::vector<LaneMeasures> lanes_;              // a group of kLanes channels each
    std::vector<SpeechCues> cues_;                 // per channel, of the window being measured
    std::vector<std::vector<SpeechCues>> recent_;  // per channel, the last kContext windows
};

// The level of the take's loudest speech: over the tracks, the highest level that the track's
// speech-like windows reach.
float takeSpeechLevel(const Router::TakeMeasures& take) {
    float loudest = 0;
    for (size_t c = 0; c < take.tracks().size(); ++c) {
        auto levels = [&](auto&& visit) {
            for (size_t w = 0; w < take.windowCount(); ++w) {
                const float rms = take.rms(c, w);
                if (take.hasSpeech(c, w) && rms > kSilentLevel) visit(rms);
            }
        };
        size_t count = 0;
        levels([&](float) { ++count; });
        if (count == 0) continue;
        const auto at = std::min(
            count - 1, static_cast<size_t>(static_cast<double>(count) * kTakeSpeechPercentile));
        loudest = std::max(loudest, take_statistics::nthSmallest(at, levels));
    }
    return loudest;
}

// The quieter end of each track's levels against its mean: the mean of its quietest quarter
// of windows.
void estimateSNRs(const Router::TakeMeasures& take, std::vector<TrackAnalysis>& tracks) {
    for (size_t c = 0; c < tracks.size(); ++c) {
        TrackAnalysis& track = tracks[c];
        if (track.totalWindows < 4) continue;
        auto levels = [&](auto&& visit) {
            for (size_t w = 0; w < take.windowCount(); ++w) visit(take.rms(c, w));
        };
        const size_t quarter = take.windowCount() / 4;
        const float floor =
            take_statistics::sumOfSmallest(quarter, levels) / static_cast<float>(quarter);
        if (floor <= 0) continue;
        track.estimatedSNRValue =
            20.0f * std::log10(std::max(track.meanRMS(), 1e-10f) / std::max(floor, 1e-10f));
    }
}

// Every whole window of the recording, however long it is.
RecordingMeasures measureRecording(const SmartAudioRouter::Request& request,
                                   std::optional<Router::MeasuresSpill> spill, bool& opened) {
    opened = false;
    const int64_t channelCount = request.channelCount;
    auto reader =
        request.takeFiles.empty()
            ? TakeAudioReader::open({{request.audioURL, 0, {}}}, 0)
            : TakeAudioReader::open(request.takeFiles, static_cast<int>(request.channelCount));
    if (!reader || reader->frameCount() <= 0) return {};
    opened = true;
    RecordingMeasures out;
    out.tracks.resize(static_cast<size_t>(channelCount));
    const auto windowFrames = static_cast<int64_t>(reader->sampleRate() * 0.25);
    if (windowFrames < 1) return out;
    const int64_t windows = reader->frameCount() / windowFrames;
    const int channels = reader->channelCount();
    const int measured = static_cast<int>(std::min<int64_t>(channels, channelCount));
    out.tracks.resize(static_cast<size_t>(measured));
    std::vector<int64_t> tracks(static_cast<size_t>(measured));
    std::iota(tracks.begin(), tracks.end(), int64_t{1});
    // A take that fits in the blocks held in memory makes no file.
    if (spill &&
        static_cast<uint64_t>(windows) <= uint64_t{spill->blockWindows} * spill->residentBlocks)
        spill.reset();
    if (spill && spill->folder.empty()) spill->folder = AppStorageHelper::cachesDirectory();
    out.take =
        Router::TakeMeasures(std::move(tracks), static_cast<size_t>(windows), 0, std::move(spill));
    RecordingMeter meter(reader->sampleRate(), channels, measured);
    std::vector<float> buffer(static_cast<size_t>(windowFrames * kWindowsPerRead * channels));
    for (int64_t w = 0; w < windows;) {
        const int64_t wanted = std::min(kWindowsPerRead, windows - w);
        const int64_t got = reader->read(buffer.data(), wanted * windowFrames);
        if (got <= 0) break;
        // A short read ends the analysis with what it gave, its last window cut short.
        for (int64_t at = 0; at < got; at += windowFrames, ++w) {
            meter.addWindow(buffer.data() + at * channels, std::min(windowFrames, got - at), out);
        }
        if (got < wanted * windowFrames) break;
    }
    meter.finish(out);
    out.take.truncate(out.windows);

    // A window holds speech where it moves like speech and is loud enough against the take's
    // loudest speech; it clips where its flat tops are at the track's own peak.
    const float bar = takeSpeechLevel(out.take) * std::pow(10.0f, -kSpeechBelowTakeDB / 20.0f);
    for (size_t c = 0; c < out.take.tracks().size(); ++c) {
        const float trackPeak = out.tracks[c].maxPeak;
        for (size_t w = 0; w < out.take.windowCount(); ++w) {
            if (out.take.clipped(c, w) && !heldAtPeak(out.take.peak(c, w), trackPeak))
                out.take.setClipped(c, w, false);
            const float rms = out.take.rms(c, w);
            const bool speech = out.take.hasSpeech(c, w) && rms > kSilentLevel && rms >= bar;
            out.take.setSpeech(c, w, speech);
            if (speech) ++out.tracks[c].speechWindows;
        }
    }
    estimateSNRs(out.take, out.tracks);
    // Tracks asked for beyond the file's channels have no measures.
    out.tracks.resize(static_cast<size_t>(channelCount));
    return out;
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

std::vector<WindowedBestSegment> perWindowBestSegments(const Router::TakeMeasures& take,
                                                       double windowSeconds,
                                                       double minSegmentSeconds) {
    std::vector<WindowedBestSegment> segments;
    for (size_t w = 0; w < take.windowCount(); ++w) {
        int64_t best = 1;
        float bestScore = -1;
        for (size_t c = 0; c < take.tracks().size(); ++c) {
            const float score = take.hasSpeech(c, w) ? take.rms(c, w) : 0.0f;
            if (score > bestScore) {
                best = take.tracks()[c];
                bestScore = score;
            }
        }
        const double start = static_cast<double>(take.index(w)) * windowSeconds;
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
    RecordingMeasures measures =
        measureRecording(request, spill_, opened);
    if (!opened) return result;
    const std::vector<TrackAnalysis>& analyses = measures.tracks;

    const SmartAudioConfig config = request.config.value_or(SmartAudioConfig::preset(request.mode));
    result.tracks = generateAdjustments(analyses, request.mode, config);
    for (const auto& track : result.tracks) {
        if (!result.bestTrackIndex ||
            track.bestSourceScore >
                result.tracks[static_cast<size_t>(*result.bestTrackIndex - 1)].bestSourceScore) {
            result.bestTrackIndex = track.trackIndex;
        }
    }
    result.windowedBestTracks = perWindowBestSegments(measures.take, windowSeconds, 0.5);

    if (request.stems) {
        const float source = analyses.empty() ? 0.0f : analyses.front().meanRMS();
        result.stemMetrics = computeStemMetrics(*request.stems, windowSeconds, source);
    }
    // Measures that could not be read back answer as a recording that could not be read.
    const auto unlessLost = [&](SmartAudioResult&& done) {
        if (!measures.take.lost()) return std::move(done);
        SmartAudioResult unread;
        unread.windowDurationSeconds = windowSeconds;
        return unread;
    };
    if (!request.blockSettings) return unlessLost(std::move(result));

    std::vector<ChannelStats> stats;
    for (size_t i = 0; i < analyses.size(); ++i) {
        const TrackAnalysis& a = analyses[i];
        const float mean = a.meanRMS();
        ChannelStats s;
        s.trackIndex = static_cast<int64_t>(i) + 1;
        s.averageRMS = mean;
        s.peakRMS = a.maxPeak;
        s.spectralWidth = a.meanZeroCrossingRate();
        s.dynamicRangeDB =
            a.maxPeak > 1e-6f
                ? 20.0f * std::log10(std::max(a.maxPeak, 1e-6f) / std::max(mean, 1e-6f))
                : 0.0f;
        s.speechRatio = a.speechRatio();
        stats.push_back(s);
    }
    result.channelClassifications =
        ChannelClassifier::classify(request.channelCount, request.ixmlTracks, stats);

    const auto report =
        standardReport_ ? std::optional(SmartAudioDiagnosticsLocation::reportFile()) : reportFile_;
    Router::RoutingResult routing = Router::computeBlocks(
        measures.take, windowSeconds, result.channelClassifications, *request.blockSettings,
        result.stemMetrics, request.candidateTracks, report);
    if (!routing.blocks.empty()) {
        result.windowedBestTracks = Router::toLegacyWindowedSegments(routing.blocks);
    }
    result.blocks = std::move(routing.blocks);
    result.activeTracks = std::move(routing.activeTracks);
    result.detectedCharacter = routing.detected;
    return unlessLost(std::move(result));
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
