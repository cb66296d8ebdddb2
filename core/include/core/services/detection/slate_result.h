#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// How a clap time was found.
enum class ClapMethod {
    audioTransient,  // "Audio"
    visualSlate,     // "Visual"
    manual,          // "Manual"
};

std::string_view rawValue(ClapMethod method);
// Any text other than the three raw values yields no value.
std::optional<ClapMethod> clapMethodFromRawValue(std::string_view raw);

// What the slate search found in a clip and its recording. Every field is empty by default.
struct SlateResult {
    std::optional<double> clapPointSeconds;
    std::optional<ClapMethod> clapMethod;
    std::optional<double> slateFrameTime;
    std::optional<std::string> ocrScene;
    std::optional<std::string> ocrTake;
    std::optional<std::string> ocrRoll;

    bool hasClap() const { return clapPointSeconds.has_value(); }
    bool hasSlate() const { return slateFrameTime.has_value(); }
    // A roll alone does not count as a reading.
    bool hasOCR() const { return ocrScene.has_value() || ocrTake.has_value(); }
};

}  // namespace korvel
