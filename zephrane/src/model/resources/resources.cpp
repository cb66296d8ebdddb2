#include "zephrane/model/resources/resources.h"

#include <algorithm>
#include <type_traits>

#include "xml/consumed_tree.h"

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
        const bool giveBack = detail::mayGiveBackStored();
        try {
            if (giveBack) {
                // Each resource leaves the tree once it is in the list.
                for (XMLNodePtr& child : detail::takeChildren(element)) {
                    if (!child->isElement()) continue;
                    appendResource(list, *child, context,
                                   std::type_identity<ResourceItem::Variant>());
                    detail::giveBackElement(*child);
                    child.reset();
                }
                return value;
            }
            for (const XMLNodePtr& child : children) {
                if (child->isElement())
                    appendResource(list, *child, context,
                                   std::type_identity<ResourceItem::Variant>());
            }
            return value;
        } catch (const std::exception&) {
            // The general reader below reports the failure in its own terms; a tree partly
            // given back is read again whole by its reader.
            if (giveBack) {
                detail::noteFailedRead();
                throw;
            }
        }
    }
    Resources value;
    applyProperties(value.properties(), element, context);
    return value;
}

std::optional<ResourceItem> Resources::item(const ID& id) const {
    const RegistryValue* found = value(id);
    if (!found) return std::nullopt;
    return *found->as<ResourceItem>();
}

namespace {

/// The id of an item; nothing for an item whose id is not set.
std::optional<ID> idOf(const ResourceItem& item) {
    try {
        return item.id();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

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
    for (std::size_t i = 0; i < items.get().size(); ++i) {
        const ResourceItem& entry = items.get()[i];
        std::optional<ID> entryID = idOf(entry);
        if (!entryID) {
            require.that(std::to_string(i), Require::Separator::subscript, "an item with an id",
                         "its id is not set");
            continue;
        }
        ID& id = *entryID;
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
    const std::vector<ResourceItem>& list = items.get();
    Lookups& index = *lookups_;
    std::lock_guard lock(index.mutex);
    auto rebuild = [&] {
        index.entries.clear();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (std::optional<ID> entryID = idOf(list[i]))
                index.entries.try_emplace(std::move(*entryID),
                                          Lookups::Entry{i, RegistryValue::make(list[i])});
        }
        index.listData = list.data();
        index.listSize = list.size();
        index.built = true;
    };
    // The entry when it still describes the list; its answer follows the item in place.
    auto current = [&]() -> const RegistryValue* {
        auto found = index.entries.find(id);
        if (found == index.entries.end()) return nullptr;
        Lookups::Entry& entry = found->second;
        if (entry.position >= list.size() || idOf(list[entry.position]) != id) return nullptr;
        if (*entry.answer.as<ResourceItem>() != list[entry.position])
            entry.answer = RegistryValue::make(list[entry.position]);
        return &entry.answer;
    };
    if (!index.built || index.listData != list.data() || index.listSize != list.size()) rebuild();
    if (const RegistryValue* answer = current()) return answer;
    const bool listed = std::any_of(list.begin(), list.end(),
                                    [&](const ResourceItem& entry) { return idOf(entry) == id; });
    if (!listed) return nullptr;
    rebuild();
    return current();
}

void Resources::add(RegistryValue value, const ID& id) {
    const ResourceItem* item = value.as<ResourceItem>();
    if (!item)
        throw RegistryError::mismatchedValue(id, "ResourceItem",
                                             unqualifiedTypeName(value.typeName()));
    items.append(*item);
}

}  // namespace zephrane
