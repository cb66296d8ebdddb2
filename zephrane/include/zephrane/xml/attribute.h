#pragma once
// Attribute<T>: one XML attribute of an element.
//
//     Attribute<std::optional<std::string>> name{this, "name"};
//     Attribute<FadeType> type{this, "type", defaultValue(FadeType::easeIn),
//                              AttributeOutput::always};
//     Attribute<std::optional<ColorSpaceOverrideV16>> colorSpaceOverrideV16{
//         this, "colorSpaceOverrideV16", xmlName("colorSpaceOverride"),
//         upTo(FCPXMLVersion::v1_6)};
//
//     RareAttribute<std::optional<std::string>> auxVideoFlags{this, "auxVideoFlags"};
//
// An optional T makes the attribute optional; otherwise it is required unless it has a
// default. Reading a property gives the stored value, else the default, else nothing (an
// empty optional); a required attribute with neither throws invalidValue with the reason
// "a required attribute was not initialized".
//
// A RareAttribute (for an attribute most elements of the type leave unset) reads, writes,
// compares and hashes as an Attribute; only its value is kept apart from its box (see
// AttributeBox::keptApart).
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "zephrane/extensions/value_hash.h"
#include "zephrane/validate/validate.h"
#include "zephrane/xml/element_attributes.h"
#include "zephrane/xml/property_box.h"

namespace zephrane {

template <class T, PropertyUse Use = PropertyUse::common>
class AttributeBox final : public PropertyBox {
  public:
    using Content = UnwrappedType<T>;
    static constexpr bool isOptional = IsOptional<T>::value;

    /// What the element type declares of the attribute (shared by all its values).
    class Declaration final : public BoxDeclaration<AttributeBox> {
      public:
        explicit Declaration(std::string_view label)
            : BoxDeclaration<AttributeBox>(label, PropertyKind::attribute) {}

        bool isValidatable() const override { return Validatable<Content>; }
        void validate(const PropertyBox& box, const Require& require) const override {
            this->self(box).validate(*this, require);
        }
        bool valuesHaveVersions() const override { return hasOwnAvailability<Content>; }

        std::optional<T> defaultValue;
        std::optional<T> initialValue;
        /// What a box holds as made: the initial value, else (optional attribute) an empty T.
        std::optional<T> initialState = isOptional ? std::optional<T>(T{}) : std::nullopt;
        std::optional<std::string> xmlName;
        AttributeOutput output = AttributeOutput::whenNotDefault;
        FCPXMLVersionRange declared = FCPXMLVersionRange::allVersions();

        const std::string& name() const { return xmlName ? *xmlName : this->label; }

        void apply(XMLNameOption option) { xmlName = std::string(option.name); }
        void apply(AttributeOutput policy) { output = policy; }
        void apply(FCPXMLVersionRange range) { declared = range; }
        template <class V>
        void apply(DefaultValueOption<V> option) {
            defaultValue = T(std::move(option.value));
        }
        template <class V>
        void apply(InitialValueOption<V> option) {
            initialValue = T(std::move(option.value));
            initialState = initialValue;
        }
    };

    /// A value this large (an override such as a colour space or a LUT), or that of an
    /// attribute declared rare, is kept in an allocation of its own, made when the property
    /// is first written: most such attributes are never set, and an unset one takes a
    /// byte instead of the value's room (see ApartValue). Until then the box reads as made
    /// (its declaration's initial state).
    static constexpr bool keptApart = Use == PropertyUse::rare || sizeof(std::optional<T>) >= 64;

    using PropertyBox::available;
    using PropertyBox::equals;

    explicit AttributeBox(const Declaration& declaration) : PropertyBox(declaration) {
        if constexpr (!keptApart) value_ = declaration.initialState;
    }

    // Each operation has a form handed the box's declaration (by the declaration's own
    // operations, which have it at hand) and one that finds it from the box's place.

