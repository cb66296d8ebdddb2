#include "core/services/smart_audio/voice_isolation_processor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/audio/audio_file.h"
#include "core/audio/dsp.h"
#include "core/controllers/quitting.h"
#include "core/utilities/app_storage_helper.h"
#include "render_support.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using Result = VoiceIsolationProcessor::Result;

constexpr int64_t kBlockFrames = 4096;

std::string shortest(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

double unit(double value) { return std::clamp(value, 0.0, 1.0); }

// The chain for one render: equaliser, compressor, limiter and output gain, sample by sample.
class PreviewChain {
  public:
    PreviewChain(const VoiceIsolationProcessor::ChainParameters& p, double rate)
        : highPass_(Biquad::highPass(p.highPassHz, rate)),
          shelf_(Biquad::highShelf(3000.0, p.shelfGainDB, rate)),
          compressor_(
              {p.thresholdDB, p.headRoomDB, p.attackSeconds, p.releaseSeconds, p.makeUpGainDB},
              rate),
          limiter_(0.012, 0.024, 0.0, 1.0, rate),
          outputGain_(p.outputGain) {}

    void process(const std::vector<float>& mono, std::vector<float>& out) {
        for (float x : mono) {
            double y = compressor_.process(shelf_.process(highPass_.process(x)));
            if (limiter_.process(y, y)) out.push_back(static_cast<float>(y * outputGain_));
        }
    }
    void finish(std::vector<float>& out) {
        std::vector<double> tail;
        limiter_.drain(tail);
        for (double y : tail) out.push_back(static_cast<float>(y * outputGain_));
    }

  private:
    Biquad highPass_;
    Biquad shelf_;
    Compressor compressor_;
    LookaheadLimiter limiter_;
    double outputGain_;
};

std::optional<Result> openedAsResult(const fs::path& file) {
    const auto info = audioFileInfo(file);
    if (!info || info->sampleRate <= 0) return std::nullopt;
    return Result{file, info->durationSeconds(), info->sampleRate};
}

}  // namespace

bool VoiceIsolationProcessor::Settings::isBypass() const {
    return voiceIsoAmount <= 0.001 && loudnessAmount <= 0.001 && loudnessUniformity <= 0.001 &&
           std::abs(masterGainDB) < 0.01;
}

VoiceIsolationProcessor::ChainParameters VoiceIsolationProcessor::parameters(const Settings& s) {
    const double v = unit(s.voiceIsoAmount), l = unit(s.loudnessAmount),
                 u = unit(s.loudnessUniformity);
    return {40 + 140 * v,      3 * v,           -12 - 12 * l, 20 / (1.5 + 3.5 * l),
            0.005 + 0.015 * u, 0.05 + 0.45 * u, 6 * l,        std::pow(10.0, s.masterGainDB / 20)};
}

VoiceIsolationProcessor::VoiceIsolationProcessor(std::optional<fs::path> cacheFolder)
    : cacheFolder_(std::move(cacheFolder)) {}

fs::path VoiceIsolationProcessor::cacheFileURL(const fs::path& input, const Settings& s) const {
    const fs::path folder =
        cacheFolder_ ? *cacheFolder_ : AppStorageHelper::voiceIsolationCacheDirectory();
    AppStorageHelper::ensureDirectoryExists(folder);
    // The full path, not the file name: two recorders' "T001.WAV" are different inputs.
    const std::string text = input.string() + "|" +
                             shortest(render::modificationSeconds(input).value_or(0)) + "|" +
                             shortest(s.voiceIsoAmount) + "|" + shortest(s.loudnessAmount) + "|" +
                             shortest(s.loudnessUniformity) + "|" + shortest(s.masterGainDB) + "|2";
    render::RunKeyedHash hash;
    hash.add(text);
    const uint64_t value = hash.finish();
    return folder / ("vi_" + std::to_string(value) + ".wav");
}

std::optional<Result> VoiceIsolationProcessor::process(const fs::path& input,
                                                       const Settings& settings) const {
    if (settings.isBypass()) return openedAsResult(input);
    const fs::path output = cacheFileURL(input, settings);
    std::error_code error;
    if (fs::exists(output, error)) {
        if (auto hit = openedAsResult(output)) return hit;
    }
    return renderOffline(input, output, settings);
}

std::optional<Result> VoiceIsolationProcessor::renderOffline(const fs::path& input,
                                                             const fs::path& output,
                                                             const Settings& settings) const {
    auto reader = AudioFileReader::open(input);
    if (!reader) {
        std::printf("[VoiceIso] open failed: %s\n", input.filename().c_str());
        return std::nullopt;
    }
    const double rate = reader->sampleRate();
    const int channels = reader->channelCount();
    if (reader->frameCount() <= 0 || channels <= 0) return std::nullopt;
    if (rate <= 0) {
        std::printf("[VoiceIso] failed to build mono format\n");
        return std::nullopt;
    }
    AppStorageHelper::ensureDirectoryExists(output.parent_path());
    auto writer = AudioFileWriter::create(output, static_cast<int>(std::lround(rate)), 1);
    if (!writer) {
        std::printf("[VoiceIso] outputFile create failed: %s\n", output.filename().c_str());
        return std::nullopt;
    }

    PreviewChain chain(parameters(settings), rate);
    std::vector<float> buffer(static_cast<size_t>(kBlockFrames * channels));
    std::vector<float> mono, out;
    int64_t rendered = 0;
    auto flush = [&] {
        const bool ok = writer->write(out);
        rendered += static_cast<int64_t>(out.size());
        out.clear();
        return ok;
    };
    for (;;) {
        // A preview nobody will hear: the part rendered is dropped with the writer.
        if (quitting::begun()) return std::nullopt;
        const int64_t got = reader->read(buffer.data(), kBlockFrames);
        if (got < 0) {
            std::printf("[VoiceIso] inputFile.read failed: read error\n");
            return std::nullopt;
        }
        if (got == 0) break;
        mono.resize(static_cast<size_t>(got));
        for (int64_t f = 0; f < got; ++f) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += buffer[static_cast<size_t>(f * channels + c)];
            mono[static_cast<size_t>(f)] = channels == 1 ? sum : sum / static_cast<float>(channels);
        }
        chain.process(mono, out);
        if (!flush()) {
            std::printf("[VoiceIso] renderOffline threw: write failed\n");
            return std::nullopt;
        }
    }
    chain.finish(out);
    if (!flush() || !writer->commit()) {
        std::printf("[VoiceIso] renderOffline threw: write failed\n");
        return std::nullopt;
    }
    std::printf("[VoiceIso] rendered %lld frames \xE2\x86\x92 %s\n",
                static_cast<long long>(rendered), output.filename().c_str());
    return Result{output, static_cast<double>(rendered) / rate, rate};
}

}  // namespace korvel
