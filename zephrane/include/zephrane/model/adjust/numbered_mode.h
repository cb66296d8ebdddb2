#pragma once
// Modes written as their number and display name, "3 (Dialogue)", and read back by the
// number alone (the panner and blend modes).
//
//     enum class PannerMode { ... };
//     template <> struct NumberedModes<PannerMode> {
//       static constexpr std::string_view qualifiedTypeName = "Zephrane.AdjustPanner.Mode";
//       static constexpr std::array<NumberedMode<PannerMode>, 11> table{{...}};
//     };
//
// A text that is not a number, optionally followed by one space and a parenthesised
// non-empty name without ")", or whose number names no mode, reads as no mode (no error).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/extensions/type_name.h"
#include "zephrane/xml/attribute_conversion.h"

namespace zephrane {

template <class E>
struct NumberedMode {
    E mode;
    std::int64_t number;
    std::string_view name;
};

template <class E>
struct NumberedModes;

template <class E>
concept NumberedModeEnum = std::is_enum_v<E> && requires {
    NumberedModes<E>::table;
    NumberedModes<E>::qualifiedTypeName;
};

/// The number of a mode text ("3", "3 (Music)", "03 (Dialogue)" give 3); nothing for any
/// text of another shape or a number beyond 64 bits.
std::optional<std::int64_t> modeTextNumber(std::string_view text);

template <NumberedModeEnum E>
std::optional<E> modeFromNumber(std::int64_t number) {
    for (const auto& entry : NumberedModes<E>::table) {
        if (entry.number == number) return entry.mode;
    }
    return std::nullopt;
}

template <NumberedModeEnum E>
const NumberedMode<E>& numberedMode(E mode) {
    for (const auto& entry : NumberedModes<E>::table) {
        if (entry.mode == mode) return entry;
    }
    return NumberedModes<E>::table.front();
}

template <NumberedModeEnum E>
std::int64_t modeNumber(E mode) {
    return numberedMode(mode).number;
}
template <NumberedModeEnum E>
std::string_view modeName(E mode) {
    return numberedMode(mode).name;
}
/// "<number> (<name>)"
template <NumberedModeEnum E>
std::string modeText(E mode) {
    const NumberedMode<E>& entry = numberedMode(mode);
    return std::to_string(entry.number) + " (" + std::string(entry.name) + ")";
}
template <NumberedModeEnum E>
std::optional<E> modeFromText(std::string_view text) {
    std::optional<std::int64_t> number = modeTextNumber(text);
    return number ? modeFromNumber<E>(*number) : std::nullopt;
}

template <NumberedModeEnum E>
struct TypeName<E> {
    static std::string qualified() { return std::string(NumberedModes<E>::qualifiedTypeName); }
};

template <NumberedModeEnum E>
struct AttributeCodec<E> {
    static std::optional<E> fromAttributeValue(std::string_view text, const XMLContext&) {
        return modeFromText<E>(text);
    }
    static std::optional<std::string> attributeValue(const E& mode, const XMLContext&) {
        return modeText(mode);
    }
};

}  // namespace zephrane