    /// The stored value (absent: none stored; an optional attribute holding nothing stores
    /// an empty T).
    const std::optional<T>& value(const Declaration& d) const {
        if constexpr (keptApart) {
            const std::optional<T>* apart = apart_.get();
            return apart ? *apart : d.initialState;
        } else {
            (void)d;
            return value_;
        }
    }
    const std::optional<T>& value() const {
        if constexpr (keptApart) {
            return value(declaration());
        } else {
            return value_;
        }
    }
    /// The stored value, to be changed.
    std::optional<T>& mutableValue(const Declaration& d) {
        if constexpr (keptApart) {
            if (!apart_.owned()) apart_.own(value(d));
            return *apart_.get();
        } else {
            (void)d;
            return value_;
        }
    }
    std::optional<T>& mutableValue() {
        if constexpr (keptApart) {
            return mutableValue(declaration());
        } else {
            return value_;
        }
    }

    const Declaration& declaration() const {
        return static_cast<const Declaration&>(PropertyBox::declaration());
    }
    const std::optional<T>& defaultValue() const { return declaration().defaultValue; }
    AttributeOutput output() const { return declaration().output; }

    std::vector<std::string> xmlNames(const Declaration& d) const { return {d.name()}; }
    const std::string& name() const { return declaration().name(); }

    /// Whether the property reads without falling back to nothing.
    bool initialized(const Declaration& d) const {
        return isOptional || value(d).has_value() || d.defaultValue.has_value();
    }
    bool initialized() const { return initialized(declaration()); }
    void checkInitialization() const {
        if (!initialized()) {
            throw FCPXMLError::invalidValue(typeName<T>(),
                                            "a required attribute was not initialized");
        }
    }

    /// The read rule: stored value (unless it is an optional holding nothing), else the
    /// default, else nothing.
    std::optional<T> propertyValue(const Declaration& d) const {
        const std::optional<T>& value = this->value(d);
        if (value && holdsSomething(*value)) return value;
        if (d.defaultValue) return d.defaultValue;
        if constexpr (isOptional) return T{};
        return std::nullopt;
    }
    std::optional<T> propertyValue() const { return propertyValue(declaration()); }

    FCPXMLVersionRange available(const Declaration& d) const {
        if constexpr (hasOwnAvailability<Content>) {
            for (const std::optional<T>* candidate : {&value(d), &d.defaultValue}) {
                if (*candidate && holdsSomething(**candidate))
                    return availabilityOf(content(**candidate)).intersection(d.declared);
            }
        }
        return d.declared;
    }

    void read(const Declaration& d, const XMLNode& element, NodeExpect&,
              const XMLContext& context) {
        std::optional<T> result = attributeValue<T>(element, d.name(), std::nullopt, context);
        if (result && holdsSomething(*result)) rejectOutsideVersion(d, content(*result), context);
        store(d, std::move(result));
        if (!initialized(d)) throw FCPXMLError::uninitializedAttribute(d.name(), typeName<T>());
    }

    void write(const Declaration& d, XMLNode& element, const XMLContext& context) const {
        if (d.output == AttributeOutput::never) return;
        if (!initialized(d)) throw FCPXMLError::invalidAttribute(d.name(), std::nullopt);
        const std::optional<T>& value = this->value(d);
        if (value && holdsSomething(*value)) rejectOutsideVersion(d, content(*value), context);
        const std::optional<T> comparedDefault =
            d.output == AttributeOutput::whenNotDefault ? d.defaultValue : std::optional<T>();
        addAttribute<T>(element, d.name(), value, comparedDefault, context);
    }

    void validate(const Declaration& d, const Require& require) const {
        if constexpr (Validatable<Content>) {
            const std::optional<T>& value = this->value(d);
            if (value && holdsSomething(*value)) content(*value).validate(require);
        } else {
            (void)d;
            (void)require;
        }
    }

