#pragma once
// Validation of a model in memory: every broken rule becomes a Violation with its path;
// the entry throws one error listing them all.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/extensions/value_description.h"
#include "zephrane/fcpxml_error.h"
#include "zephrane/model/base/registry.h"
#include "zephrane/xml/child_quantity.h"
#include "zephrane/xml/xml_context.h"

namespace zephrane {

struct Violation {
    std::string context;
    std::string required;
    std::string actual;

    /// "requires <context> is <required>, but failed because <actual>"
    std::string description() const {
        return "requires " + context + " is " + required + ", but failed because " + actual;
    }
    friend bool operator==(const Violation&, const Violation&) = default;
};

/// The collector of violations, shared by every cursor of one validation.
class Validate {
  public:
    class Error : public zephrane::Error {
      public:
        explicit Error(std::vector<Violation> violations);
        const std::vector<Violation>& violations() const { return violations_; }

      private:
        std::vector<Violation> violations_;
    };

    std::vector<Violation> violations;

    void add(Violation violation) { violations.push_back(std::move(violation)); }
    /// Throws Validate::Error with all violations when there is at least one.
    void check() const;
};

class Require;

/// A value with rules of its own: records violations through the cursor, never throws.
template <class T>
concept Validatable = requires(const T& value, const Require& require) {
    value.validate(require);
};

/// The result of a check.
struct RequireResult {
    std::optional<std::string> failure;  // nothing: pass
    static RequireResult pass() { return {}; }
    static RequireResult fail(std::string because) { return {std::move(because)}; }
};

/// The validation cursor: the current path, the shared collector, the context and the
/// registry of the validation.
class Require {
  public:
    enum class Separator { dot, subscript };
    enum class OptionalValue { nil, something };

    Require(std::string path, std::shared_ptr<Validate> validate, XMLContext context,
            Registry& registry)
        : path_(std::move(path)),
          validate_(std::move(validate)),
          context_(context),
          registry_(&registry) {}

    const std::string& path() const { return path_; }
    Validate& validate() const { return *validate_; }
    const XMLContext& context() const { return context_; }
    Registry& registry() const { return *registry_; }

    /// path + "." + name, or path + "[" + name + "]".
    std::string pathFor(std::string_view name, Separator separator = Separator::dot) const;
    /// The cursor for a named part (same collector, context and registry).
    Require child(std::string_view name, Separator separator = Separator::dot) const;

    /// Runs `check` on the value and records its failure.
    template <class T, class Check>
    void that(const T& value, std::string_view name, Separator separator, std::string_view required,
              Check&& check) const {
        RequireResult result = check(value);
        if (result.failure) record(name, separator, required, *result.failure);
    }
    /// Always records a violation.
    void that(std::string_view name, Separator separator, std::string_view required,
              std::string_view because) const {
        record(name, separator, required, because);
    }
    /// Something required: an empty value fails "it is nil"; nil required: a present value
    /// fails "it is <value>".
    template <class T>
    void that(const std::optional<T>& value, std::string_view name, Separator separator,
              OptionalValue expected) const {
        if (expected == OptionalValue::something && !value) {
            record(name, separator, "something", "it is nil");
        } else if (expected == OptionalValue::nil && value) {
            record(name, separator, "nil", "it is " + describeValue(*value));
        }
    }
    /// "<quantity> items" required; fails "it has <n> items".
    void thatCount(std::int64_t count, std::string_view name, Separator separator,
                   ChildQuantity quantity) const;

    template <Validatable V>
    void validation(const V& value, std::string_view name,
                    Separator separator = Separator::dot) const {
        value.validate(child(name, separator));
    }
    template <Validatable V>
    void validation(const V& value, std::size_t index,
                    Separator separator = Separator::subscript) const {
        value.validate(child(std::to_string(index), separator));
    }

    void record(std::string_view name, Separator separator, std::string_view required,
                std::string_view actual) const;

  private:
    std::string path_;
    std::shared_ptr<Validate> validate_;
    XMLContext context_;
    Registry* registry_;
};

/// Validates every element of a list at "<path>[index]".
template <Validatable V>
void validateEach(const std::vector<V>& values, const Require& require) {
    for (std::size_t i = 0; i < values.size(); ++i) require.validation(values[i], i);
}

/// The entry: validates from the path "self"; throws Validate::Error listing every violation.
/// A check that throws (a value that cannot be read) becomes a violation at "self".
template <Validatable V>
void validate(const V& value, const XMLContext& context, Registry& registry) {
    auto collector = std::make_shared<Validate>();
    const Require self("self", collector, context, registry);
    try {
        value.validate(self);
    } catch (const std::exception& error) {
        self.record("value", Require::Separator::dot, "valid",
                    "an error occurred: " + localizedDescription(error));
    }
    collector->check();
}

/// Validates against a fresh registry of its own, which the resources met on the way
/// fill with the resource elements themselves (so references resolve to their payloads).
template <Validatable V>
void validate(const V& value, const XMLContext& context) {
    DefaultRegistry registry;
    validate(value, context, registry);
}

}  // namespace zephrane
