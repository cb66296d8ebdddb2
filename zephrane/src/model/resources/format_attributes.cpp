#include "zephrane/model/resources/format_attributes.h"

#include "zephrane/validate/validate.h"

namespace zephrane {

std::optional<Projection> AttributeCodec<Projection>::fromAttributeValue(
    std::string_view text, const XMLContext& context) {
    return readRawValue<Projection, std::string>(
        text, context, [](const std::string& raw) { return fromRawValue<Projection>(raw); },
        qualifiedTypeName<Projection>());
}

std::optional<std::string> AttributeCodec<Projection>::attributeValue(const Projection& value,
                                                                      const XMLContext& context) {
    if (!EnumAvailability<Projection>::available(value).contains(context.version)) {
        throw FCPXMLError::invalidValue(
            rawValue(value),
            "it is not available in " + std::string(zephrane::rawValue(context.version)));
    }
    return rawValue(value);
}

}  // namespace zephrane

namespace zephrane {

void validate(Projection value, const Require& require) {
    FCPXMLVersionRange range = EnumAvailability<Projection>::available(value);
    if (range.contains(require.context().version)) return;
    std::string actual = "it is available " + std::string(rawValue(range.lower())) + "..." +
                         std::string(rawValue(range.upper()));
    require.that(rawValue(value), Require::Separator::dot,
                 "available " + std::string(rawValue(require.context().version)), actual);
}

}  // namespace zephrane
