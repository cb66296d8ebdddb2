#pragma once
// The audio enhancements of a source: "adjust-loudness", "adjust-noiseReduction" and
// "adjust-humReduction". Their numbers are stored and written unchanged.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "zephrane/xml/element.h"

namespace zephrane {

struct AdjustLoudness : Element<AdjustLoudness> {
    static constexpr std::string_view elementName = "adjust-loudness";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustLoudness";

    Attribute<double> amount{this, "amount"};
    Attribute<double> uniformity{this, "uniformity"};

    AdjustLoudness();
    AdjustLoudness(double amount, double uniformity) {
        this->amount = amount;
        this->uniformity = uniformity;
    }
};

struct AdjustNoiseReduction : Element<AdjustNoiseReduction> {
    static constexpr std::string_view elementName = "adjust-noiseReduction";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustNoiseReduction";

    Attribute<double> amount{this, "amount"};

    AdjustNoiseReduction();
    explicit AdjustNoiseReduction(double amount) { this->amount = amount; }
};

enum class HumFrequency { fiftyHz, sixtyHz };

template <>
struct RawValues<HumFrequency> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustHumReduction.Frequency";
    static constexpr std::array<std::pair<HumFrequency, std::int64_t>, 2> table{{
        {HumFrequency::fiftyHz, 50},
        {HumFrequency::sixtyHz, 60},
    }};
};

struct AdjustHumReduction : Element<AdjustHumReduction> {
    using Frequency = HumFrequency;
    static constexpr std::string_view elementName = "adjust-humReduction";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustHumReduction";

    Attribute<Frequency> frequency{this, "frequency"};

    AdjustHumReduction();
    explicit AdjustHumReduction(Frequency frequency) { this->frequency = frequency; }
};

}  // namespace zephrane
