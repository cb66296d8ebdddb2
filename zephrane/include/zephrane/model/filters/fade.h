#pragma once
// "fadeIn" and "fadeOut": the curve and length of a fade at the start or end of a
// parameter (or of a mute).
#include <array>
#include <string_view>
#include <utility>

#include "zephrane/values/time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class FadeType { linear, easeIn, easeOut, easeInOut };

template <>
struct RawValues<FadeType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FadeType";
    static constexpr std::array<std::pair<FadeType, std::string_view>, 4> table{{
        {FadeType::linear, "linear"},
        {FadeType::easeIn, "easeIn"},
        {FadeType::easeOut, "easeOut"},
        {FadeType::easeInOut, "easeInOut"},
    }};
};

/// A fade-in writes its type whenever one is stored, its default included.
struct FadeIn : Element<FadeIn> {
    static constexpr std::string_view elementName = "fadeIn";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FadeIn";

    Attribute<FadeType> type{this, "type", defaultValue(FadeType::easeIn), AttributeOutput::always};
    Attribute<Time> duration{this, "duration"};

    FadeIn();
    FadeIn(FadeType type, Time duration) {
        this->type = type;
        this->duration = std::move(duration);
    }
};

/// A fade-out writes its type only when it differs from easeOut.
struct FadeOut : Element<FadeOut> {
    static constexpr std::string_view elementName = "fadeOut";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FadeOut";

    Attribute<FadeType> type{this, "type", defaultValue(FadeType::easeOut)};
    Attribute<Time> duration{this, "duration"};

    FadeOut();
    FadeOut(FadeType type, Time duration) {
        this->type = type;
        this->duration = std::move(duration);
    }
};

}  // namespace zephrane
