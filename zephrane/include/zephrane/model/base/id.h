#pragma once
// Identifiers of resources (`ID`) and typed references to them (`IDREF<T>`).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/extensions/type_name.h"
#include "zephrane/xml/xml_context.h"

namespace zephrane {

class Require;

/// The value of an `id` attribute, exactly as written (any text, the empty one included).
struct ID {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ID";

    std::string value;

    ID() = default;
    ID(std::string text) : value(std::move(text)) {}  // NOLINT: made from text constants
    ID(const char* text) : value(text) {}             // NOLINT

    /// "<r1>"
    std::string description() const { return "<" + value + ">"; }
    std::string debugLabel() const { return value; }

    static std::optional<ID> fromAttributeValue(std::string_view text, const XMLContext&) {
        return ID(std::string(text));
    }
    std::optional<std::string> attributeValue(const XMLContext&) const { return value; }

    friend bool operator==(const ID&, const ID&) = default;
    friend auto operator<=>(const ID&, const ID&) = default;
};

/// Checks a reference against the registry of a validation: a violation at "<path>.id"
/// when nothing is registered under the id, or a value of none of the accepted types (a
/// registered choice counts by the payload it holds).
void validateReference(const ID& id, std::string_view expectedTypeName,
                       const std::vector<std::string>& acceptedQualifiedNames,
                       const Require& require);

/// The qualified type names a reference to T accepts: T itself, or the members of a choice.
template <class T>
std::vector<std::string> referenceTargetNames() {
    if constexpr (requires { T::wrappedQualifiedTypeNames(); }) {
        return T::wrappedQualifiedTypeNames();
    } else {
        return {TypeName<T>::qualified()};
    }
}

/// A reference to a resource of type T (T is not stored; it names what the reference may
/// point to). T may be incomplete where the reference is declared.
template <class T>
struct IDREF {
    ID id;

    IDREF() = default;
    IDREF(ID identifier) : id(std::move(identifier)) {}  // NOLINT
    IDREF(std::string text) : id(std::move(text)) {}     // NOLINT
    IDREF(const char* text) : id(text) {}                // NOLINT

    static std::string qualifiedTypeName() {
        return "Zephrane.IDREF<" + TypeName<T>::qualified() + ">";
    }

    /// "<<r1> (Zephrane.Asset)>"
    std::string description() const {
        return "<" + id.description() + " (" + TypeName<T>::qualified() + ")>";
    }
    std::string debugLabel() const { return id.value; }

    static std::optional<IDREF> fromAttributeValue(std::string_view text, const XMLContext&) {
        return IDREF(std::string(text));
    }
    std::optional<std::string> attributeValue(const XMLContext&) const { return id.value; }

    /// Records a violation when the registry of the validation holds no T under this id.
    void validate(const Require& require) const {
        validateReference(id, typeName<T>(), referenceTargetNames<T>(), require);
    }

    friend bool operator==(const IDREF&, const IDREF&) = default;
};

template <class T>
struct TypeName<IDREF<T>> {
    static std::string qualified() { return IDREF<T>::qualifiedTypeName(); }
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::ID> {
    std::size_t operator()(const zephrane::ID& id) const noexcept {
        return std::hash<std::string>{}(id.value);
    }
};
template <class T>
struct std::hash<zephrane::IDREF<T>> {
    std::size_t operator()(const zephrane::IDREF<T>& r) const noexcept {
        return std::hash<zephrane::ID>{}(r.id);
    }
};
