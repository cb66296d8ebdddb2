#pragma once
// "mute": a stretch of an audio channel or role source that is silenced, with an optional
// fade at each end.
#include <optional>
#include <string_view>

#include "zephrane/model/filters/fade.h"
#include "zephrane/values/time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct Mute : Element<Mute> {
    static constexpr std::string_view elementName = "mute";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Mute";

    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<std::optional<Time>> duration{this, "duration"};
    Child<std::optional<FadeIn>> fadeIn{this, "fadeIn"};
    Child<std::optional<FadeOut>> fadeOut{this, "fadeOut"};

    Mute();
    Mute(std::optional<Time> start, std::optional<Time> duration, std::optional<FadeIn> fadeIn,
         std::optional<FadeOut> fadeOut) {
        this->start = std::move(start);
        this->duration = std::move(duration);
        this->fadeIn = std::move(fadeIn);
        this->fadeOut = std::move(fadeOut);
    }
};

}  // namespace zephrane
