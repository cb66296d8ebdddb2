#include "zephrane/model/resources/resources.h"

#include <algorithm>
#include <type_traits>

namespace zephrane {

namespace {

// Reads a resource element straight into the list with the first member type that
// recognises it; false when none does.
template <class... Members>
bool appendResource(std::vector<ResourceItem>& list, const XMLNode& node, const XMLContext& context,
                    std::type_identity<std::variant<Members...>>) {
    return (
        (Members::matches(node) && (list.emplace_back(Members::fromNode(node, context)), true)) ||
        ...);
}

bool isResourceOrComment(const XMLNodePtr& node) {
    return isPlainComment(*node) || ResourceItem::matches(*node);
}

}  // namespace

Resources Resources::fromElement(const XMLNode& element, const XMLContext& context) {
    const std::vector<XMLNodePtr>& children = element.children();
    if (std::all_of(children.begin(), children.end(), isResourceOrComment)) {
        // Documents carry thousands of resources: each is read in place, in document order.
        Resources value;
        std::vector<ResourceItem>& list = value.items.mutableList();
        list.reserve(children.size());
        try {
            for (const XMLNodePtr& child : children) {
                if (child->isElement())
                    appendResource(list, *child, context,
                                   std::type_identity<ResourceItem::Variant>());
            }
            return value;
        } catch (const std::exception&) {
            // the general reader below reports the failure in its own terms
        }
    }
    Resources value;
    applyProperties(value.properties(), element, context);
    return value;
}

std::optional<ResourceItem> Resources::item(const ID& id) const {
    for (const ResourceItem& entry : items.get()) {
        if (entry.id() == id) return entry;
    }
    return std::nullopt;
}

namespace {

// How a violation names the value already registered under an id.
std::string describeRegistered(const RegistryValue& value) {
    if (const ResourceItem* item = value.as<ResourceItem>()) return item->debugDescription();
    if (const Asset* asset = value.as<Asset>()) return asset->debugDescription();
    if (const Effect* effect = value.as<Effect>()) return effect->debugDescription();
    if (const Format* format = value.as<Format>()) return format->debugDescription();
    if (const Locator* locator = value.as<Locator>()) return locator->debugDescription();
    if (const Media* media = value.as<Media>()) return media->debugDescription();
    return unqualifiedTypeName(value.typeName());
}

}  // namespace

void Resources::validate(const Require& require) const {
    Element<Resources>::validate(require);
    for (const ResourceItem& entry : items.get()) {
        ID id = entry.id();
        if (const RegistryValue* registered = require.registry().value(id)) {
            require.that(id.value, Require::Separator::dot, "nil",
                         "it is " + describeRegistered(*registered));
            continue;
        }
        try {
            entry.visit([&](const auto& resource) { addResource(require.registry(), resource); });
        } catch (const std::exception& error) {
            require.that(id.value, Require::Separator::dot, "registered",
                         "an error occurred: " + localizedDescription(error));
        }
    }
}

const RegistryValue* Resources::value(const ID& id) const {
    std::optional<ResourceItem> found = item(id);
    if (!found) return nullptr;
    std::lock_guard lock(lookups_->mutex);
    const RegistryValue*& latest = lookups_->latest[id];
    if (!latest || *latest->as<ResourceItem>() != *found) {
        latest = &lookups_->answers.emplace_back(RegistryValue::make(std::move(*found)));
    }
    return latest;
}

void Resources::add(RegistryValue value, const ID& id) {
    const ResourceItem* item = value.as<ResourceItem>();
    if (!item)
        throw RegistryError::mismatchedValue(id, "ResourceItem",
                                             unqualifiedTypeName(value.typeName()));
    items.append(*item);
}

}  // namespace zephrane
