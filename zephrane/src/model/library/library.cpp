#include "zephrane/model/library/library.h"

#include "zephrane/model/containers/item_payloads.h"

namespace zephrane {

std::vector<Event> Library::events() const { return payloadsOf<Event>(items.get()); }

std::optional<Event> Library::event(std::string_view name) const {
    return firstNamed<Event>(items.get(), name);
}

std::optional<LibraryColorProcessing> AttributeCodec<LibraryColorProcessing>::fromAttributeValue(
    std::string_view text, const XMLContext& context) {
    return readRawValue<LibraryColorProcessing, std::string>(
        text, context,
        [](const std::string& raw) { return fromRawValue<LibraryColorProcessing>(raw); },
        qualifiedTypeName<LibraryColorProcessing>());
}

std::optional<std::string> AttributeCodec<LibraryColorProcessing>::attributeValue(
    const LibraryColorProcessing& value, const XMLContext& context) {
    if (value == LibraryColorProcessing::wideHDR && context.version == FCPXMLVersion::v1_6) {
        return std::string(rawValue(LibraryColorProcessing::wide));
    }
    return std::string(rawValue(value));
}

}  // namespace zephrane
