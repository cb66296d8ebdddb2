#pragma once
// The analysis values "shot-type" and "stabilization-type": a single "value" attribute
// each. They are the items of an analysis marker and the values of the shot and
// stabilisation rules of smart collections.
#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

#include "zephrane/model/values/content_element.h"
#include "zephrane/xml/attribute_conversion.h"

namespace zephrane {

enum class ShotKind { onePerson, twoPersons, group, closeUp, mediumShot, wideShot };

template <>
struct RawValues<ShotKind> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ShotType";
    static constexpr std::array<std::pair<ShotKind, std::string_view>, 6> table{{
        {ShotKind::onePerson, "onePerson"},
        {ShotKind::twoPersons, "twoPersons"},
        {ShotKind::group, "group"},
        {ShotKind::closeUp, "closeUp"},
        {ShotKind::mediumShot, "mediumShot"},
        {ShotKind::wideShot, "wideShot"},
    }};
};

enum class StabilizationKind { excessiveShake };

template <>
struct RawValues<StabilizationKind> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.StabilizationType";
    static constexpr std::array<std::pair<StabilizationKind, std::string_view>, 1> table{{
        {StabilizationKind::excessiveShake, "excessiveShake"},
    }};
};

/// A value element holding one case of E in its "value" attribute. Reading fails with
/// missingAttribute("value") without it and invalidAttribute("value", text) for a text
/// that names no case.
template <class Self, class E>
struct AnalysisValue : ContentElement<Self> {
    using Kind = E;
    static constexpr std::array<std::string_view, 1> attributeNames{"value"};
    E value{};

    AnalysisValue() = default;
    AnalysisValue(E kind) : value(kind) {}  // NOLINT: a case is its value element

    static Self fromElement(const XMLNode& element, const XMLContext& context) {
        return Self(requiredRawAttributeValue<E>(element, "value", context));
    }
    void prepare(XMLNode& element, const XMLContext& context) const {
        element.setAttribute("value", std::string(rawValue(value)));
        (void)context;
    }

    friend bool operator==(const AnalysisValue&, const AnalysisValue&) = default;
};

struct ShotType : AnalysisValue<ShotType, ShotKind> {
    static constexpr std::string_view elementName = "shot-type";
    static constexpr std::string_view typeLabel = "ShotType";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ShotType";
    using AnalysisValue::AnalysisValue;
};

struct StabilizationType : AnalysisValue<StabilizationType, StabilizationKind> {
    static constexpr std::string_view elementName = "stabilization-type";
    static constexpr std::string_view typeLabel = "StabilizationType";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.StabilizationType";
    using AnalysisValue::AnalysisValue;
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::ShotType> {
    std::size_t operator()(const zephrane::ShotType& shot) const noexcept {
        return std::hash<int>{}(static_cast<int>(shot.value));
    }
};
template <>
struct std::hash<zephrane::StabilizationType> {
    std::size_t operator()(const zephrane::StabilizationType& type) const noexcept {
        return std::hash<int>{}(static_cast<int>(type.value));
    }
};
