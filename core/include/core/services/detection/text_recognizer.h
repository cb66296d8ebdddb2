#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/services/detection/gray_image.h"

namespace korvel {

enum class TextRecognitionLevel { fast, accurate };

struct TextRecognitionRequest {
    TextRecognitionLevel level = TextRecognitionLevel::fast;
    bool usesLanguageCorrection = false;
    // Language codes such as "en" and "de"; empty means the recognizer's default.
    std::vector<std::string> languages;
};

// One piece of text found in a picture (about one line), with the recognizer's best reading.
struct TextObservation {
    std::optional<std::string> bestCandidate;
};

// Reads text in a picture. Implementations need not be thread-safe; their owner serialises calls.
class TextRecognizer {
  public:
    virtual ~TextRecognizer() = default;
    // The observations in reading order, or nothing when the recognition fails.
    virtual std::optional<std::vector<TextObservation>> recognize(
        const GrayImage& image, const TextRecognitionRequest& request) = 0;
};

}  // namespace korvel
