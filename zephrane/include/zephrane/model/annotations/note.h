#pragma once
// "note": the free-text note of a clip, sequence or title.
//
// The note is plain text: read with its escapes resolved and written as one escaped text
// node, so a "&" or "<" typed into a note round-trips and never becomes markup.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "zephrane/model/values/content_element.h"

namespace zephrane {

struct Note : ContentElement<Note> {
    static constexpr std::string_view elementName = "note";
    static constexpr std::string_view typeLabel = "Note";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Note";

    std::string value;

    Note() = default;
    Note(std::string text) : value(std::move(text)) {}  // NOLINT: made from text
    Note(const char* text) : value(text) {}             // NOLINT

    /// The text content; empty for an element without content. Never fails.
    static Note fromElement(const XMLNode& element, const XMLContext& context);
    void prepare(XMLNode& element, const XMLContext& context) const;

    friend bool operator==(const Note&, const Note&) = default;
};

}  // namespace zephrane

template <>
struct std::hash<zephrane::Note> {
    std::size_t operator()(const zephrane::Note& note) const noexcept {
        return std::hash<std::string>{}(note.value);
    }
};
