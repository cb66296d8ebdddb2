#pragma once
// Text forms of attribute values.
//
// A type T is attribute-convertible through AttributeCodec<T>. For a value type of the
// model the primary template forwards to members of T:
//
//     struct Hertz {
//       static constexpr std::string_view qualifiedTypeName = "Zephrane.Hertz";
//       // Nothing: the text is not a form of the type. May throw FCPXMLError.
//       static std::optional<Hertz> fromAttributeValue(std::string_view text, const XMLContext&);
//       // Nothing: the attribute is not written. May throw.
//       std::optional<std::string> attributeValue(const XMLContext&) const;
//     };
//
// Enumerations with raw texts specialise RawValues and get the raw-value conversion
// (with its exact error texts) for free:
//
//     enum class FadeType { linear, easeIn, easeOut, easeInOut };
//     template <> struct RawValues<FadeType> {
//       static constexpr std::string_view qualifiedTypeName = "Zephrane.FadeType";
//       static constexpr std::array<std::pair<FadeType, std::string_view>, 4> table{{
//           {FadeType::linear, "linear"}, {FadeType::easeIn, "easeIn"},
//           {FadeType::easeOut, "easeOut"}, {FadeType::easeInOut, "easeInOut"}}};
//     };
//
// (An integer raw type uses std::pair<E, std::int64_t>.) A struct with a raw value, i.e.
// `Raw rawValue() const` and `static std::optional<T> fromRawValue(const Raw&)` plus
// qualifiedTypeName, and no fromAttributeValue of its own, gets the same conversion.
//
// Built in: signed integers (std::int64_t is "Int"), double, float, bool, std::string,
// std::optional<T> and std::vector<T> of convertible T.
#include <array>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zephrane/extensions/number_format.h"
#include "zephrane/extensions/type_name.h"
#include "zephrane/extensions/value_description.h"
#include "zephrane/fcpxml_error.h"
#include "zephrane/xml/xml_context.h"

