#pragma once
// "param": one named parameter of an effect, adjustment or mask, with optional fades,
// keyframe animation and nested parameters.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/filters/fade.h"
#include "zephrane/model/filters/keyframe_animation.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct Param : Element<Param> {
    static constexpr std::string_view elementName = "param";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Param";

    Attribute<std::string> name{this, "name"};
    Attribute<std::optional<std::string>> key{this, "key"};
    Attribute<std::optional<std::string>> value{this, "value"};
    RareAttribute<std::optional<std::string>> auxValue{this, "auxValue",
                                                       from(FCPXMLVersion::v1_11)};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Child<std::optional<FadeIn>> fadeIn{this, "fadeIn"};
    Child<std::optional<FadeOut>> fadeOut{this, "fadeOut"};
    Child<std::optional<KeyframeAnimation>> keyframeAnimation{this, "keyframeAnimation"};
    Children<std::vector<Param>> params{this, "params"};

    Param();
    Param(std::string name, std::optional<std::string> key, std::optional<std::string> value,
          std::optional<std::string> auxValue, bool enabled, std::optional<FadeIn> fadeIn,
          std::optional<FadeOut> fadeOut, std::optional<KeyframeAnimation> keyframeAnimation,
          std::vector<Param> params);
    /// A parameter with a name and a value and nothing else.
    Param(std::string name, std::optional<std::string> value)
        : Param(std::move(name), std::nullopt, std::move(value), std::nullopt, true, std::nullopt,
                std::nullopt, std::nullopt, {}) {}

    /// Two rules of its own ("self.name" not empty; a present key not empty), then the
    /// generic walk. Nested parameters are not visited.
    void validate(const Require& require) const;
};

/// The first parameter of the list (not of their nested ones) with that name.
std::optional<Param> paramNamed(const std::vector<Param>& params, std::string_view name);

}  // namespace zephrane
