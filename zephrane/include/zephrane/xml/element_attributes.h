#pragma once
// Reading and writing named attributes of an XML element through their text forms.
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/xml/attribute_conversion.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

/// Converts a text; a conversion failure e becomes invalidAttribute(name, text, e).
template <AttributeConvertible T>
std::optional<T> createAttribute(std::string_view name, std::string_view text,
                                 const XMLContext& context) {
    try {
        return AttributeCodec<T>::fromAttributeValue(text, context);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw FCPXMLError::invalidAttribute(std::string(name), std::string(text),
                                            std::current_exception());
    }
}

namespace detail {
/// Whether a converted value holds nothing (an optional type converting to an empty one).
template <class T>
bool holdsNothing(const std::optional<T>& value) {
    if (!value) return true;
    if constexpr (IsOptional<T>::value) return !value->has_value();
    return false;
}
}  // namespace detail

/// The optional read: the converted value; the default when the attribute is missing. A
/// present text that converts to nothing is an error (invalidAttribute), never an absent
/// value: a document whose value cannot be read must not lose it silently.
template <AttributeConvertible T>
std::optional<T> attributeValue(const XMLNode& element, std::string_view name,
                                std::optional<T> defaultValue, const XMLContext& context) {
    const std::optional<std::string_view> text = element.attributeView(name);
    if (!text) return defaultValue;
    std::optional<T> value = createAttribute<T>(name, *text, context);
    if (detail::holdsNothing(value)) {
        throw FCPXMLError::invalidAttribute(std::string(name), std::string(*text));
    }
    return value;
}

/// The required read: missingAttribute when absent, invalidAttribute when the text does
/// not convert (wrapping the conversion's own invalidAttribute when it failed).
template <AttributeConvertible T>
T requiredAttributeValue(const XMLNode& element, std::string_view name, const XMLContext& context) {
    const std::optional<std::string_view> text = element.attributeView(name);
    if (!text) throw FCPXMLError::missingAttribute(std::string(name));
    std::optional<T> value;
    try {
        value = createAttribute<T>(name, *text, context);
    } catch (const FCPXMLError&) {
        throw FCPXMLError::invalidAttribute(std::string(name), std::string(*text),
                                            std::current_exception());
    }
    if (!value) throw FCPXMLError::invalidAttribute(std::string(name), std::string(*text));
    return std::move(*value);
}

/// The reads of raw-value enumerations by their raw text: a text of the raw type that names
/// no member fails with invalidAttribute(name, text) without an underlying error (the
/// raw type's own conversion failures pass through). The required form fails with
/// missingAttribute when the attribute is absent; the other yields the default then.
template <RawValueEnum E>
std::optional<E> rawAttributeValue(const XMLNode& element, std::string_view name,
                                   std::optional<E> defaultValue, const XMLContext& context) {
    std::optional<RawTypeOf<E>> raw =
        attributeValue<RawTypeOf<E>>(element, name, std::nullopt, context);
    if (!raw) return defaultValue;
    std::optional<E> value = fromRawValue<E>(*raw);
    if (!value) {
        throw FCPXMLError::invalidAttribute(
            std::string(name), AttributeCodec<RawTypeOf<E>>::attributeValue(*raw, context));
    }
    return value;
}
template <RawValueEnum E>
E requiredRawAttributeValue(const XMLNode& element, std::string_view name,
                            const XMLContext& context) {
    RawTypeOf<E> raw = requiredAttributeValue<RawTypeOf<E>>(element, name, context);
    std::optional<E> value = fromRawValue<E>(raw);
    if (!value) {
        throw FCPXMLError::invalidAttribute(
            std::string(name), AttributeCodec<RawTypeOf<E>>::attributeValue(raw, context));
    }
    return *value;
}

/// The write: nothing for an absent value or one equal to the given default; otherwise the
/// value's text, when it has one. A failure leaves the element unchanged.
template <AttributeConvertible T>
void addAttribute(XMLNode& element, std::string_view name, const std::optional<T>& value,
                  const std::optional<T>& defaultValue, const XMLContext& context) {
    if (!value) return;
    if (defaultValue && *value == *defaultValue) return;
    std::optional<std::string> text = AttributeCodec<T>::attributeValue(*value, context);
    if (!text) return;
    element.setAttribute(std::string(name), std::move(*text));
}

/// The plain text of an attribute, or the default.
inline std::optional<std::string> attributeText(
    const XMLNode& element, std::string_view name,
    std::optional<std::string> defaultValue = std::nullopt) {
    std::optional<std::string> text = element.attribute(name);
    return text ? text : defaultValue;
}

}  // namespace zephrane
