#pragma once
// The default textual form of a value, as messages quote it.
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "zephrane/extensions/type_name.h"

namespace zephrane {

template <class T>
concept HasDescription = requires(const T& v) {
    { v.description() } -> std::convertible_to<std::string>;
};

template <class E>
struct RawValues;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

namespace detail {
std::string describeDouble(double value);
template <class E>
concept HasRawValueTable = requires {
    RawValues<E>::table;
};
}  // namespace detail

/// Strings as themselves, numbers in decimal, absent optionals as "nil", lists in
/// brackets, values with description() through it, raw-value enumerations by their raw
/// value, anything else by its type name.
template <class T>
std::string describeValue(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return detail::describeDouble(static_cast<double>(value));
    } else if constexpr (IsOptional<T>::value) {
        return value ? describeValue(*value) : std::string("nil");
    } else if constexpr (IsVector<T>::value) {
        std::string text = "[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i) text += ", ";
            text += describeValue(value[i]);
        }
        return text + "]";
    } else if constexpr (HasDescription<T>) {
        return value.description();
    } else if constexpr (std::is_enum_v<T> && detail::HasRawValueTable<T>) {
        for (const auto& entry : RawValues<T>::table) {
            if (entry.first == value) return describeValue(entry.second);
        }
        return typeName<T>();
    } else {
        return typeName<T>();
    }
}

}  // namespace zephrane
