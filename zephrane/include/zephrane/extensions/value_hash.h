#pragma once
// Hashing and deep copies of property values of any type.
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "zephrane/extensions/value_description.h"

namespace zephrane {

template <class T>
concept StdHashable = requires(const T& value) {
    { std::hash<T>{}(value) } -> std::convertible_to<std::size_t>;
};

inline std::size_t combineHash(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

/// std::hash where the type has one; otherwise the hash of the value's textual form
/// (equal values have equal texts, so this stays consistent with equality).
template <class T>
std::size_t hashValue(const T& value) {
    if constexpr (IsOptional<T>::value) {
        return value ? combineHash(1, hashValue(*value)) : 0;
    } else if constexpr (IsVector<T>::value) {
        std::size_t seed = value.size();
        for (const auto& element : value) seed = combineHash(seed, hashValue(element));
        return seed;
    } else if constexpr (StdHashable<T>) {
        return std::hash<T>{}(value);
    } else {
        return std::hash<std::string>{}(describeValue(value));
    }
}

template <class T>
concept HasDeepCopy = requires(const T& value) {
    { value.deepCopy() } -> std::same_as<T>;
};

/// A copy that shares no property box with the original (element values and choices
/// copy their boxes; plain values are copied).
template <class T>
T deepCopyValue(const T& value) {
    if constexpr (IsOptional<T>::value) {
        if (!value) return T{};
        return T(deepCopyValue(*value));
    } else if constexpr (IsVector<T>::value) {
        T copy;
        copy.reserve(value.size());
        for (const auto& element : value) copy.push_back(deepCopyValue(element));
        return copy;
    } else if constexpr (HasDeepCopy<T>) {
        return value.deepCopy();
    } else {
        return value;
    }
}

}  // namespace zephrane
