#pragma once
// The content of a media resource: a multicam or a sequence.
#include <optional>
#include <string_view>

#include "zephrane/model/containers/sequence.h"
#include "zephrane/model/resources/multicam.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

struct MediaItem : Choice<MediaItem, Multicam, Sequence> {
    using Choice::Choice;
    static constexpr std::string_view label = "[media item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MediaItem";

    // The multicam's or the sequence's values of the same names.
    IDREF<Format> format() const {
        return visit([](const auto& content) { return content.format.get(); });
    }
    std::optional<Time> duration() const {
        return visit([](const auto& content) { return content.duration.get(); });
    }
    std::optional<Time> tcStart() const {
        return visit([](const auto& content) { return content.tcStart.get(); });
    }
    std::optional<TcFormat> tcFormat() const {
        return visit([](const auto& content) { return content.tcFormat.get(); });
    }
};

}  // namespace zephrane
