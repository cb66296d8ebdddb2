#pragma once

// Short-time Fourier transform of mono audio and its inverse, in the spectrogram format of the
// stem-separation model: 2,048-point frames every 512 samples, periodic Hann window, frames
// centred by reflecting 1,024 samples at each end, spectra scaled by 1/√2048.
//
// A spectrogram is bin-major: bin k (0 … 1024) of frame t sits at k × nTime + t. The imaginary
// parts of bins 0 and 1024 are 0 in a transform's output and ignored by the inverse.
//
// FFTW plans are made and destroyed under one process-wide lock (the planner is not
// thread-safe); a value's transforms may run on any one thread at a time.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace korvel {

struct Spectrogram {
    std::vector<float> real;
    std::vector<float> imag;
    int64_t nTime = 0;
};

class AudioSTFT {
  public:
    static constexpr int nFFT = 2048;
    static constexpr int hop = 512;
    static constexpr int nFreq = nFFT / 2 + 1;

    AudioSTFT();
    ~AudioSTFT();
    AudioSTFT(const AudioSTFT&) = delete;
    AudioSTFT& operator=(const AudioSTFT&) = delete;

    // ⌊n ÷ 512⌋ + 1 frames for n ≥ 1 samples; an empty input gives an empty spectrogram.
    Spectrogram transform(std::span<const float> samples);
    // Exactly `outputLength` samples; 0 where no frame reaches. The planes must hold
    // nFreq × nTime values each (shorter planes give silence).
    std::vector<float> inverse(std::span<const float> real, std::span<const float> imag,
                               int64_t nTime, int64_t outputLength);

    static int64_t frameCount(int64_t samples) { return samples / hop + 1; }
    const std::vector<float>& window() const { return window_; }

  private:
    struct Plans;
    std::unique_ptr<Plans> plans_;
    std::vector<float> window_;
};

}  // namespace korvel
