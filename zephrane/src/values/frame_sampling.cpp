#include "zephrane/values/frame_sampling.h"

namespace zephrane {

std::optional<FrameSampling> AttributeCodec<FrameSampling>::fromAttributeValue(
    std::string_view text, const XMLContext& context) {
    const auto sampling = fromRawValue<FrameSampling>(std::string(text));
    if (sampling == FrameSampling::opticalFlowFrc && context.version < FCPXMLVersion::v1_12) {
        return FrameSampling::opticalFlow;
    }
    return sampling;
}

std::optional<std::string> AttributeCodec<FrameSampling>::attributeValue(
    const FrameSampling& value, const XMLContext& context) {
    if (value == FrameSampling::opticalFlowFrc && context.version < FCPXMLVersion::v1_12) {
        return rawValue(FrameSampling::opticalFlow);
    }
    return rawValue(value);
}

}  // namespace zephrane
