#pragma once
// "resources": the shared resources that the rest of a document refers to by id. The list
// is also a registry of its items, and its validation registers every resource.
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

    Resources();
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
    // Lookups go through an index of the first item of every id and its position, built
    // from the list on the first lookup and again whenever the list is seen to have changed
    // (another size or storage, an item that no longer carries its id, or an id found only by
    // a search of the list). A hit takes constant time; a miss searches the list once. The
    // index holds the registry's answers: a pointer it gave stays valid until the list
    // changes. Copies of the list (which share its items) share the index; assigning a list
    // keeps the index of the one assigned to.
    struct Lookups {
        struct Entry {
            std::size_t position;
            RegistryValue answer;
        };
        std::mutex mutex;
        const ResourceItem* listData = nullptr;
        std::size_t listSize = 0;
        bool built = false;
        std::unordered_map<ID, Entry> entries;
    };
    class LookupIndex {
      public:
        LookupIndex() = default;
        LookupIndex(const LookupIndex&) = default;
        LookupIndex& operator=(const LookupIndex&) { return *this; }
        Lookups& operator*() const { return *lookups_; }

      private:
        std::shared_ptr<Lookups> lookups_ = std::make_shared<Lookups>();
    };
    LookupIndex lookups_;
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
