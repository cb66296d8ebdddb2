#pragma once
// "resources": the shared resources that the rest of a document refers to by id. The list
// is also a registry of its items, and its validation registers every resource.
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zephrane/model/base/registry.h"
#include "zephrane/model/containers/item_payloads.h"
#include "zephrane/model/resources/resource_item.h"
#include "zephrane/xml/element.h"

namespace zephrane {

class Resources : public Element<Resources>, public Registry {
  public:
    static constexpr std::string_view elementName = "resources";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Resources";

    /// Document order, kept when reading and writing.
    Children<std::vector<ResourceItem>> items{this, "items"};

    Resources() = default;
    explicit Resources(std::vector<ResourceItem> items) { this->items = std::move(items); }
    Resources(std::initializer_list<ResourceItem> items)
        : Resources(std::vector<ResourceItem>(items)) {}

    /// Reads the element; the list is sized for its children up front, since documents carry
    /// thousands of resources.
    static Resources fromElement(const XMLNode& element, const XMLContext& context);

    /// The first item with that id.
    std::optional<ResourceItem> item(const ID& id) const;
    /// The first item with that id when it is an R; nothing when that item is of another kind.
    template <class R>
    std::optional<R> item(const ID& id) const {
        std::optional<ResourceItem> found = item(id);
        if (!found) return std::nullopt;
        if (const R* resource = found->get<R>()) return *resource;
        return std::nullopt;
    }

    std::vector<Asset> assets() const { return payloadsOf<Asset>(items.get()); }
    std::vector<Format> formats() const { return payloadsOf<Format>(items.get()); }
    std::vector<Effect> effects() const { return payloadsOf<Effect>(items.get()); }
    std::vector<Locator> locators() const { return payloadsOf<Locator>(items.get()); }
    std::vector<Media> media() const { return payloadsOf<Media>(items.get()); }

    /// The generic checks, then every resource registered under its id in the validation's
    /// registry: a repeated id (or one the registry held before) is a violation.
    void validate(const Require& require) const;

    // As a registry, the list holds its items: lookup finds the first item with the id, and
    // adding appends a ResourceItem (other values are refused).
    const RegistryValue* value(const ID& id) const override;
    void add(RegistryValue value, const ID& id) override;
    using Registry::add;
    using Registry::value;

  private:
    // The registry answers with pointers that must stay valid: an answer is kept for as long
    // as the list lives and given again while the item under its id is unchanged. Copies of
    // the list (which share its items) share the answers too.
    struct Lookups {
        std::mutex mutex;
        std::deque<RegistryValue> answers;
        std::unordered_map<ID, const RegistryValue*> latest;
    };
    std::shared_ptr<Lookups> lookups_ = std::make_shared<Lookups>();
};

/// The resource a reference names, looked up in the resources; missingResource when the
/// first item with that id is missing or is not an R.
template <class R>
R resource(const IDREF<R>& reference, const Resources& resources) {
    std::optional<R> found = resources.item<R>(reference.id);
    if (!found) throw FCPXMLError::missingResource(reference.id);
    return std::move(*found);
}

}  // namespace zephrane