    /// Two boxes of one declaration.
    bool equals(const Declaration& d, const AttributeBox& other) const {
        return propertyValue(d) == other.propertyValue(d);
    }
    std::size_t hash(const Declaration& d) const { return hashValue(propertyValue(d)); }
    void assignDeepCopy(const Declaration& d, const AttributeBox& other) { assignValue(d, other); }
    void assignValue(const Declaration& d, const AttributeBox& other) {
        if constexpr (keptApart) {
            if (!other.apart_.owned()) {
                apart_.share(other.apart_);  // as made, or nothing stored, as the other box is
                return;
            }
        }
        mutableValue(d) = other.value(d);
    }
    void assignValue(const AttributeBox& other) { assignValue(declaration(), other); }
    /// Stores a value: one that is as the box was made needs no allocation of its own.
    void store(const Declaration& d, std::optional<T> newValue) {
        if constexpr (keptApart) {
            if (asMade(d, newValue)) {
                apart_.clear();
                return;
            }
            if (!newValue) {
                apart_.storeNothing();
                return;
            }
        }
        mutableValue(d) = std::move(newValue);
    }
    void store(std::optional<T> newValue) {
        if constexpr (keptApart) {
            store(declaration(), std::move(newValue));
        } else {
            value_ = std::move(newValue);
        }
    }

  private:
    /// Whether a value is the declaration's initial state without comparing contents: both
    /// absent, or both an optional attribute holding nothing.
    static bool asMade(const Declaration& d, const std::optional<T>& candidate) {
        const std::optional<T>& made = d.initialState;
        if (candidate.has_value() != made.has_value()) return false;
        return !candidate || (!holdsSomething(*candidate) && !holdsSomething(*made));
    }
    static bool holdsSomething(const T& v) {
        if constexpr (isOptional) return v.has_value();
        (void)v;
        return true;
    }
    static const Content& content(const T& v) {
        if constexpr (isOptional) {
            return *v;
        } else {
            return v;
        }
    }
    static void rejectOutsideVersion(const Declaration& d, const Content& v,
                                     const XMLContext& context) {
        if constexpr (hasOwnAvailability<Content>) {
            if (!availabilityOf(v).contains(context.version)) {
                throw FCPXMLError::invalidValue(
                    d.name(),
                    "it is not supported in version " + std::string(rawValue(context.version)));
            }
        } else {
            (void)d;
            (void)v;
            (void)context;
        }
    }

    // The value in the box, or (kept apart) in its allocation while one is made.
    struct Nothing {};
    [[no_unique_address]] std::conditional_t<keptApart, Nothing, std::optional<T>> value_;
    [[no_unique_address]] std::conditional_t<keptApart, ApartValue<T>, Nothing> apart_;
};

/// The property member of an attribute; see the header comment.
template <class T, PropertyUse Use = PropertyUse::common>
class Attribute : public PropertyHandle<AttributeBox<T, Use>> {
    using Base = PropertyHandle<AttributeBox<T, Use>>;
    using Base::box_;

  public:
    using Box = AttributeBox<T, Use>;

    template <class... Options>
    Attribute(PropertyOwner* owner, std::string_view label, Options&&... options)
        : Base(owner, label, std::forward<Options>(options)...) {}
    Attribute(const Attribute&) = default;             // shares the box
    Attribute& operator=(const Attribute&) = default;  // copies the value
    Attribute& operator=(T newValue) {
        set(std::move(newValue));
        return *this;
    }

    /// The property value (stored value, else default, else nothing); throws invalidValue
    /// for a required attribute with neither.
    T get() const {
        std::optional<T> v = box_->propertyValue();
        if (!v) box_->checkInitialization();
        return std::move(*v);
    }
    T operator*() const { return get(); }
    void set(T newValue) { box_->store(std::optional<T>(std::in_place, std::move(newValue))); }
    /// Clears the stored value (an optional attribute then holds nothing).
    void reset() {
        if constexpr (Box::isOptional) {
            box_->store(T{});
        } else {
            box_->store(std::nullopt);
        }
    }

    /// The stored value, without the default.
    const std::optional<T>& storedValue() const { return box_->value(); }
    const std::optional<T>& defaultValue() const { return box_->defaultValue(); }
    const std::string& name() const { return box_->name(); }
    AttributeOutput output() const { return box_->output(); }
    bool initialized() const { return box_->initialized(); }
    void checkInitialization() const { box_->checkInitialization(); }
};

/// An attribute that most elements of its type leave unset: an unset one takes a byte of its
/// element's block instead of its value's room.
template <class T>
using RareAttribute = Attribute<T, PropertyUse::rare>;

}  // namespace zephrane
