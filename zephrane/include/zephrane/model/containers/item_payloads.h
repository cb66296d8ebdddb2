#pragma once
// Typed views of a container's item choices: the payloads of one kind, in item order.
#include <optional>
#include <string_view>
#include <vector>

namespace zephrane {

/// The payloads of the items that hold a T, in item order.
template <class T, class Item>
std::vector<T> payloadsOf(const std::vector<Item>& items) {
    std::vector<T> result;
    for (const Item& item : items) {
        if (const T* payload = item.template get<T>()) result.push_back(*payload);
    }
    return result;
}

/// The first payload of kind T whose name is exactly `name`; unnamed ones are passed over.
template <class T, class Item>
std::optional<T> firstNamed(const std::vector<Item>& items, std::string_view name) {
    for (const Item& item : items) {
        const T* payload = item.template get<T>();
        if (payload && payload->name.get() == name) return *payload;
    }
    return std::nullopt;
}

}  // namespace zephrane
