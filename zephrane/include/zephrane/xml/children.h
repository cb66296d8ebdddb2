#pragma once
// Children<C>: a list of child elements of one kind.
//
//     Children<std::vector<Param>> params{this, "params"};
//     Children<std::vector<MediaRep>> mediaReps{this, "mediaReps", ChildQuantity::atLeast(1),
//                                               from(FCPXMLVersion::v1_9)};
//     Children<std::optional<std::vector<PanRect>>> panElements{
//         this, "panElements", ChildQuantity::exactly(2), noInitialList};
//
// C is std::vector<U> or std::optional<std::vector<U>>, U an element or choice type (it may
// still be incomplete where the property is declared). A plain list starts empty (with
// noInitialList: with no collection until a child is appended); an optional list starts
// holding nothing.
#include <optional>
#include <string>
#include <vector>

#include "zephrane/extensions/value_hash.h"
#include "zephrane/xml/node_convertible.h"
#include "zephrane/xml/omissions.h"
#include "zephrane/xml/property_box.h"

namespace zephrane {

template <class C>
class ChildrenBox final : public PropertyBox {
  public:
    static constexpr bool isOptional = IsOptional<C>::value;
    using List = UnwrappedType<C>;
    using Value = typename List::value_type;

    using PropertyBox::available;
    using PropertyBox::equals;

    /// What the element type declares of the list (shared by all its values).
    class Declaration final : public BoxDeclaration<ChildrenBox> {
      public:
        explicit Declaration(std::string_view label)
            : BoxDeclaration<ChildrenBox>(label, PropertyKind::children) {}

        bool isValidatable() const override { return true; }
        void validate(const PropertyBox& box, const Require& require) const override {
            this->self(box).validate(*this, require);
        }

        ChildQuantity expect = ChildQuantity::unlimited();
        FCPXMLVersionRange declared = FCPXMLVersionRange::allVersions();
        bool noInitialList = false;
        std::optional<C> initialValue;

        void finishRead(PropertyBox& box) const override { this->self(box).fitList(); }

        void apply(ChildQuantity quantity) { expect = quantity; }
        void apply(FCPXMLVersionRange range) { declared = range; }
        void apply(NoInitialListOption) {
            if constexpr (!isOptional) noInitialList = true;
        }
        template <class V>
        void apply(InitialValueOption<V> option) {
            initialValue = C(std::move(option.value));
        }
    };

    /// Absent: no collection at all. For an optional list, a present C may hold nothing.
    std::optional<C> value;

    /// A plain list starts empty (with no collection under noInitialList), an optional
    /// list holding nothing.
    explicit ChildrenBox(const Declaration& declaration) : PropertyBox(declaration) {
        if (declaration.initialValue) {
            value = deepCopyValue(declaration.initialValue);
        } else if constexpr (isOptional) {
            value = C{};
        } else if (!declaration.noInitialList) {
            value = List{};
        }
    }

    ChildQuantity expect() const { return declared().expect; }

    // The operations of the declaration, which hands itself to them.
    std::vector<std::string> xmlNames(const Declaration&) const { return elementNamesOf<Value>(); }
    FCPXMLVersionRange available(const Declaration& d) const { return d.declared; }

    /// The list, or nothing when there is no collection (or an optional list holds none).
    const List* list() const {
        if (!value) return nullptr;
        if constexpr (isOptional) {
            return *value ? &**value : nullptr;
        } else {
            return &*value;
        }
    }
    List& mutableList() {
        if (!value) value = C{};
        if constexpr (isOptional) {
            if (!*value) *value = List{};
            return **value;
        } else {
            return *value;
        }
    }
    std::size_t count() const { return list() ? list()->size() : 0; }
    /// A list read child by child grew by doubling: the room beyond its values goes back.
    void fitList() {
        if (const List* values = list(); values && values->capacity() > values->size())
            mutableList().shrink_to_fit();
    }

