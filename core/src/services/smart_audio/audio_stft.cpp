#include "core/services/smart_audio/audio_stft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace korvel {
namespace {

std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

constexpr float kNorm = 0.022097086912079608f;  // 1/√2048

}  // namespace

struct AudioSTFT::Plans {
    float* frame = nullptr;         // nFFT real samples
    fftwf_complex* bins = nullptr;  // nFreq complex values
    fftwf_plan forward = nullptr;
    fftwf_plan backward = nullptr;

    Plans() {
        const std::lock_guard<std::mutex> guard(plannerLock());
        frame = fftwf_alloc_real(nFFT);
        bins = fftwf_alloc_complex(nFreq);
        forward = fftwf_plan_dft_r2c_1d(nFFT, frame, bins, FFTW_ESTIMATE);
        backward = fftwf_plan_dft_c2r_1d(nFFT, bins, frame, FFTW_ESTIMATE);
    }
    ~Plans() {
        const std::lock_guard<std::mutex> guard(plannerLock());
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(backward);
        fftwf_free(frame);
        fftwf_free(bins);
    }
};

AudioSTFT::AudioSTFT() : plans_(std::make_unique<Plans>()), window_(nFFT) {
    const float step = 0.0030679615f;  // 2π/2048 in single precision
    for (int i = 0; i < nFFT; ++i) {
        window_[static_cast<size_t>(i)] = 0.5f * (1.0f - std::cos(static_cast<float>(i) * step));
    }
}

AudioSTFT::~AudioSTFT() = default;

Spectrogram AudioSTFT::transform(std::span<const float> x) {
    Spectrogram out;
    const auto n = static_cast<int64_t>(x.size());
    if (n == 0) return out;
    constexpr int64_t pad = nFFT / 2;
    // Centre the frames: mirror images without the edge sample, clamped for short inputs.
    auto padded = [&](int64_t i) -> float {
        if (i < pad) return x[static_cast<size_t>(std::min(n - 1, pad - i))];
        if (i < pad + n) return x[static_cast<size_t>(i - pad)];
        return x[static_cast<size_t>(std::max<int64_t>(0, n - 2 - (i - pad - n)))];
    };
    out.nTime = frameCount(n);
    const auto cells = static_cast<size_t>(nFreq * out.nTime);
    out.real.assign(cells, 0.0f);
    out.imag.assign(cells, 0.0f);
    for (int64_t t = 0; t < out.nTime; ++t) {
        for (int m = 0; m < nFFT; ++m) {
            plans_->frame[m] = padded(t * hop + m) * window_[static_cast<size_t>(m)];
        }
        fftwf_execute(plans_->forward);
        for (int k = 0; k < nFreq; ++k) {
            const auto at = static_cast<size_t>(k * out.nTime + t);
            out.real[at] = plans_->bins[k][0] * kNorm;
            out.imag[at] = (k == 0 || k == nFreq - 1) ? 0.0f : plans_->bins[k][1] * kNorm;
        }
    }
    return out;
}

std::vector<float> AudioSTFT::inverse(std::span<const float> real, std::span<const float> imag,
                                      int64_t nTime, int64_t outputLength) {
    std::vector<float> out(static_cast<size_t>(std::max<int64_t>(outputLength, 0)), 0.0f);
    const auto cells = static_cast<size_t>(nFreq * std::max<int64_t>(nTime, 0));
    if (outputLength <= 0 || nTime <= 0 || real.size() < cells || imag.size() < cells) return out;

    const auto span = static_cast<size_t>((nTime - 1) * hop + nFFT);
    std::vector<float> acc(span, 0.0f), weight(span, 0.0f);
    for (int64_t t = 0; t < nTime; ++t) {
        for (int k = 0; k < nFreq; ++k) {
            const auto at = static_cast<size_t>(k * nTime + t);
            plans_->bins[k][0] = real[at];
            plans_->bins[k][1] = (k == 0 || k == nFreq - 1) ? 0.0f : imag[at];
        }
        // FFTW's inverse is unnormalised: (1/2048)·√2048·Σ = Σ / √2048.
        fftwf_execute(plans_->backward);
        const auto base = static_cast<size_t>(t * hop);
        for (int m = 0; m < nFFT; ++m) {
            const float w = window_[static_cast<size_t>(m)];
            acc[base + m] += w * plans_->frame[m] * kNorm;
            weight[base + m] += w * w;
        }
    }
    constexpr size_t pad = nFFT / 2;
    for (size_t j = 0; j < out.size() && j + pad < span; ++j) {
        if (weight[j + pad] > 1e-8f) out[j] = acc[j + pad] / weight[j + pad];
    }
    return out;
}

}  // namespace korvel
