#include "zephrane/model/annotations/metadata.h"

#include <cmath>

#include "zephrane/extensions/number_format.h"
#include "zephrane/xml/element_children.h"

namespace zephrane {

MetadataType::Kind MetadataType::kind() const {
    if (text == "string") return Kind::string;
    if (text == "boolean") return Kind::boolean;
    if (text == "integer") return Kind::integer;
    if (text == "float") return Kind::floatingPoint;
    if (text == "date") return Kind::date;
    if (text == "timecode") return Kind::timecode;
    return Kind::unsupported;
}

MetadataValue MetadataValue::fromParts(const MetadataType& type,
                                       const std::optional<std::string>& value,
                                       const std::optional<std::vector<std::string>>& array) {
    const MetadataType::Kind kind = type.kind();
    if (kind == MetadataType::Kind::string) {
        if (value) return string(value);
        if (array) return MetadataValue::array(*array);
        return string(std::nullopt);
    }
    MetadataValue fallback = unsupported(type.text, value, array);
    if (!value) return fallback;
    switch (kind) {
        case MetadataType::Kind::boolean:
            if (*value == "1") return boolean(true);
            if (*value == "0") return boolean(false);
            break;
        case MetadataType::Kind::integer:
            if (std::optional<std::int64_t> n = parseInteger(*value)) return integer(*n);
            break;
        case MetadataType::Kind::floatingPoint:
            // Infinities and NaN have no text in the format: kept as read.
            if (std::optional<float> x = parseFloat(*value); x && std::isfinite(*x))
                return floatingPoint(*x);
            break;
        case MetadataType::Kind::date:
            if (std::optional<DateTime> d = DateTime::parse(*value)) return date(*d);
            break;
        case MetadataType::Kind::timecode:
            if (std::optional<Timecode> t = Timecode::parse(*value)) return timecode(*t);
            break;
        default:
            break;
    }
    return fallback;
}

MetadataString MetadataString::fromElement(const XMLNode& element, const XMLContext&) {
    return MetadataString(contentText(element).value_or(std::string()));
}

void MetadataString::prepare(XMLNode& element, const XMLContext&) const {
    addPCDATA(element, value);
}

MetadataArray::MetadataArray(const std::vector<std::string>& texts) {
    std::vector<MetadataString> list(texts.begin(), texts.end());
    strings = std::move(list);
}

std::vector<std::string> MetadataArray::toStringArray() const {
    std::vector<std::string> texts;
    for (const MetadataString& text : strings.get()) texts.push_back(text.value);
    return texts;
}

MetadataItem::MetadataItem(std::string key, std::optional<MetadataValue> value, bool editable,
                           std::optional<std::string> displayName,
                           std::optional<std::string> description,
                           std::optional<std::string> source) {
    this->key = std::move(key);
    setValue(value);
    this->editable = editable;
    this->displayName = std::move(displayName);
    this->descriptionText = std::move(description);
    this->source = std::move(source);
}

MetadataValue MetadataItem::value() const {
    std::optional<std::vector<std::string>> texts;
    if (const std::optional<MetadataArray>& array = array_.get()) texts = array->toStringArray();
    return MetadataValue::fromParts(type_.get(), value_.get(), texts);
}

void MetadataItem::setValue(const std::optional<MetadataValue>& newValue) {
    type_.reset();
    value_.reset();
    array_.reset();
    if (!newValue) return;
    const XMLContext context(maxFCPXMLVersion);
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, std::optional<std::string>>) {
                type_ = MetadataType::string();
                value_ = payload;
            } else if constexpr (std::is_same_v<T, bool>) {
                type_ = MetadataType::boolean();
                value_ = std::string(payload ? "1" : "0");
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                type_ = MetadataType::integer();
                value_ = std::to_string(payload);
            } else if constexpr (std::is_same_v<T, float>) {
                type_ = MetadataType::floatingPoint();
                value_ = formatDecimal(static_cast<double>(payload));
            } else if constexpr (std::is_same_v<T, DateTime>) {
                type_ = MetadataType::date();
                value_ = payload.attributeValue(context);
            } else if constexpr (std::is_same_v<T, Timecode>) {
                type_ = MetadataType::timecode();
                value_ = payload.attributeValue(context);
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                type_ = MetadataType::string();
                array_ = MetadataArray(payload);
            } else {
                type_ = MetadataType{payload.type};
                value_ = payload.value;
                if (payload.array) array_ = MetadataArray(*payload.array);
            }
        },
        newValue->variant());
}

}  // namespace zephrane
