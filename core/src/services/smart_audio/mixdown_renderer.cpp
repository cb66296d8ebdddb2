#include "core/services/smart_audio/mixdown_renderer.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "core/audio/audio_file.h"
#include "core/utilities/app_storage_helper.h"
#include "render_support.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using RenderResult = SmartAudioMixdownRenderer::RenderResult;

constexpr int64_t kBufferFrames = 8192;

// Bumped whenever a render of the same inputs would come out different.
constexpr int64_t kRenderVersion = 2;

std::optional<RenderResult> cached(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(file, error)) return std::nullopt;
    const auto info = audioFileInfo(file);
    if (!info || info->sampleRate <= 0) return std::nullopt;
    render::touch(file);
    return RenderResult{file, info->durationSeconds(), info->sampleRate};
}

// Streams the source through `mix` (one output sample per input frame) into a stereo file.
template <typename Mix>
std::optional<RenderResult> renderStereo(TakeAudioReader& reader, const fs::path& target,
                                         Mix&& mix) {
    const double rate = reader.sampleRate();
    const int channels = reader.channelCount();
    AppStorageHelper::ensureDirectoryExists(target.parent_path());
    auto writer = AudioFileWriter::create(target, static_cast<int>(std::lround(rate)), 2);
    if (!writer) return std::nullopt;
    std::vector<float> input(static_cast<size_t>(kBufferFrames * channels));
    std::vector<float> output(static_cast<size_t>(kBufferFrames * 2));
    int64_t done = 0;
    while (done < reader.frameCount()) {
        const int64_t got = reader.read(input.data(), kBufferFrames);
        if (got <= 0) break;  // a read failure ends the render early, with what was written
        for (int64_t i = 0; i < got; ++i) {
            const float sample = mix(done + i, &input[static_cast<size_t>(i * channels)]);
            output[static_cast<size_t>(2 * i)] = sample;
            output[static_cast<size_t>(2 * i + 1)] = sample;
        }
        if (!writer->write({output.data(), static_cast<size_t>(got * 2)})) return std::nullopt;
        done += got;
    }
    if (!writer->commit()) return std::nullopt;
    return RenderResult{target, static_cast<double>(done) / rate, rate};
}

// The take's sources by what identifies them: a take of one file read as it is as that file
// alone, so that its renders keep their names.
void addTake(render::ContentHash& hash, const TakeAudio& take) {
    if (take.isOneFile()) {
        hash.addFileIdentity(take.sources.front().file);
        return;
    }
    hash.add(std::string_view("take"));
    hash.add(static_cast<int64_t>(take.channels));
    for (const auto& source : take.sources) {
        hash.addFileIdentity(source.file);
        hash.add(source.startFrame);
        hash.add(static_cast<int64_t>(source.outputChannels.size()));
        for (const auto& output : source.outputChannels)
            hash.add(static_cast<int64_t>(output.value_or(-1)));
    }
}

std::string renderName(const char* prefix, uint64_t key) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%016" PRIx64 ".wav", prefix, key);
    return name;
}

}  // namespace

SmartAudioMixdownRenderer::SmartAudioMixdownRenderer(std::optional<fs::path> cacheFolder,
                                                     uintmax_t maxCacheBytes)
    : cacheFolder_(std::move(cacheFolder)), maxCacheBytes_(maxCacheBytes) {}

std::optional<RenderResult> SmartAudioMixdownRenderer::kept(
    std::optional<RenderResult> render) const {
    if (render)
        render::boundCacheFolder(render->url.parent_path(), ".wav", maxCacheBytes_, render->url);
    return render;
}

fs::path SmartAudioMixdownRenderer::folder() const {
    return cacheFolder_ ? *cacheFolder_ : AppStorageHelper::cachesDirectory() / "mixdowns";
}

float SmartAudioMixdownRenderer::softClip(float sample) {
    constexpr float knee = 0.7f;
    const float magnitude = std::abs(sample);
    if (magnitude < knee) return sample;
    const float shaped = knee + (1.0f - knee) * std::tanh((magnitude - knee) / (1.0f - knee));
    return std::copysign(shaped, sample);
}

std::optional<RenderResult> SmartAudioMixdownRenderer::render(
    const fs::path& source, const std::vector<BlockDecision>& blocks, double rampSeconds) const {
    return render(TakeAudio::file(source), blocks, rampSeconds);
}

std::optional<RenderResult> SmartAudioMixdownRenderer::renderSolo(const fs::path& source,
                                                                  int64_t channelIndex) const {
    return renderSolo(TakeAudio::file(source), channelIndex);
}

std::optional<RenderResult> SmartAudioMixdownRenderer::render(
    const TakeAudio& take, const std::vector<BlockDecision>& blocks, double rampSeconds) const {
    if (blocks.empty() || take.sources.empty()) return std::nullopt;
    // Named by everything the render is made of, so that a later run finds it again.
    render::ContentHash hash;
    hash.add(kRenderVersion);
    addTake(hash, take);
    hash.add(rampSeconds);
    for (const auto& block : blocks) {
        hash.add(block.startSeconds);
        hash.add(block.endSeconds);
        hash.add(block.activeTrack);
        hash.add(block.gainMultiplier);
    }
    const fs::path target = folder() / renderName("mixdown", hash.finish());
    if (auto hit = cached(target)) return hit;

    auto reader = take.open();
    if (!reader || reader->sampleRate() <= 0 || reader->frameCount() <= 0) return std::nullopt;
    const double rate = reader->sampleRate();
    const int channels = reader->channelCount();
    const double h = rampSeconds / 2;
    size_t j = 0;
    auto gainOf = [&](const BlockDecision& block, int channel) {
        return channel + 1 == block.activeTrack ? block.gainMultiplier : 0.0;
    };
    return kept(renderStereo(*reader, target, [&](int64_t frame, const float* samples) {
        const double t = static_cast<double>(frame) / rate;
        while (j + 1 < blocks.size() && blocks[j + 1].startSeconds - h <= t) ++j;
        const double start = blocks[j].startSeconds;
        const bool fading = j >= 1 && start - h <= t && t < start + h;
        double s = 0;
        if (fading) {
            const double u = (t - (start - h)) / ((start + h) - (start - h));
            s = u * u * (3 - 2 * u);
        }
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            double gain = gainOf(blocks[j], c);
            if (fading) {
                const double previous = gainOf(blocks[j - 1], c);
                gain = previous + s * (gain - previous);
            }
            sum += samples[c] * static_cast<float>(gain);
        }
        return softClip(sum);
    }));
}

std::optional<RenderResult> SmartAudioMixdownRenderer::renderSolo(const TakeAudio& take,
                                                                  int64_t channelIndex) const {
    if (take.sources.empty()) return std::nullopt;
    render::ContentHash hash;
    hash.add(std::string_view("solo"));
    hash.add(kRenderVersion);
    addTake(hash, take);
    hash.add(channelIndex);
    const fs::path target =
        folder() / renderName(("solo_ch" + std::to_string(channelIndex)).c_str(), hash.finish());
    if (auto hit = cached(target)) return hit;

    auto reader = take.open();
    if (!reader || reader->sampleRate() <= 0 || reader->frameCount() <= 0) return std::nullopt;
    const int64_t channel = channelIndex - 1;
    if (channel < 0 || channel >= reader->channelCount()) return std::nullopt;
    return kept(renderStereo(*reader, target,
                             [&](int64_t, const float* samples) { return samples[channel]; }));
}

}  // namespace korvel
