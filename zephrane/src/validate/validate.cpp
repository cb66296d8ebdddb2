#include "zephrane/validate/validate.h"

#include "zephrane/xml/property_box.h"

namespace zephrane {

namespace {

std::string failureMessage(const std::vector<Violation>& violations) {
    std::string message = "verification failed:";
    for (const Violation& violation : violations) message += "\n\t" + violation.description();
    return message;
}

}  // namespace

Validate::Error::Error(std::vector<Violation> violations)
    : zephrane::Error(failureMessage(violations)), violations_(std::move(violations)) {}

void Validate::check() const {
    if (!violations.empty()) throw Error(violations);
}

std::string Require::pathFor(std::string_view name, Separator separator) const {
    if (separator == Separator::dot) return path_ + "." + std::string(name);
    return path_ + "[" + std::string(name) + "]";
}

Require Require::child(std::string_view name, Separator separator) const {
    return Require(pathFor(name, separator), validate_, context_, *registry_);
}

void Require::record(std::string_view name, Separator separator, std::string_view required,
                     std::string_view actual) const {
    validate_->add({pathFor(name, separator), std::string(required), std::string(actual)});
}

void Require::thatCount(std::int64_t count, std::string_view name, Separator separator,
                        ChildQuantity quantity) const {
    if (!quantity.allowed(count)) {
        record(name, separator, quantity.description() + " items",
               "it has " + std::to_string(count) + " items");
    }
}

void validateList(const Require& require, bool hasCollection, bool holdsList, std::int64_t count,
                  ChildQuantity quantity) {
    if (!hasCollection) {
        require.that(std::optional<int>(), "value", Require::Separator::dot,
                     Require::OptionalValue::something);
        return;
    }
    if (!holdsList) return;
    if (!quantity.allowed(count)) {
        require.record("count", Require::Separator::dot, quantity.description(),
                       "it was " + std::to_string(count));
    }
}

void validateReference(const ID& id, std::string_view expectedTypeName,
                       const std::vector<std::string>& acceptedQualifiedNames,
                       const Require& require) {
    const RegistryValue* stored = require.registry().value(id);
    std::optional<std::string> finding;
    if (!stored) {
        finding = "no value with ID: \"" + id.value + "\"";
    } else {
        bool accepted = false;
        for (const std::string& name : acceptedQualifiedNames) {
            accepted = accepted || stored->typeName() == name || stored->payloadTypeName() == name;
        }
        if (!accepted) {
            finding = "the value is a " +
                      unqualifiedTypeName(stored->payloadTypeName().value_or(stored->typeName()));
        }
    }
    if (finding)
        require.record("id", Require::Separator::dot,
                       "a reference to " + std::string(expectedTypeName), *finding);
}

}  // namespace zephrane