namespace zephrane {

template <class T>
struct AttributeCodec;

/// A type with an attribute text form.
template <class T>
concept AttributeConvertible = requires(std::string_view text, const XMLContext& context,
                                        const T& value) {
    { AttributeCodec<T>::fromAttributeValue(text, context) } -> std::same_as<std::optional<T>>;
    {
        AttributeCodec<T>::attributeValue(value, context)
        } -> std::same_as<std::optional<std::string>>;
};

// ---------------------------------------------------------------------------------------
// Raw values

template <class E>
struct RawValues;  // specialised per enumeration, see the header comment

template <class E>
concept RawValueEnum = std::is_enum_v<E> && requires {
    RawValues<E>::table;
    { RawValues<E>::qualifiedTypeName } -> std::convertible_to<std::string_view>;
};

template <RawValueEnum E>
struct TypeName<E> {
    static std::string qualified() { return std::string(RawValues<E>::qualifiedTypeName); }
};

/// The raw type of an enumeration: std::string for text tables, std::int64_t for numbers.
template <RawValueEnum E>
using RawTypeOf = std::conditional_t<std::is_integral_v<typename std::remove_cvref_t<
                                         decltype(RawValues<E>::table)>::value_type::second_type>,
                                     std::int64_t, std::string>;

template <RawValueEnum E>
RawTypeOf<E> rawValue(E value) {
    for (const auto& entry : RawValues<E>::table) {
        if (entry.first == value) return RawTypeOf<E>(entry.second);
    }
    return RawTypeOf<E>{};
}

template <RawValueEnum E>
std::optional<E> fromRawValue(const RawTypeOf<E>& raw) {
    for (const auto& entry : RawValues<E>::table) {
        if (RawTypeOf<E>(entry.second) == raw) return entry.first;
    }
    return std::nullopt;
}

/// A struct with a raw value (see the header comment).
template <class T>
concept RawRepresentable = HasQualifiedTypeName<T> && requires(const T& value) {
    value.rawValue();
    { T::fromRawValue(value.rawValue()) } -> std::same_as<std::optional<T>>;
};

/// The raw-value conversion: the raw type's reading, then the member lookup. Never yields
/// nothing: "it is not a recognised value for <qualified name>" from either step.
template <class T, class Raw, class Lookup>
std::optional<T> readRawValue(std::string_view text, const XMLContext& context, Lookup&& lookup,
                              const std::string& qualifiedName) {
    std::optional<Raw> raw = AttributeCodec<Raw>::fromAttributeValue(text, context);
    if (!raw) {
        throw FCPXMLError::invalidValue(
            std::string(text), "it is not a recognised value for " + qualifiedTypeName<Raw>());
    }
    std::optional<T> value = lookup(*raw);
    if (!value) {
        throw FCPXMLError::invalidValue(describeValue(*raw),
                                        "it is not a recognised value for " + qualifiedName);
    }
    return value;
}

// ---------------------------------------------------------------------------------------
// Codecs

/// Value types of the model: forwards to the members named in the header comment.
template <class T>
struct AttributeCodec {
    static std::optional<T> fromAttributeValue(std::string_view text,
                                               const XMLContext& context) requires requires {
        T::fromAttributeValue(text, context);
    }
    { return T::fromAttributeValue(text, context); }
    static std::optional<T> fromAttributeValue(std::string_view text,
                                               const XMLContext& context) requires(!requires {
        T::fromAttributeValue(text, context);
    } && RawRepresentable<T>) {
        using Raw = std::remove_cvref_t<decltype(std::declval<const T&>().rawValue())>;
        return readRawValue<T, Raw>(
            text, context, [](const Raw& raw) { return T::fromRawValue(raw); },
            std::string(T::qualifiedTypeName));
    }
    static std::optional<std::string> attributeValue(const T& value,
                                                     const XMLContext& context) requires requires {
        value.attributeValue(context);
    }
    { return value.attributeValue(context); }
    static std::optional<std::string> attributeValue(const T& value,
                                                     const XMLContext& context) requires(!requires {
        value.attributeValue(context);
    } && RawRepresentable<T>) {
        using Raw = std::remove_cvref_t<decltype(value.rawValue())>;
        return AttributeCodec<Raw>::attributeValue(Raw(value.rawValue()), context);
    }
};

template <RawValueEnum E>
struct AttributeCodec<E> {
    static std::optional<E> fromAttributeValue(std::string_view text, const XMLContext& context) {
        using Raw = RawTypeOf<E>;
        return readRawValue<E, Raw>(
            text, context, [](const Raw& raw) { return fromRawValue<E>(raw); },
            qualifiedTypeName<E>());
    }
    static std::optional<std::string> attributeValue(const E& value, const XMLContext& context) {
        return AttributeCodec<RawTypeOf<E>>::attributeValue(rawValue(value), context);
    }
};

/// Whole numbers: optional sign then digits, within the type's range.
template <class T>
requires(std::is_integral_v<T>&& std::is_signed_v<T>) struct AttributeCodec<T> {
    static std::optional<T> fromAttributeValue(std::string_view text, const XMLContext&) {
        std::optional<std::int64_t> n = parseInteger(text);
        if (!n || *n < std::numeric_limits<T>::min() || *n > std::numeric_limits<T>::max())
            return std::nullopt;
        return static_cast<T>(*n);
    }
    static std::optional<std::string> attributeValue(const T& value, const XMLContext&) {
        return std::to_string(value);
    }
};

namespace detail {
[[noreturn]] void throwNonFiniteNumber(std::string text);
}  // namespace detail

/// Floating-point numbers: strtod/strtof over the whole decimal text (no hexadecimal), POSIX
/// decimal text with at
/// most ten fraction digits. Non-finite numbers ("inf", "nan", overflow) have no text in
/// the format: reading one fails with invalidValue, and so does writing one.
template <class T>
requires std::is_floating_point_v<T>
struct AttributeCodec<T> {
    static std::optional<T> fromAttributeValue(std::string_view text, const XMLContext&) {
        // Decimal text only: strtod would also read hexadecimal ("0x780" as 1920).
        if (text.find_first_of("xXpP") != std::string_view::npos) return std::nullopt;
        std::optional<T> value;
        if constexpr (std::is_same_v<T, float>) {
            value = parseFloat(text);
        } else {
            std::optional<double> d = parseDouble(text);
            if (d) value = static_cast<T>(*d);
        }
        if (value && !std::isfinite(*value)) detail::throwNonFiniteNumber(std::string(text));
        return value;
    }
    static std::optional<std::string> attributeValue(const T& value, const XMLContext&) {
        std::optional<std::string> text = formatDecimal(static_cast<double>(value));
        if (!text) detail::throwNonFiniteNumber(describeValue(value));
        return text;
    }
};

/// Flags: "1" and "0" only; anything else fails with invalidValue.
template <>
struct AttributeCodec<bool> {
    static std::optional<bool> fromAttributeValue(std::string_view text, const XMLContext& context);
    static std::optional<std::string> attributeValue(const bool& value, const XMLContext&) {
        return std::string(value ? "1" : "0");
    }
};

template <>
struct AttributeCodec<std::string> {
    static std::optional<std::string> fromAttributeValue(std::string_view text, const XMLContext&) {
        return std::string(text);
    }
    static std::optional<std::string> attributeValue(const std::string& value, const XMLContext&) {
        return value;
    }
};

/// An optional reads as a present optional (holding nothing when the wrapped type yields
/// nothing); an empty optional has no text.
template <AttributeConvertible T>
struct AttributeCodec<std::optional<T>> {
    static std::optional<std::optional<T>> fromAttributeValue(std::string_view text,
                                                              const XMLContext& context) {
        return std::optional<std::optional<T>>(
            AttributeCodec<T>::fromAttributeValue(text, context));
    }
    static std::optional<std::string> attributeValue(const std::optional<T>& value,
                                                     const XMLContext& context) {
        if (!value) return std::nullopt;
        return AttributeCodec<T>::attributeValue(*value, context);
    }
};

namespace detail {
/// Splits at ",", trims spaces, tabs and Unicode space separators, drops empty pieces.
std::vector<std::string_view> splitAttributeList(std::string_view text);
}  // namespace detail

/// Lists: "1,2" and " 1 , 2 " read as [1, 2]; [1, 2] writes "1, 2"; the empty list has no
/// text. A piece the element type does not accept fails the whole list.
template <AttributeConvertible T>
struct AttributeCodec<std::vector<T>> {
    static std::optional<std::vector<T>> fromAttributeValue(std::string_view text,
                                                            const XMLContext& context) {
        std::vector<T> values;
        for (std::string_view piece : detail::splitAttributeList(text)) {
            std::optional<T> value = AttributeCodec<T>::fromAttributeValue(piece, context);
            if (!value) {
                throw Error("invalid value for " + qualifiedTypeName<T>() +
                            " attribute: " + std::string(piece));
            }
            values.push_back(std::move(*value));
        }
        return values;
    }
    static std::optional<std::string> attributeValue(const std::vector<T>& values,
                                                     const XMLContext& context) {
        if (values.empty()) return std::nullopt;
        std::string text;
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::optional<std::string> piece =
                AttributeCodec<T>::attributeValue(values[i], context);
            if (!piece) throw Error("unable to convert to attribute: " + describeValue(values[i]));
            if (i) text += ", ";
            text += *piece;
        }
        return text;
    }
};

/// FCPXMLVersion reads and writes its version text ("1.6" ... "1.14").
template <>
struct AttributeCodec<FCPXMLVersion> {
    static std::optional<FCPXMLVersion> fromAttributeValue(std::string_view text,
                                                           const XMLContext& context);
    static std::optional<std::string> attributeValue(const FCPXMLVersion& value,
                                                     const XMLContext&) {
        return std::string(rawValue(value));
    }
};
template <>
struct TypeName<FCPXMLVersion> {
    static std::string qualified() { return "Zephrane.FCPXMLVersion"; }
};

/// Convenience wrappers.
template <AttributeConvertible T>
std::optional<T> fromAttributeValue(std::string_view text, const XMLContext& context) {
    return AttributeCodec<T>::fromAttributeValue(text, context);
}
template <AttributeConvertible T>
std::optional<std::string> attributeValue(const T& value, const XMLContext& context) {
    return AttributeCodec<T>::attributeValue(value, context);
}

}  // namespace zephrane
