#include "zephrane/model/filters/param.h"

namespace zephrane {

Param::Param(std::string name, std::optional<std::string> key, std::optional<std::string> value,
             std::optional<std::string> auxValue, bool enabled, std::optional<FadeIn> fadeIn,
             std::optional<FadeOut> fadeOut, std::optional<KeyframeAnimation> keyframeAnimation,
             std::vector<Param> params) {
    this->name = std::move(name);
    this->key = std::move(key);
    this->value = std::move(value);
    this->auxValue = std::move(auxValue);
    this->enabled = enabled;
    this->fadeIn = std::move(fadeIn);
    this->fadeOut = std::move(fadeOut);
    this->keyframeAnimation = std::move(keyframeAnimation);
    this->params = std::move(params);
}

void Param::validate(const Require& require) const {
    // A parameter that was never named is caught on writing; here only a stored name counts.
    const std::optional<std::string>& storedName = name.storedValue();
    if (storedName && storedName->empty())
        require.that("name", Require::Separator::dot, "not empty", "it was");
    const std::optional<std::string> storedKey = key.get();
    if (storedKey && storedKey->empty()) {
        require.that("key", Require::Separator::dot, "not present or not empty",
                     "it provided as empty text");
    }
    Element::validate(require);
}

std::optional<Param> paramNamed(const std::vector<Param>& params, std::string_view name) {
    for (const Param& param : params) {
        const std::optional<std::string>& stored = param.name.storedValue();
        if (stored && *stored == name) return param;
    }
    return std::nullopt;
}

}  // namespace zephrane
