#pragma once
// Choices: a value that is one of several element types (or text content), standing
// directly in the parent element.
//
//     struct SpineItem : Choice<SpineItem, Audio, Video, Clip, Title, Gap> {
//       using Choice::Choice;
//       static constexpr std::string_view label = "[spine item]";
//       static constexpr std::string_view qualifiedTypeName = "Zephrane.SpineItem";
//       // Optional: an availability of its own (default: the payload's, else all versions).
//       FCPXMLVersionRange available() const;
//     };
//
// A choice holds its members by value, so they must be complete where the choice is
// defined; the element types that hold the choice only name it (a forward declaration is
// enough), which breaks the cycles of the format (a spine holds clips that hold spines):
//     struct SpineItem;                                     // spine.h
//     struct Spine : Element<Spine> { Children<std::vector<SpineItem>> items{this, "items"}; };
//     struct SpineItem : Choice<SpineItem, Clip, Gap> {...};  // after Clip and Gap
// Use the element types' constructors only where the choices are complete.
//
// The members are listed in the order they are tried when reading; each member type
// belongs to one alternative. Choices read by asking the members in order whether they
// match a node and reading it with the first that does (unmatchedElement when none
// does), and write through their payload.
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zephrane/extensions/value_hash.h"
#include "zephrane/fcpxml_error.h"
#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/xml/node_convertible.h"

namespace zephrane {

/// Tag base of all choices.
class ChoiceBase {};

template <class Self, class... Members>
class Choice : public ChoiceBase {
  public:
    using Variant = std::variant<Members...>;

    template <class M>
    requires(std::is_same_v<std::decay_t<M>, Members> || ...) Choice(M&& member)
        : value_(std::forward<M>(member)) {}  // NOLINT: a member is its choice

    /// The choice holding a value of one of the members; nothing for a value of another type.
    template <class V>
    static std::optional<Self> wrapping(const V& value) {
        if constexpr ((std::is_same_v<V, Members> || ...)) {
            return Self(value);
        } else {
            (void)value;
            return std::nullopt;
        }
    }

    static std::string description() { return std::string(Self::label); }
    static bool matches(const XMLNode& node) { return (NodeCodec<Members>::matches(node) || ...); }

    static Self fromNode(const XMLNode& node, const XMLContext& context) {
        std::optional<Self> result;
        (void)((NodeCodec<Members>::matches(node)
                    ? (result.emplace(NodeCodec<Members>::fromNode(node, context)), true)
                    : false) ||
               ...);
        if (!result) throw FCPXMLError::unmatchedElement(node.name(), wrappedTypeNames());
        return std::move(*result);
    }

    XMLNodePtr toXMLNode(const XMLContext& context) const {
        return std::visit(
            [&](const auto& payload) {
                return NodeCodec<std::decay_t<decltype(payload)>>::toXMLNode(payload, context);
            },
            value_);
    }

    /// The payload's own availability where it has one, else all versions.
    FCPXMLVersionRange available() const {
        return std::visit([](const auto& payload) { return availabilityOf(payload); }, value_);
    }

    /// Unqualified names of the members in trial order ("Audio", "Video", ...).
    static std::vector<std::string> wrappedTypeNames() { return {typeName<Members>()...}; }
    /// The element names the members read, in trial order.
    static std::vector<std::string> wrappedElementNames() {
        std::vector<std::string> names;
        (
            [&] {
                for (std::string& name : elementNamesOf<Members>())
                    names.push_back(std::move(name));
            }(),
            ...);
        return names;
    }
    static std::vector<std::string> wrappedQualifiedTypeNames() {
        return {qualifiedTypeName<Members>()...};
    }
    /// The qualified type name of the payload ("Zephrane.Gap").
    std::string payloadTypeName() const {
        return std::visit(
            [](const auto& payload) {
                return qualifiedTypeName<std::decay_t<decltype(payload)>>();
            },
            value_);
    }

    /// The payload when it is an M, else nullptr.
    template <class M>
    const M* get() const {
        return std::get_if<M>(&value_);
    }
    template <class M>
    M* get() {
        return std::get_if<M>(&value_);
    }
    template <class M>
    bool holds() const {
        return std::holds_alternative<M>(value_);
    }
    std::size_t index() const { return value_.index(); }
    const Variant& variant() const { return value_; }
    Variant& variant() { return value_; }
    template <class Visitor>
    decltype(auto) visit(Visitor&& visitor) const {
        return std::visit(std::forward<Visitor>(visitor), value_);
    }

    std::string debugDescription() const {
        return zephrane::debugDescription(static_cast<const Self&>(*this));
    }

    Self deepCopy() const {
        return std::visit([](const auto& payload) { return Self(deepCopyValue(payload)); }, value_);
    }

    friend bool operator==(const Self& a, const Self& b) { return a.variant() == b.variant(); }

  private:
    Variant value_;
};

}  // namespace zephrane

template <class T>
requires std::derived_from<T, zephrane::ChoiceBase>
struct std::hash<T> {
    std::size_t operator()(const T& value) const {
        return zephrane::combineHash(value.index(), value.visit([](const auto& payload) {
            return zephrane::hashValue(payload);
        }));
    }
};
