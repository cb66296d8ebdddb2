#pragma once
// Child<T>: one child element (T an element or choice type; std::optional<T> when optional).
//
//     Child<std::optional<Note>> note{this, "note"};
//     Child<Sequence> sequence{this, "sequence"};
//     Child<std::optional<AdjustCinematic>> cinematic{this, "cinematic",
//                                                     from(FCPXMLVersion::v1_10)};
//
//     RareChild<std::optional<Note>> note{this, "note"};   // left out by most elements
//
// The child type may still be incomplete where the property is declared.
#include <optional>
#include <string>

#include "zephrane/extensions/value_hash.h"
#include "zephrane/xml/node_convertible.h"
#include "zephrane/xml/property_box.h"

namespace zephrane {

template <class T, PropertyUse Use = PropertyUse::common>
class ChildBox final : public PropertyBox {
  public:
    using Value = UnwrappedType<T>;
    static constexpr bool isOptional = IsOptional<T>::value;
    /// A rare child is kept in an allocation of its own, made when it is first set: until
    /// then the box is a byte, and reads as holding nothing. Once made the allocation
    /// stays with the box (a value read through the member stays where it is).
    static constexpr bool keptApart = Use == PropertyUse::rare;

    using PropertyBox::available;
    using PropertyBox::equals;

    /// What the element type declares of the child (shared by all its values).
    class Declaration final : public BoxDeclaration<ChildBox> {
      public:
        explicit Declaration(std::string_view label)
            : BoxDeclaration<ChildBox>(label, PropertyKind::child) {}

        FCPXMLVersionRange declared = FCPXMLVersionRange::allVersions();
        std::optional<Value> initialValue;

        void apply(FCPXMLVersionRange range) { declared = range; }
        template <class V>
        void apply(InitialValueOption<V> option) {
            initialValue = Value(std::move(option.value));
        }
    };

    explicit ChildBox(const Declaration& declaration) : PropertyBox(declaration) {
        if (declaration.initialValue) mutableValue() = deepCopyValue(declaration.initialValue);
    }
    ChildBox(const ChildBox&) = delete;
    ChildBox& operator=(const ChildBox&) = delete;

    /// The child, or nothing.
    const std::optional<Value>& value() const {
        if constexpr (keptApart) {
            const std::optional<Value>* apart = apart_.get();
            return apart ? *apart : ApartValue<Value>::none();
        } else {
            return value_;
        }
    }
    /// The child, to be changed.
    std::optional<Value>& mutableValue() {
        if constexpr (keptApart) {
            if (!apart_.owned()) apart_.own(std::nullopt);
            return *apart_.get();
        } else {
            return value_;
        }
    }
    /// Stores a child or nothing (nothing in a rare child that has no allocation needs none).
    void store(std::optional<Value> newValue) {
        if constexpr (keptApart) {
            if (!newValue && !apart_.owned()) return;
        }
        mutableValue() = std::move(newValue);
    }

    std::vector<std::string> xmlNames(const Declaration&) const { return elementNamesOf<Value>(); }
    /// True when the child is optional or holds a value.
    bool valid() const { return isOptional || value().has_value(); }
    /// Throws invalidValue("nil", "a required Element was not initialized") when not valid.
    void checkValid() const {
        if (!valid())
            throw FCPXMLError::invalidValue("nil", "a required Element was not initialized");
    }

    FCPXMLVersionRange available(const Declaration& d) const {
        if constexpr (hasOwnAvailability<Value>) {
            if (value()) return availabilityOf(*value()).intersection(d.declared);
        }
        return d.declared;
    }

    // The operations of the declaration, which hands itself to them.
    void read(const Declaration&, const XMLNode&, NodeExpect& expect, const XMLContext& context) {
        expect.expect(
            isOptional ? 0 : 1, 1, NodeCodec<Value>::description(),
            [](const XMLNodePtr& node) { return NodeCodec<Value>::matches(*node); },
            [](const XMLNodePtr& node) { return isPlainComment(*node); },
            [this, context](const XMLNodePtr& node) -> detail::Commit {
                // The store holds the value itself: one allocation rather than two.
                return [this, read = NodeCodec<Value>::fromNode(*node, context)]() mutable {
                    mutableValue() = std::move(read);
                };
            });
    }

    void write(const Declaration&, XMLNode& element, const XMLContext& context) const {
        if (!value()) return;  // a required child without a value is not written
        element.addChild(NodeCodec<Value>::toXMLNode(*value(), context));
    }

    bool equals(const Declaration&, const ChildBox& other) const {
        return value() == other.value();
    }
    std::size_t hash(const Declaration&) const { return hashValue(value()); }
    void assignDeepCopy(const Declaration&, const ChildBox& other) {
        store(deepCopyValue(other.value()));
    }
    void assignValue(const Declaration&, const ChildBox& other) { store(other.value()); }
    void assignValue(const ChildBox& other) { store(other.value()); }

  private:
    // The child in the box, or (rare) in its allocation once one is made.
    struct Nothing {};
    [[no_unique_address]] std::conditional_t<keptApart, Nothing, std::optional<Value>> value_;
    [[no_unique_address]] std::conditional_t<keptApart, ApartValue<Value>, Nothing> apart_;
};

template <class T, PropertyUse Use = PropertyUse::common>
class Child : public PropertyHandle<ChildBox<T, Use>> {
    using Base = PropertyHandle<ChildBox<T, Use>>;
    using Base::box_;

  public:
    using Box = ChildBox<T, Use>;
    using Value = UnwrappedType<T>;  // (not taken from Box: T may still be incomplete here)
    static constexpr bool isOptional = IsOptional<T>::value;

    template <class... Options>
    Child(PropertyOwner* owner, std::string_view label, Options&&... options)
        : Base(owner, label, std::forward<Options>(options)...) {}
    Child(const Child&) = default;             // shares the box
    Child& operator=(const Child&) = default;  // copies the value
    Child& operator=(T newValue) {
        set(std::move(newValue));
        return *this;
    }

    /// Optional child: the optional value. Required child: the value; throws invalidValue
    /// ("a required Element was not initialized") while none is set.
    decltype(auto) get() const {
        if constexpr (isOptional) {
            return static_cast<const std::optional<Value>&>(box_->value());
        } else {
            box_->checkValid();
            return static_cast<const Value&>(*box_->value());
        }
    }
    decltype(auto) operator*() const { return get(); }
    const Value* operator->() const {
        if constexpr (!isOptional) box_->checkValid();
        return box_->value() ? &*box_->value() : nullptr;
    }
    void set(T newValue) {
        if constexpr (isOptional) {
            box_->store(std::move(newValue));
        } else {
            box_->mutableValue().emplace(std::move(newValue));
        }
    }
    void reset() { box_->store(std::nullopt); }
    bool hasValue() const { return box_->value().has_value(); }
    bool valid() const { return box_->valid(); }
};

/// A child that most elements of its type leave out: an unset one takes a byte of its
/// element's block instead of its value's room.
template <class T>
using RareChild = Child<T, PropertyUse::rare>;

}  // namespace zephrane
