#pragma once

// The pluggable stem separation: everything that needs dialogue, music and effects stems talks
// to `AudioStemSeparator` and receives the three files as `SeparatedStems`.

#include <filesystem>
#include <optional>

namespace korvel {

// Three WAV files that belong together, with their common rate and length. The record owns no
// audio; whoever wrote the files decides how long they live.
struct SeparatedStems {
    std::filesystem::path dialogueURL;
    std::filesystem::path musicURL;
    std::filesystem::path effectsURL;
    double sampleRate = 0;
    double durationSeconds = 0;

    friend bool operator==(const SeparatedStems&, const SeparatedStems&) = default;
};

// A separator serialises its own work. `isAvailable` may be read from any thread at any time.
class AudioStemSeparator {
  public:
    virtual ~AudioStemSeparator() = default;
    // True when `separate` can produce stems now.
    virtual bool isAvailable() const = 0;
    // The stems of a file, or none when there are none for it. May throw when the model input
    // cannot be built.
    virtual std::optional<SeparatedStems> separate(const std::filesystem::path& audioURL) = 0;
};

// Never produces stems: what the system uses until a real separator is ready.
class StubStemSeparator final : public AudioStemSeparator {
  public:
    bool isAvailable() const override { return false; }
    std::optional<SeparatedStems> separate(const std::filesystem::path&) override {
        return std::nullopt;
    }
};

}  // namespace korvel
