#pragma once
// "caption": timed text (closed captions or subtitles) connected to a clip, with its styled
// text runs, the style definitions they use and a note. Captions exist from 1.8 on: written
// for an older version a caption yields no element.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/model/annotations/note.h"
#include "zephrane/model/base/fcpxml_version.h"
#include "zephrane/model/titles/text.h"
#include "zephrane/model/titles/text_style_def.h"
#include "zephrane/values/time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct Caption : Element<Caption> {
    static constexpr std::string_view elementName = "caption";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Caption";

    Attribute<std::optional<std::int64_t>> lane{this, "lane"};
    Attribute<std::optional<Time>> offset{this, "offset"};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<Time>> start{this, "start"};
    Attribute<Time> duration{this, "duration"};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    /// The role text as written ("captions.en?captionFormat=ITT"), not parsed.
    Attribute<std::optional<std::string>> role{this, "role"};
    Children<std::vector<Text>> text{this, "text"};
    Children<std::vector<TextStyleDef>> textStyleDefs{this, "textStyleDefs"};
    RareChild<std::optional<Note>> note{this, "note"};

    Caption();
    Caption(std::optional<std::int64_t> lane, std::optional<Time> offset,
            std::optional<std::string> name, std::optional<Time> start, Time duration,
            bool enabled, std::optional<std::string> role, std::vector<Text> text,
            std::vector<TextStyleDef> textStyleDefs, std::optional<Note> note);

    FCPXMLVersionRange available() const { return from(FCPXMLVersion::v1_8); }
};

}  // namespace zephrane
