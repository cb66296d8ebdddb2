#pragma once
// "adjust-conform": how a clip's picture is fitted into the project frame.
#include <array>
#include <string_view>
#include <utility>

#include "zephrane/xml/element.h"

namespace zephrane {

enum class ConformType { fit, fill, none };

template <>
struct RawValues<ConformType> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustConform.ConformType";
    static constexpr std::array<std::pair<ConformType, std::string_view>, 3> table{{
        {ConformType::fit, "fit"},
        {ConformType::fill, "fill"},
        {ConformType::none, "none"},
    }};
};

struct AdjustConform : Element<AdjustConform> {
    using ConformType = zephrane::ConformType;
    static constexpr std::string_view elementName = "adjust-conform";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustConform";

    Attribute<ConformType> type{this, "type", defaultValue(ConformType::fit)};

    AdjustConform();
    explicit AdjustConform(ConformType type) { this->type = type; }
};

/// "Fit", "Fill", "None".
std::string_view conformTypeDescription(ConformType type);

}  // namespace zephrane
