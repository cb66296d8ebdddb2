#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/services/detection/text_recognizer.h"

namespace korvel {

// Fields read from the text of a slate.
struct SlateFields {
    std::optional<std::string> scene;
    std::optional<std::string> take;
    std::optional<std::string> roll;
};

// How slate text is scored and read.
class SlateText {
  public:
    SlateText() = delete;

    // How much a picture's text looks like a slate, from 0 to 1: more text, slate words
    // ("scene", "take", "klappe" …) and a bare number such as 12 or 12a raise the score.
    static float score(std::span<const TextObservation> observations);

    // Scene, take and roll from slate lines in reading order; a later value replaces an earlier
    // one.
    static SlateFields readFields(std::span<const std::string> lines);

    // The value written after a line's label: after the first ":", else the second of two
    // pieces split once at the first run of white space.
    static std::optional<std::string> extractValue(std::string_view line);
};

}  // namespace korvel
