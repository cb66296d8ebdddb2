#pragma once
// "locator": points to an external file by URL text, optionally with a bookmark.
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/model/base/id.h"
#include "zephrane/model/values/bookmark.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct Locator : Element<Locator> {
    static constexpr std::string_view elementName = "locator";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Locator";

    Attribute<ID> id{this, "id"};
    /// Any text; it is not parsed.
    Attribute<std::string> url{this, "url"};
    Child<std::optional<Bookmark>> bookmark{this, "bookmark"};

    Locator();
    Locator(ID id, std::string url, std::optional<Bookmark> bookmark) {
        this->id = std::move(id);
        this->url = std::move(url);
        this->bookmark = std::move(bookmark);
    }

    ID resourceID() const { return id.get(); }
};

}  // namespace zephrane
