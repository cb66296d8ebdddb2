#include "zephrane/values/hertz.h"

#include "zephrane/extensions/number_format.h"

namespace zephrane {

std::optional<Hertz> Hertz::parse(std::string_view text) {
    if (const auto value = parseInteger(text)) {
        return Hertz{*value};
    }
    return std::nullopt;
}

std::optional<Hertz> Hertz::fromAttributeValue(std::string_view text, const XMLContext&) {
    return parse(text);
}

std::optional<std::string> Hertz::attributeValue(const XMLContext&) const {
    return std::to_string(value);
}

}  // namespace zephrane
