#include "zephrane/model/resources/resources.h"

namespace zephrane {

Resources Resources::fromElement(const XMLNode& element, const XMLContext& context) {
    Resources value;
    value.items.mutableList().reserve(element.childCount());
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
    RegistryValue& slot = lookups_[id];
    slot = RegistryValue::make(std::move(*found));
    return &slot;
}

void Resources::add(RegistryValue value, const ID& id) {
    const ResourceItem* item = value.as<ResourceItem>();
    if (!item)
        throw RegistryError::mismatchedValue(id, "ResourceItem",
                                             unqualifiedTypeName(value.typeName()));
    items.append(*item);
}

}  // namespace zephrane
