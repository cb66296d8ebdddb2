#include "zephrane/values/decibels.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "zephrane/extensions/number_format.h"
#include "zephrane/values/number_text.h"
#include "zephrane/values/pattern.h"

namespace zephrane {

namespace {

const Pattern& decibelPattern() {
    static const Pattern pattern(R"(^(?<dbs>[-+]?[0-9]+(?:\.[0-9]+)?(?:e[+-][0-9]+)?)dB$)");
    return pattern;
}

// Tiny levels keep the shortest round-trip digits in exponent form ("1e-06", "2.5e-06"), and
// zero keeps its point ("0.0", "-0.0").
std::string tinyNumberText(double value) {
    if (value == 0) {
        return std::signbit(value) ? "-0.0" : "0.0";
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::optional<Decibels> Decibels::parse(std::string_view text) {
    const auto match = decibelPattern().matchGroups(text);
    if (!match) {
        return std::nullopt;
    }
    const auto number = parseFiniteDouble((*match)["dbs"].value_or(""));
    if (!number) {
        return std::nullopt;
    }
    return Decibels{*number};
}

Decibels Decibels::literal(std::string_view text) {
    if (auto value = parse(text)) {
        return *value;
    }
    throw std::invalid_argument("Does not match the pattern '<X>dB': " + std::string(text));
}

std::optional<Decibels> Decibels::fromAttributeValue(std::string_view text, const XMLContext&) {
    return parse(text);
}

std::optional<std::string> Decibels::attributeValue(const XMLContext&) const {
    return description();
}

std::string Decibels::description() const {
    const bool tiny = std::fabs(value) <= 1e-5;
    if (tiny) {
        return tinyNumberText(value) + "dB";
    }
    return decimalTextOrSymbol(value) + "dB";
}

}  // namespace zephrane

std::size_t std::hash<zephrane::Decibels>::operator()(const zephrane::Decibels& d) const noexcept {
    return std::hash<double>{}(d.value == 0 ? 0.0 : d.value);
}
