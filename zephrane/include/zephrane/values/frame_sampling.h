#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/xml/attribute_conversion.h"

namespace zephrane {

// How a retimed or conformed clip makes frames at the new rate.
enum class FrameSampling : int {
    floor,
    nearestNeighbor,
    frameBlending,
    opticalFlowClassic,
    opticalFlow,
    opticalFlowFrc,  // exists from format version 1.12 on
};

template <>
struct RawValues<FrameSampling> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FrameSampling";
    static constexpr std::array<std::pair<FrameSampling, std::string_view>, 6> table{{
        {FrameSampling::floor, "floor"},
        {FrameSampling::nearestNeighbor, "nearest-neighbor"},
        {FrameSampling::frameBlending, "frame-blending"},
        {FrameSampling::opticalFlowClassic, "optical-flow-classic"},
        {FrameSampling::opticalFlow, "optical-flow"},
        {FrameSampling::opticalFlowFrc, "optical-flow-frc"},
    }};
};

template <>
struct EnumAvailability<FrameSampling> {
    static FCPXMLVersionRange available(FrameSampling sampling) {
        return sampling == FrameSampling::opticalFlowFrc ? from(FCPXMLVersion::v1_12)
                                                         : allVersions();
    }
};

// Documents before 1.12 know no optical flow FRC: "optical-flow-frc" read from one is plain
// optical flow, and the value alone gives "optical-flow" there. An element holding it and
// written for such a version leaves the attribute out (its availability above), and the
// write counts it as left out. An unknown text is no value, never a failure.
template <>
struct AttributeCodec<FrameSampling> {
    static std::optional<FrameSampling> fromAttributeValue(std::string_view text,
                                                           const XMLContext& context);
    static std::optional<std::string> attributeValue(const FrameSampling& value,
                                                     const XMLContext& context);
};

}  // namespace zephrane
