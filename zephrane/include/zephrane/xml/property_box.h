#pragma once
// Property boxes: the shared storage behind every declared attribute and child.
//
// An element type declares each property once, as a member built from its declaration;
// the member registers its box with the owning element in declaration order, and the
// generic reader, writer, validator, equality and hashing walk that list. See element.h
// for a complete example.
//
// Boxes are shared: a copy of an element value refers to the same boxes as the value it
// was copied from, so setting a property through either changes both. Assigning one
// element (or one property) to another copies values into the existing boxes.
// deepCopy() (element.h) makes a value with boxes of its own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/xml/child_quantity.h"
#include "zephrane/xml/expect.h"
#include "zephrane/xml/xml_context.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

class Require;
class PropertyOwner;

/// When the writer emits an attribute.
enum class AttributeOutput : std::uint8_t {
    always,          // whenever a value is stored
    whenNotDefault,  // when a value is stored and differs from the default
    never,           // never (read only)
};

using NodeExpect = Expect<XMLNodePtr>;

/// The type-erased face of one property box, as the engine sees it.
class PropertyBox {
  public:
    enum class Kind : std::uint8_t { attribute, child, children, embedded };

    virtual ~PropertyBox() = default;
    PropertyBox(const PropertyBox&) = delete;
    PropertyBox& operator=(const PropertyBox&) = delete;

    virtual Kind kind() const = 0;
    /// The property's name as declared (e.g. "keyframes"); validation names it "_keyframes".
    const std::string& label() const { return label_; }
    /// The effective versions of the property, narrowed by its value where that has its own.
    virtual FCPXMLVersionRange available() const = 0;
    bool supports(FCPXMLVersion version) const { return available().contains(version); }

    /// Attributes: read from the element at once. Children: register an expectation.
    virtual void read(const XMLNode& element, NodeExpect& expect, const XMLContext& context) = 0;
    /// Writes the attribute or child elements into the element.
    virtual void write(XMLNode& element, const XMLContext& context) const = 0;
    /// Whether validation looks at this property, and the check itself.
    virtual bool isValidatable() const { return false; }
    virtual void validate(const Require&) const {}

    virtual bool equals(const PropertyBox& other) const = 0;
    virtual std::size_t hash() const = 0;
    /// Copies the value of a box of the same declaration, deeply (no box is shared afterwards).
    virtual void assignDeepCopy(const PropertyBox& other) = 0;
    /// Copies the value of a box of the same declaration (element values inside it share boxes).
    virtual void assignValue(const PropertyBox& other) = 0;

    /// Attributes: the XML name. Children: the element names the property reads.
    virtual std::vector<std::string> xmlNames() const = 0;
    /// Whether the property's values carry versions of their own (an attribute or child
    /// whose values exist only in some versions is left out of the others when written).
    virtual bool valuesHaveVersions() const { return false; }

    /// For an embedded group: the group's own boxes; empty for every other kind.
    virtual const std::vector<std::shared_ptr<PropertyBox>>& groupProperties() const;

  protected:
    explicit PropertyBox(std::string label) : label_(std::move(label)) {}

  private:
    std::string label_;
};

using PropertyList = std::vector<std::shared_ptr<PropertyBox>>;

/// The check of a list property: a violation "<path>.value" when there is no collection,
/// "<path>.count" when the count is outside the quantity (an optional list holding
/// nothing passes).
void validateList(const Require& require, bool hasCollection, bool holdsList, std::int64_t count,
                  ChildQuantity quantity);

/// Base of element types and embedded groups: the ordered list of their property boxes.
class PropertyOwner {
  public:
    const PropertyList& properties() const { return properties_; }

    /// Property-by-property equality and hashing through the boxes.
    bool propertiesEqual(const PropertyOwner& other) const;
    std::size_t propertiesHash() const;
    /// Copies every property value of `other` (same type) deeply into this value's boxes.
    void assignDeepCopy(const PropertyOwner& other);

    /// Registers a box; called by the property members as they are constructed.
    void registerProperty(std::shared_ptr<PropertyBox> box) {
        properties_.push_back(std::move(box));
    }

    PropertyOwner() = default;
    ~PropertyOwner() = default;
    PropertyOwner(const PropertyOwner&) = default;  // copies share the boxes
    /// The property members copy values into this value's own boxes.
    PropertyOwner& operator=(const PropertyOwner&) { return *this; }

  private:
    PropertyList properties_;
};

// ---------------------------------------------------------------------------------------
// Declaration options, given after the property name in any order:
//   xmlName("colorSpaceOverride")  the attribute's name when it is not the property's
//   defaultValue(x)                the default of an attribute
//   initialValue(x)                the value stored when the element is created
//   AttributeOutput::always        the output policy (whenNotDefault unless given)
//   from(FCPXMLVersion::v1_10)     availability (any FCPXMLVersionRange; all versions unless given)
//   ChildQuantity::atLeast(1)      the quantity of a list (unlimited unless given)
//   noInitialList                  a plain list that starts with no collection at all

struct XMLNameOption {
    std::string_view name;
};
constexpr XMLNameOption xmlName(std::string_view name) { return {name}; }

template <class V>
struct DefaultValueOption {
    V value;
};
template <class V>
DefaultValueOption<std::decay_t<V>> defaultValue(V&& value) {
    return {std::forward<V>(value)};
}
inline DefaultValueOption<std::string> defaultValue(const char* value) {
    return {std::string(value)};
}

template <class V>
struct InitialValueOption {
    V value;
};
template <class V>
InitialValueOption<std::decay_t<V>> initialValue(V&& value) {
    return {std::forward<V>(value)};
}
inline InitialValueOption<std::string> initialValue(const char* value) {
    return {std::string(value)};
}

struct NoInitialListOption {};
inline constexpr NoInitialListOption noInitialList{};

namespace detail {
template <class T>
struct IsDefaultValueOption : std::false_type {};
template <class V>
struct IsDefaultValueOption<DefaultValueOption<V>> : std::true_type {};
template <class T>
struct IsInitialValueOption : std::false_type {};
template <class V>
struct IsInitialValueOption<InitialValueOption<V>> : std::true_type {};

/// The plain type a value of T holds: U for std::optional<U>, else T.
template <class T>
struct Unwrapped {
    using type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> {
    using type = T;
};
}  // namespace detail

template <class T>
using UnwrappedType = typename detail::Unwrapped<T>::type;

/// What the property members of an element have in common: the box they share with the
/// element's property list, value-copying assignment and the box's availability.
template <class Box>
class PropertyHandle {
  public:
    PropertyHandle(const PropertyHandle&) = default;  // shares the box
    PropertyHandle& operator=(const PropertyHandle& other) {
        box_->assignValue(*other.box_);
        return *this;
    }

    FCPXMLVersionRange available() const { return box_->available(); }
    bool supports(FCPXMLVersion version) const { return box_->supports(version); }
    Box& box() const { return *box_; }

    friend bool operator==(const PropertyHandle& a, const PropertyHandle& b) {
        return a.box_->equals(*b.box_);
    }

  protected:
    /// Makes the box from its declaration and registers it with the owner.
    template <class... Options>
    PropertyHandle(PropertyOwner* owner, std::string_view label, Options&&... options)
        : box_(std::make_shared<Box>(std::string(label))) {
        (box_->apply(std::forward<Options>(options)), ...);
        owner->registerProperty(box_);
    }

    std::shared_ptr<Box> box_;
};

}  // namespace zephrane
