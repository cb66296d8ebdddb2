#pragma once
// "media-rep": one representation of an asset's media (the original or a proxy) with the
// location of its file.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zephrane/model/values/bookmark.h"
#include "zephrane/xml/element.h"

namespace zephrane {

enum class MediaRepKind { original, proxy };

template <>
struct RawValues<MediaRepKind> {
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MediaRep.Kind";
    static constexpr std::array<std::pair<MediaRepKind, std::string_view>, 2> table{{
        {MediaRepKind::original, "original-media"},
        {MediaRepKind::proxy, "proxy-media"},
    }};
};

struct MediaRep : Element<MediaRep> {
    using Kind = MediaRepKind;
    static constexpr std::string_view elementName = "media-rep";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MediaRep";

    /// Written for every representation, "original-media" included.
    Attribute<Kind> kind{this, "kind", defaultValue(Kind::original), AttributeOutput::always};
    Attribute<std::optional<std::string>> sig{this, "sig"};
    /// The file location as URL text.
    Attribute<std::string> src{this, "src"};
    RareAttribute<std::optional<std::string>> suggestedFilename{this, "suggestedFilename"};
    Child<std::optional<Bookmark>> bookmark{this, "bookmark"};

    MediaRep();
    MediaRep(Kind kind, std::optional<std::string> sig, std::string src,
             std::optional<std::string> suggestedFilename, std::optional<Bookmark> bookmark);

    /// `src` when it is a well-formed URL text (a scheme, then only URL characters and
    /// complete percent escapes); nothing otherwise.
    std::optional<std::string> srcUrl() const;
};

}  // namespace zephrane
