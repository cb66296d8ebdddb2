#pragma once
// Resource registries: identifiers mapped to values of any type, for resolving and
// checking references.
#include <any>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "zephrane/fcpxml_error.h"
#include "zephrane/model/base/id.h"

namespace zephrane {

class RegistryError : public Error {
  public:
    enum class Kind { duplicateValue, missingValue, mismatchedValue };

    static RegistryError duplicateValue(ID id);
    static RegistryError missingValue(ID id);
    /// Type names are unqualified ("Asset", "ResourceItem").
    static RegistryError mismatchedValue(ID id, std::string expectedTypeName,
                                         std::string actualTypeName);

    Kind kind() const { return kind_; }
    const ID& id() const { return id_; }
    const std::string& expectedTypeName() const { return expected_; }
    const std::string& actualTypeName() const { return actual_; }

  private:
    RegistryError(Kind kind, ID id, const std::string& message)
        : Error(message), kind_(kind), id_(std::move(id)) {}
    Kind kind_;
    ID id_;
    std::string expected_;
    std::string actual_;
};

/// Choices (choice.h) expose the payload they hold; the registry looks inside them.
template <class T>
concept HoldsPayload = requires(const T& value) {
    { value.payloadTypeName() } -> std::convertible_to<std::string>;
};

/// A registered value of any type, with its dynamic type and, for a choice, the type of
/// the payload it holds.
class RegistryValue {
  public:
    template <class T>
    static RegistryValue make(T value) {
        RegistryValue v;
        v.typeName_ = qualifiedTypeName<T>();
        if constexpr (HoldsPayload<T>) v.payloadTypeName_ = value.payloadTypeName();
        v.value_ = std::make_shared<std::any>(std::move(value));
        return v;
    }

    /// The qualified name of the value's own type ("Zephrane.Asset").
    const std::string& typeName() const { return typeName_; }
    /// The qualified name of the payload of a choice; nothing for other values.
    const std::optional<std::string>& payloadTypeName() const { return payloadTypeName_; }
    /// Whether the value's own type is exactly T.
    template <class T>
    bool is() const {
        return std::any_cast<T>(value_.get()) != nullptr;
    }
    /// The value as a T, or nullptr.
    template <class T>
    const T* as() const {
        return std::any_cast<T>(value_.get());
    }

  private:
    std::shared_ptr<std::any> value_;
    std::string typeName_;
    std::optional<std::string> payloadTypeName_;
};

/// Maps identifiers to values. Conformers supply lookup and add; the rest is generic.
class Registry {
  public:
    virtual ~Registry() = default;

    virtual const RegistryValue* value(const ID& id) const = 0;
    /// Throws RegistryError.
    virtual void add(RegistryValue value, const ID& id) = 0;

    bool containsValue(const ID& id) const { return value(id) != nullptr; }
    /// True when a value is stored under the id and its own type is exactly T.
    template <class T>
    bool containsValue(const ID& id) const {
        const RegistryValue* stored = value(id);
        return stored && stored->is<T>();
    }
    /// The typed lookup: missingValue when nothing is stored, mismatchedValue when the
    /// stored value is not a T.
    template <class T>
    const T& value(const IDREF<T>& reference) const {
        const RegistryValue* stored = value(reference.id);
        if (!stored) throw RegistryError::missingValue(reference.id);
        const T* typed = stored->as<T>();
        if (!typed) {
            throw RegistryError::mismatchedValue(reference.id, typeName<T>(),
                                                 unqualifiedTypeName(stored->typeName()));
        }
        return *typed;
    }
    template <class T>
    void add(T value, const ID& id) {
        add(RegistryValue::make(std::move(value)), id);
    }
};

/// A resource element: `ID resourceID() const`.
template <class T>
concept Resource = requires(const T& resource) {
    { resource.resourceID() } -> std::convertible_to<ID>;
};

/// Adds a resource under its own id (as its concrete element type).
template <Resource R>
void addResource(Registry& registry, const R& resource) {
    registry.add(resource, resource.resourceID());
}

/// The library's stand-alone registry: a map of its own. An entry is never replaced.
class DefaultRegistry : public Registry {
  public:
    DefaultRegistry() = default;
    /// Every resource under its own id, in order; duplicateValue for a second id.
    template <Resource R>
    explicit DefaultRegistry(const std::vector<R>& resources) {
        for (const R& resource : resources) addResource(*this, resource);
    }

    const RegistryValue* value(const ID& id) const override;
    void add(RegistryValue value, const ID& id) override;
    using Registry::add;
    using Registry::value;

    std::size_t size() const { return values_.size(); }

  private:
    std::unordered_map<ID, RegistryValue> values_;
};

}  // namespace zephrane
