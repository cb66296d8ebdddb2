#include "zephrane/model/values/data.h"

#include "zephrane/xml/element.h"
#include "zephrane/xml/element_attributes.h"

namespace zephrane {

Data Data::fromElement(const XMLNode& element, const XMLContext&) {
    const auto content = contentText(element);
    if (!content) {
        throw FCPXMLError::invalidElement(std::string(elementName), "it has no content.");
    }
    return Data{element.attribute("key"), *content};
}

void Data::prepare(XMLNode& element, const XMLContext& context) const {
    // Plain text, escaped on writing: a "&" or "<" in the payload never turns into markup.
    addPCDATA(element, value);
    addAttribute<std::string>(element, "key", key, std::nullopt, context);
}

}  // namespace zephrane

std::size_t std::hash<zephrane::Data>::operator()(const zephrane::Data& data) const noexcept {
    std::size_t seed = data.key ? 1 : 0;
    seed = zephrane::combineHash(seed, std::hash<std::string>{}(data.key.value_or("")));
    return zephrane::combineHash(seed, std::hash<std::string>{}(data.value));
}
