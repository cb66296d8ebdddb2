#pragma once
// Embedded<G>: a group of properties declared in a type of its own (an adjustment set) and
// read and written as if its members were declared in the enclosing element.
//
//     struct AdjustAudio : PropertyGroup {
//       Child<std::optional<AdjustVolume>> volume{this, "volume"};
//       Child<std::optional<AdjustPanner>> panner{this, "panner"};
//     };
//     ...
//     Embedded<AdjustAudio> adjust{this, "adjust"};   // in the element
//     clip.adjust->volume = AdjustVolume{};
#include <memory>
#include <string>

#include "zephrane/xml/property_box.h"

namespace zephrane {

/// Base of embedded groups.
class PropertyGroup : public PropertyOwner {
  public:
    /// A group made by its Embedded member follows the schema of its type; one made on its
    /// own records a schema of its own.
    PropertyGroup() : PropertyOwner(detail::takeNextSchema()) {}
    PropertyGroup(const PropertyGroup&) = default;
    PropertyGroup& operator=(const PropertyGroup&) = default;
};

/// The group's entry in the enclosing element's property list.
class EmbeddedBox final : public PropertyBox {
  public:
    class Declaration final : public PropertyDeclaration {
      public:
        using PropertyDeclaration::PropertyDeclaration;
    };

    explicit EmbeddedBox(const Declaration& declaration) : PropertyBox(declaration) {}

    Kind kind() const override { return Kind::embedded; }
    std::vector<std::string> xmlNames() const override { return {}; }
    FCPXMLVersionRange available() const override { return FCPXMLVersionRange::allVersions(); }
    PropertyList groupProperties() const override { return PropertyList(members_.get()); }
    // The engine walks the members itself.
    void read(const XMLNode&, NodeExpect&, const XMLContext&) override {}
    void write(XMLNode&, const XMLContext&) const override {}

    bool equals(const PropertyBox& other) const override;
    std::size_t hash() const override;
    void assignDeepCopy(const PropertyBox& other) override;
    void assignValue(const PropertyBox& other) override;

    /// The group's boxes.
    void setMembers(std::shared_ptr<BoxBlock> members) { members_ = std::move(members); }

  private:
    std::shared_ptr<BoxBlock> members_;
};

namespace detail {
/// A group made for the schema of its type.
template <class G>
G makeGroup() {
    PropertySchema& schema = schemaOf<G>();
    setNextSchema(&schema);
    return G();
}
}  // namespace detail

template <class G>
class Embedded {
  public:
    Embedded(PropertyOwner* owner, std::string_view label) : group_(detail::makeGroup<G>()) {
        owner->makeBox<EmbeddedBox>(label)->setMembers(group_.boxes());
    }
    Embedded(const Embedded&) = default;             // shares the group's boxes
    Embedded& operator=(const Embedded&) = default;  // copies the members' values

    G& get() { return group_; }
    const G& get() const { return group_; }
    G& operator*() { return group_; }
    const G& operator*() const { return group_; }
    G* operator->() { return &group_; }
    const G* operator->() const { return &group_; }

    friend bool operator==(const Embedded& a, const Embedded& b) {
        return a.group_.propertiesEqual(b.group_);
    }

  private:
    G group_;
};

}  // namespace zephrane
