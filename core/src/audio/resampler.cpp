#include "core/audio/resampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <stdexcept>

#include "platform/ffmpeg_library.h"

namespace korvel {

struct MonoResampler::Context {
    SwrContext* swr = nullptr;
    ~Context() {
        if (swr) lazy::av().swr_free(&swr);
    }
};

MonoResampler::MonoResampler(int inputRate, int outputRate)
    : context_(std::make_unique<Context>()) {
    if (inputRate <= 0 || outputRate <= 0) throw std::runtime_error("invalid sample rate");
    if (inputRate == outputRate) return;
    lazy::ffmpeg().require();
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (lazy::av().swr_alloc_set_opts2(&context_->swr, &mono, AV_SAMPLE_FMT_FLT, outputRate, &mono,
                                       AV_SAMPLE_FMT_FLT, inputRate, 0, nullptr) < 0 ||
        lazy::av().swr_init(context_->swr) < 0) {
        throw std::runtime_error("cannot set up the resampler");
    }
}

MonoResampler::~MonoResampler() = default;

void MonoResampler::push(std::span<const float> input, std::vector<float>& out) {
    if (context_->swr == nullptr) {
        out.insert(out.end(), input.begin(), input.end());
        return;
    }
    const int inCount = static_cast<int>(input.size());
    const int room = lazy::av().swr_get_out_samples(context_->swr, inCount);
    if (room <= 0) return;
    const size_t base = out.size();
    out.resize(base + static_cast<size_t>(room));
    auto* dst = reinterpret_cast<uint8_t*>(out.data() + base);
    const auto* src = reinterpret_cast<const uint8_t*>(input.data());
    const int got =
        lazy::av().swr_convert(context_->swr, &dst, room, inCount > 0 ? &src : nullptr, inCount);
    out.resize(base + static_cast<size_t>(got > 0 ? got : 0));
}

void MonoResampler::flush(std::vector<float>& out) {
    if (context_->swr == nullptr) return;
    push({}, out);
}

}  // namespace korvel
