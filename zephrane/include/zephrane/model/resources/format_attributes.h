#pragma once
// The enumerated attribute values of a video format: field order, projection, stereoscopic
// layout and hero eye. Assets use the last three as overrides.
#include <array>
#include <string_view>
#include <utility>

#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/xml/attribute_conversion.h"

namespace zephrane {

class Require;

enum class FieldOrder { progressive, upperFirst, lowerFirst };

template <>
struct RawValues<FieldOrder> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FieldOrder";
    static constexpr std::array<std::pair<FieldOrder, std::string_view>, 3> table{{
        {FieldOrder::progressive, "progressive"},
        {FieldOrder::upperFirst, "upper first"},
        {FieldOrder::lowerFirst, "lower first"},
    }};
};

/// Spherical projection; the fisheye forms exist from 1.9 on.
enum class Projection { none, equirectangular, fisheye, backToBackFisheye, cubic };

template <>
struct RawValues<Projection> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Projection";
    static constexpr std::array<std::pair<Projection, std::string_view>, 5> table{{
        {Projection::none, "none"},
        {Projection::equirectangular, "equirectangular"},
        {Projection::fisheye, "fisheye"},
        {Projection::backToBackFisheye, "back-to-back fisheye"},
        {Projection::cubic, "cubic"},
    }};
};

template <>
struct EnumAvailability<Projection> {
    static FCPXMLVersionRange available(Projection value) {
        if (value == Projection::fisheye || value == Projection::backToBackFisheye) {
            return from(FCPXMLVersion::v1_9);
        }
        return allVersions();
    }
};

/// The projection's text, refused for a version that lacks the case:
/// invalidValue "it is not available in <version>".
template <>
struct AttributeCodec<Projection> {
    static std::optional<Projection> fromAttributeValue(std::string_view text,
                                                        const XMLContext& context);
    static std::optional<std::string> attributeValue(const Projection& value,
                                                     const XMLContext& context);
};

/// Records a violation when the projection does not exist in the validated version.
void validate(Projection value, const Require& require);

/// An asset's projection override: the same texts, all of them in every version that has
/// the override (1.7 on), where a format's projection gains the fisheye cases only in 1.9.
enum class ProjectionOverride { none, equirectangular, fisheye, backToBackFisheye, cubic };

template <>
struct RawValues<ProjectionOverride> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ProjectionOverride";
    static constexpr std::array<std::pair<ProjectionOverride, std::string_view>, 5> table{{
        {ProjectionOverride::none, "none"},
        {ProjectionOverride::equirectangular, "equirectangular"},
        {ProjectionOverride::fisheye, "fisheye"},
        {ProjectionOverride::backToBackFisheye, "back-to-back fisheye"},
        {ProjectionOverride::cubic, "cubic"},
    }};
};

enum class Stereoscopic { mono, sideBySide, overUnder };

template <>
struct RawValues<Stereoscopic> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Stereoscopic";
    static constexpr std::array<std::pair<Stereoscopic, std::string_view>, 3> table{{
        {Stereoscopic::mono, "mono"},
        {Stereoscopic::sideBySide, "side by side"},
        {Stereoscopic::overUnder, "over under"},
    }};
};

enum class HeroEye { left, right };

template <>
struct RawValues<HeroEye> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.HeroEye";
    static constexpr std::array<std::pair<HeroEye, std::string_view>, 2> table{{
        {HeroEye::left, "left"},
        {HeroEye::right, "right"},
    }};
};

}  // namespace zephrane
