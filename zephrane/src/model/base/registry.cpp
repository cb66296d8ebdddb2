#include "zephrane/model/base/registry.h"

namespace zephrane {

namespace {
std::string quotedID(const ID& id) { return "\"" + id.description() + "\""; }
}  // namespace

RegistryError RegistryError::duplicateValue(ID id) {
    std::string message = "duplicate value with ID of " + quotedID(id);
    return RegistryError(Kind::duplicateValue, std::move(id), message);
}

RegistryError RegistryError::missingValue(ID id) {
    std::string message = "missing value with ID of " + quotedID(id);
    return RegistryError(Kind::missingValue, std::move(id), message);
}

RegistryError RegistryError::mismatchedValue(ID id, std::string expectedTypeName,
                                             std::string actualTypeName) {
    std::string message = "mismatched Resource with ID of " + quotedID(id) + ": expected " +
                          expectedTypeName + " but was actually " + actualTypeName + ")";
    RegistryError error(Kind::mismatchedValue, std::move(id), message);
    error.expected_ = std::move(expectedTypeName);
    error.actual_ = std::move(actualTypeName);
    return error;
}

const RegistryValue* DefaultRegistry::value(const ID& id) const {
    auto found = values_.find(id);
    return found == values_.end() ? nullptr : &found->second;
}

void DefaultRegistry::add(RegistryValue value, const ID& id) {
    if (values_.contains(id)) throw RegistryError::duplicateValue(id);
    values_.emplace(id, std::move(value));
}

}  // namespace zephrane
