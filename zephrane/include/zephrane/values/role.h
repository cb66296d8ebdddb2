#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/xml/xml_context.h"

namespace zephrane {

class Pattern;

// The role an editor gives a clip or an audio source: the role name, and where there is a
// subrole, a point and the subrole ("dialogue", "dialogue.dialogue-2"). The identifier is
// never checked; any text, the empty text included, is a role.
//
// `Derived` supplies `id` and `static std::string roleDescription(std::string_view)`.
template <class Derived>
class Role {
  public:
    // The text before the first point (the whole identifier when there is none).
    std::string name() const {
        const std::string& id = self().id;
        return id.substr(0, id.find('.'));
    }

    // The text after the point, present only when the identifier has exactly one point.
    std::optional<std::string> subrole() const {
        const std::string& id = self().id;
        const auto point = id.find('.');
        if (point == std::string::npos || id.find('.', point + 1) != std::string::npos) {
            return std::nullopt;
        }
        return id.substr(point + 1);
    }

    std::string nameDescription() const { return Derived::roleDescription(name()); }

    std::optional<std::string> subroleDescription() const {
        if (auto sub = subrole()) {
            return Derived::roleDescription(*sub);
        }
        return std::nullopt;
    }

    // "Dialogue", "Dialogue (Dialogue-2)"; a subrole that only numbers the first of its name
    // ("dialogue.dialogue-1") is not repeated.
    std::string description() const {
        const std::string nameText = nameDescription();
        const auto subText = subroleDescription();
        if (!subText || *subText == nameText + "-1") {
            return nameText;
        }
        return nameText + " (" + *subText + ")";
    }

    static std::optional<Derived> fromAttributeValue(std::string_view text, const XMLContext&) {
        return Derived(std::string(text));
    }
    std::optional<std::string> attributeValue(const XMLContext&) const { return self().id; }

    friend bool operator==(const Derived& a, const Derived& b) { return a.id == b.id; }

  private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

// The display text of a built-in role name that `expression` matches whole (first letter
// capitalised, numeric tag kept: "dialogue-2" -> "Dialogue-2"), or the text unchanged.
std::string describeRoleName(std::string_view text, const Pattern& expression);

struct AudioRole : Role<AudioRole> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AudioRole";

    std::string id;

    AudioRole() = default;
    explicit AudioRole(std::string identifier) : id(std::move(identifier)) {}

    static AudioRole dialogue() { return AudioRole("dialogue"); }
    static AudioRole effects() { return AudioRole("effects"); }
    static AudioRole music() { return AudioRole("music"); }

    static std::string roleDescription(std::string_view text);
};

struct VideoRole : Role<VideoRole> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.VideoRole";

    std::string id;

    VideoRole() = default;
    explicit VideoRole(std::string identifier) : id(std::move(identifier)) {}

    static VideoRole titles() { return VideoRole("titles"); }
    static VideoRole video() { return VideoRole("video"); }

    static std::string roleDescription(std::string_view text);
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::AudioRole> {
    std::size_t operator()(const zephrane::AudioRole& role) const noexcept {
        return std::hash<std::string>{}(role.id);
    }
};

template <>
struct std::hash<zephrane::VideoRole> {
    std::size_t operator()(const zephrane::VideoRole& role) const noexcept {
        return std::hash<std::string>{}(role.id);
    }
};
