#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/xml/xml_context.h"

namespace zephrane {

// A level in decibels, written "-6dB", "0.0dB" or "1e-06dB".
struct Decibels {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Decibels";

    double value = 0;

    // An optional sign, digits, an optional fraction, an optional lower-case exponent with a
    // sign, then "dB".
    static std::optional<Decibels> parse(std::string_view text);
    // A level written in the program; a text that is not one is a programming error
    // (std::invalid_argument "Does not match the pattern '<X>dB': " and the text).
    static Decibels literal(std::string_view text);

    static std::optional<Decibels> fromAttributeValue(std::string_view text,
                                                      const XMLContext& context);
    std::optional<std::string> attributeValue(const XMLContext& context) const;

    std::string description() const;

    friend bool operator==(const Decibels& a, const Decibels& b) { return a.value == b.value; }
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::Decibels> {
    std::size_t operator()(const zephrane::Decibels& decibels) const noexcept;
};
