#include "core/services/smart_audio/take_audio_reader.h"

#include <algorithm>
#include <cmath>

namespace korvel {

std::optional<TakeAudioReader> TakeAudioReader::open(const std::vector<Source>& sources,
                                                     int channels) {
    TakeAudioReader take;
    for (const Source& source : sources) {
        auto reader = AudioFileReader::open(source.file);
        if (!reader || reader->frameCount() <= 0 || reader->sampleRate() <= 0) continue;
        if (take.parts_.empty()) {
            take.sampleRate_ = reader->sampleRate();
            take.channels_ = channels >= 1 ? channels : reader->channelCount();
        } else if (std::fabs(reader->sampleRate() - take.sampleRate_) > 1e-6) {
            continue;
        }
        std::vector<std::optional<int>> outputs = source.outputChannels;
        if (outputs.empty())
            for (int c = 0; c < reader->channelCount(); ++c)
                outputs.push_back(c < take.channels_ ? std::optional<int>(c) : std::nullopt);
        outputs.resize(static_cast<size_t>(reader->channelCount()));
        for (auto& output : outputs)
            if (output && (*output < 0 || *output >= take.channels_)) output.reset();
        const int64_t start = std::max<int64_t>(source.startFrame, 0);
        take.frames_ = std::max(take.frames_, start + reader->frameCount());
        take.parts_.push_back({std::move(*reader), start, std::move(outputs)});
    }
    if (take.parts_.empty()) return std::nullopt;
    std::stable_sort(take.parts_.begin(), take.parts_.end(),
                     [](const Part& a, const Part& b) { return a.startFrame < b.startFrame; });
    return take;
}

int64_t TakeAudioReader::read(float* out, int64_t frames) {
    frames = std::min(frames, frames_ - position_);
    if (frames <= 0) return 0;
    const auto width = static_cast<size_t>(channels_);
    std::fill(out, out + static_cast<size_t>(frames) * width, 0.0f);
    const int64_t end = position_ + frames;
    for (Part& part : parts_) {
        if (part.ended || part.startFrame >= end) continue;
        const int64_t from = std::max(position_, part.startFrame + part.readFrames);
        if (from >= end) continue;
        const int fileChannels = part.reader.channelCount();
        const int64_t wanted = end - from;
        scratch_.resize(static_cast<size_t>(wanted) * static_cast<size_t>(fileChannels));
        const int64_t got = part.reader.read(scratch_.data(), wanted);
        if (got < 0) return -1;
        if (got < wanted) part.ended = true;
        part.readFrames += got;
        const int64_t at = from - position_;
        for (int64_t f = 0; f < got; ++f) {
            const float* in = scratch_.data() + f * fileChannels;
            float* row = out + static_cast<size_t>(at + f) * width;
            for (int c = 0; c < fileChannels; ++c)
                if (const auto& output = part.outputChannels[static_cast<size_t>(c)])
                    row[*output] = in[c];
        }
    }
    position_ = end;
    return frames;
}

}  // namespace korvel
