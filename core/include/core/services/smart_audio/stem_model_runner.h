#pragma once

// The inference backend behind the machine-learning stem separator. The separator owns the
// signal path (decoding, 44.1 kHz mono, 60 s chunks, spectrograms, inverse transforms, stem
// files); a backend only compiles and loads a model and runs it on one chunk's spectrogram.
// The default build ships no backend, so the separator reports itself unavailable.
//
// Model contract: one input "spectrogram", shape [1, 1, 1025, 5168, 2] (batch, channel, bin,
// frame, real/imaginary), element [0, 0, f, t, c] at flat position (f × 5168 + t) × 2 + c; three
// outputs "speech", "music" and "sfx" of 1025 × 5168 × 2 32-bit floats in the same layout.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

struct StemModelTensor {
    enum class ElementType { float32, float16, int32, other };
    ElementType type = ElementType::float32;
    std::vector<int64_t> shape;
    std::vector<float> values;  // the elements, when `type` is float32

    int64_t elementCount() const;
};

class StemModelRunner {
  public:
    virtual ~StemModelRunner() = default;
    // Outputs by name, or none when the prediction fails. May throw; a throw counts as a
    // failed prediction.
    virtual std::optional<std::map<std::string, StemModelTensor>> predict(
        const StemModelTensor& spectrogram) = 0;
};

class StemModelBackend {
  public:
    virtual ~StemModelBackend() = default;
    // Compiles a model package into a folder of its own and returns that folder; none on
    // failure.
    virtual std::optional<std::filesystem::path> compile(const std::filesystem::path& package) = 0;
    // Loads a compiled model; null on failure.
    virtual std::unique_ptr<StemModelRunner> load(const std::filesystem::path& compiledModel) = 0;
};

}  // namespace korvel
