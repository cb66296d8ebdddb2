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
//
// Most clips leave their adjustment sets as made, so an element keeps no group of its own
// until one is asked for to be changed (a mutable access, an assignment of a set that
// differs from a fresh one, or reading the element): until then the group reads, writes,
// compares and hashes as the one fresh group of its type that every such element shares.
// A const element hands out that shared group: a copy taken from it shares its boxes, so
// groups are changed through their element only.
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
    /// How the groups of the member's type are made: one of a value's own, and the fresh
    /// one shared by every value that has none.
    struct GroupMaker {
        std::shared_ptr<PropertyGroup> (*make)() = nullptr;
        const PropertyGroup& (*fresh)() = nullptr;
    };

    class Declaration final : public BoxDeclaration<EmbeddedBox> {
      public:
        explicit Declaration(std::string_view label)
            : BoxDeclaration<EmbeddedBox>(label, PropertyKind::embedded) {}

        PropertyList groupProperties(const PropertyBox& box) const override {
            return self(box).group(*this).properties();
        }

        GroupMaker maker;

        void apply(GroupMaker groupMaker) { maker = groupMaker; }
    };

    explicit EmbeddedBox(const Declaration& declaration) : PropertyBox(declaration) {}

    using PropertyBox::available;
    using PropertyBox::equals;

    // The operations of the declaration, which hands itself to them.
    std::vector<std::string> xmlNames(const Declaration&) const { return {}; }
    FCPXMLVersionRange available(const Declaration&) const {
        return FCPXMLVersionRange::allVersions();
    }
    // The engine walks the members itself.
    void read(const Declaration&, const XMLNode&, NodeExpect&, const XMLContext&) {}
    void write(const Declaration&, XMLNode&, const XMLContext&) const {}

    bool equals(const Declaration& d, const EmbeddedBox& other) const;
    std::size_t hash(const Declaration& d) const;
    void assignDeepCopy(const Declaration& d, const EmbeddedBox& other);
    void assignValue(const Declaration& d, const EmbeddedBox& other);
    void assignValue(const EmbeddedBox& other) { assignValue(declared(), other); }

    /// The boxes the group reads as (the shared fresh group's while the value has none).
    PropertyList groupProperties() const { return group().properties(); }
    /// The group as it reads: the value's own, else the shared fresh one (never to be changed).
    const PropertyGroup& group(const Declaration& d) const {
        return own_ ? *own_ : d.maker.fresh();
    }
    const PropertyGroup& group() const { return own_ ? *own_ : declared().maker.fresh(); }
    /// The value's own group, made fresh when it has none yet (to be changed or read into).
    PropertyGroup& ownGroup(const Declaration& d) {
        if (!own_) own_ = d.maker.make();
        return *own_;
    }
    PropertyGroup& ownGroup() {
        if (!own_) own_ = declared().maker.make();
        return *own_;
    }
    bool hasOwnGroup() const { return own_ != nullptr; }

  private:
    const Declaration& declared() const { return static_cast<const Declaration&>(declaration()); }
    void assignFrom(const Declaration& d, const EmbeddedBox& source, bool deep);

    std::shared_ptr<PropertyGroup> own_;
};

namespace detail {
/// A group made for the schema of its type.
template <class G>
G makeGroup() {
    PropertySchema& schema = schemaOf<G>();
    setNextSchema(&schema);
    return G();
}

template <class G>
std::shared_ptr<PropertyGroup> makeSharedGroup() {
    return std::make_shared<G>(makeGroup<G>());  // the copy shares the fresh group's boxes
}

template <class G>
const PropertyGroup& freshGroup() {
    static const G* const fresh = new G(makeGroup<G>());  // kept for the life of the program
    return *fresh;
}
}  // namespace detail

template <class G>
class Embedded : public PropertyHandle<EmbeddedBox> {
    using Base = PropertyHandle<EmbeddedBox>;
    using Base::box_;

  public:
    Embedded(PropertyOwner* owner, std::string_view label)
        : Base(owner, label,
               EmbeddedBox::GroupMaker{&detail::makeSharedGroup<G>, &detail::freshGroup<G>}) {}
    Embedded(const Embedded&) = default;             // shares the group
    Embedded& operator=(const Embedded&) = default;  // copies the members' values
    /// Copies the members' values of the set (a set like a fresh one leaves a value that has
    /// no group of its own without one).
    Embedded& operator=(const G& group) {
        if (box_->hasOwnGroup() || !group.propertiesEqual(detail::freshGroup<G>())) get() = group;
        return *this;
    }

    G& get() { return static_cast<G&>(box_->ownGroup()); }
    const G& get() const { return static_cast<const G&>(box_->group()); }
    G& operator*() { return get(); }
    const G& operator*() const { return get(); }
    G* operator->() { return &get(); }
    const G* operator->() const { return &get(); }

    /// Whether the value has a group of its own (it has none until one is changed or read).
    bool hasOwnGroup() const { return box_->hasOwnGroup(); }
};

}  // namespace zephrane
