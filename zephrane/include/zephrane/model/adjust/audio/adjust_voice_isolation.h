#pragma once
// "adjust-voiceIsolation": the strength of voice isolation on a source's audio.
#include <string_view>

#include "zephrane/xml/element.h"

namespace zephrane {

struct AdjustVoiceIsolation : Element<AdjustVoiceIsolation> {
    static constexpr std::string_view elementName = "adjust-voiceIsolation";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustVoiceIsolation";

    Attribute<double> amount{this, "amount"};

    AdjustVoiceIsolation();
    explicit AdjustVoiceIsolation(double amount) { this->amount = amount; }
};

}  // namespace zephrane
