#pragma once
// The point and range annotations of a clip: "marker", "chapter-marker", "keyword",
// "rating" and "hidden-clip-marker". No attribute has a default: each is written exactly
// when it holds a value.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zephrane/values/time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct Marker : Element<Marker> {
    static constexpr std::string_view elementName = "marker";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Marker";

    Attribute<Time> start{this, "start"};
    Attribute<std::optional<Time>> duration{this, "duration"};
    Attribute<std::string> value{this, "value"};
    /// Three states: none, false ("0") and true ("1").
    Attribute<std::optional<bool>> completed{this, "completed"};
    Attribute<std::optional<std::string>> note{this, "note"};

    Marker();
    Marker(Time start, std::optional<Time> duration, std::string value,
           std::optional<bool> completed, std::optional<std::string> note) {
        this->start = std::move(start);
        this->duration = std::move(duration);
        this->value = std::move(value);
        this->completed = completed;
        this->note = std::move(note);
    }
};

struct ChapterMarker : Element<ChapterMarker> {
    static constexpr std::string_view elementName = "chapter-marker";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ChapterMarker";

    Attribute<Time> start{this, "start"};
    Attribute<std::optional<Time>> duration{this, "duration"};
    Attribute<std::string> value{this, "value"};
    Attribute<std::optional<std::string>> note{this, "note"};
    Attribute<std::optional<Time>> posterOffset{this, "posterOffset"};

    ChapterMarker();
    ChapterMarker(Time start, std::optional<Time> duration, std::string value,
                  std::optional<std::string> note, std::optional<Time> posterOffset) {
        this->start = std::move(start);
        this->duration = std::move(duration);
        this->value = std::move(value);
        this->note = std::move(note);
        this->posterOffset = std::move(posterOffset);
    }
};

/// A keyword text (not split) over the clip or a range of it.
struct Keyword : Element<Keyword> {
    static constexpr std::string_view elementName = "keyword";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Keyword";

    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<std::optional<Time>> duration{this, "duration"};
    Attribute<std::string> value{this, "value"};
    Attribute<std::optional<std::string>> note{this, "note"};

    Keyword();
    Keyword(std::optional<Time> start, std::optional<Time> duration, std::string value,
            std::optional<std::string> note) {
        this->start = std::move(start);
        this->duration = std::move(duration);
        this->value = std::move(value);
        this->note = std::move(note);
    }
};

enum class RatingValue { favorite, reject };

template <>
struct RawValues<RatingValue> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Rating.Value";
    static constexpr std::array<std::pair<RatingValue, std::string_view>, 2> table{{
        {RatingValue::favorite, "favorite"},
        {RatingValue::reject, "reject"},
    }};
};

struct Rating : Element<Rating> {
    using Value = RatingValue;
    static constexpr std::string_view elementName = "rating";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Rating";

    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<std::optional<Time>> duration{this, "duration"};
    Attribute<Value> value{this, "value"};
    Attribute<std::optional<std::string>> note{this, "note"};

    Rating();
    Rating(std::optional<std::string> name, std::optional<Time> start,
           std::optional<Time> duration, Value value, std::optional<std::string> note) {
        this->name = std::move(name);
        this->start = std::move(start);
        this->duration = std::move(duration);
        this->value = value;
        this->note = std::move(note);
    }
};

/// An element without attributes or content; all hidden-clip markers are equal.
struct HiddenClipMarker : Element<HiddenClipMarker> {
    static constexpr std::string_view elementName = "hidden-clip-marker";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.HiddenClipMarker";
};

}  // namespace zephrane