    void read(const Declaration& d, const XMLNode&, NodeExpect& expectation,
              const XMLContext& context) {
        expectation.expect(
            isOptional ? 0 : d.expect.min(), d.expect.max(), NodeCodec<Value>::description(),
            [](const XMLNodePtr& node) { return NodeCodec<Value>::matches(*node); },
            [](const XMLNodePtr& node) { return isPlainComment(*node); },
            [this, context](const XMLNodePtr& node) -> detail::Commit {
                // The store holds the value itself: one allocation rather than two.
                return [this, read = NodeCodec<Value>::fromNode(*node, context)]() mutable {
                    mutableList().push_back(std::move(read));
                };
            });
    }

    void write(const Declaration& d, XMLNode& element, const XMLContext& context) const {
        const List* values = list();
        if (!values) return;
        std::vector<const Value*> kept;
        for (const Value& v : *values) {
            if (availabilityOf(v).contains(context.version)) {
                kept.push_back(&v);
            } else if (recordingOmissions()) {
                const WrittenElementHookScope probe(nullptr);  // only counted, never written
                noteLeftOutItem(
                    NodeCodec<Value>::toXMLNode(v, XMLContext(maxFCPXMLVersion)).get());
            }
        }
        if (!d.expect.allowed(static_cast<std::int64_t>(kept.size()))) {
            throw FCPXMLError::expectedElements(d.expect, static_cast<std::int64_t>(kept.size()));
        }
        for (const Value* v : kept) element.addChild(NodeCodec<Value>::toXMLNode(*v, context));
    }

    void validate(const Declaration& d, const Require& require) const {
        validateList(require, value.has_value(), list() != nullptr,
                     static_cast<std::int64_t>(count()), d.expect);
    }

    bool equals(const Declaration&, const ChildrenBox& other) const { return value == other.value; }
    std::size_t hash(const Declaration&) const { return hashValue(value); }
    void assignDeepCopy(const Declaration&, const ChildrenBox& other) {
        value = deepCopyValue(other.value);
    }
    void assignValue(const Declaration&, const ChildrenBox& other) { value = other.value; }
    void assignValue(const ChildrenBox& other) { value = other.value; }

  private:
    const Declaration& declared() const { return static_cast<const Declaration&>(declaration()); }
};

template <class C>
class Children : public PropertyHandle<ChildrenBox<C>> {
    using Base = PropertyHandle<ChildrenBox<C>>;
    using Base::box_;

  public:
    using Box = ChildrenBox<C>;
    static constexpr bool isOptional = IsOptional<C>::value;
    using List = UnwrappedType<C>;

    template <class... Options>
    Children(PropertyOwner* owner, std::string_view label, Options&&... options)
        : Base(owner, label, std::forward<Options>(options)...) {}
    Children(const Children&) = default;             // shares the box
    Children& operator=(const Children&) = default;  // copies the value
    Children& operator=(C newValue) {
        set(std::move(newValue));
        return *this;
    }

    /// The list (an empty one when there is no collection or an optional list holds none).
    const List& get() const {
        static const List empty;
        const List* list = box_->list();
        return list ? *list : empty;
    }
    const List& operator*() const { return get(); }
    const List* operator->() const { return &get(); }
    /// The stored collection as declared (absent: none at all).
    const std::optional<C>& storedValue() const { return box_->value; }
    bool hasCollection() const { return box_->value.has_value(); }
    std::size_t count() const { return box_->count(); }

    void set(C newValue) { box_->value = std::move(newValue); }
    /// Appends one child, creating the list when there is none.
    template <class V>
    void append(V&& child) {
        box_->mutableList().push_back(std::forward<V>(child));
    }
    /// Mutable access to the list, creating it when there is none.
    List& mutableList() { return box_->mutableList(); }
    /// Empties the list; an optional list then holds nothing.
    void removeAll() {
        if constexpr (isOptional) {
            box_->value = C{};
        } else {
            box_->value = List{};
        }
    }

    ChildQuantity expect() const { return box_->expect(); }
};

}  // namespace zephrane
