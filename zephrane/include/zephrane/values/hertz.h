#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/values/time.h"
#include "zephrane/xml/xml_context.h"

namespace zephrane {

// A whole-number rate in hertz, such as an audio sample rate; written as its decimal number.
struct Hertz {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Hertz";

    std::int64_t value = 0;

    static Hertz at44kHz() { return Hertz{44100}; }
    static Hertz at48kHz() { return Hertz{48000}; }

    // The duration of one sample, 1/value s; throws std::domain_error for a zero rate.
    Time frameDuration() const { return Time(1, value); }

    static std::optional<Hertz> parse(std::string_view text);
    static std::optional<Hertz> fromAttributeValue(std::string_view text,
                                                   const XMLContext& context);
    std::optional<std::string> attributeValue(const XMLContext& context) const;

    // Display text only ("48000 Hz").
    std::string description() const { return std::to_string(value) + " Hz"; }

    friend bool operator==(const Hertz&, const Hertz&) = default;
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::Hertz> {
    std::size_t operator()(const zephrane::Hertz& hertz) const noexcept {
        return std::hash<std::int64_t>{}(hertz.value);
    }
};
