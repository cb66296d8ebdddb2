#pragma once
// "text-style-def": a reusable text style under an id that a "text-style" names in its
// "ref". Titles and captions hold a list of them.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zephrane/model/base/id.h"
#include "zephrane/model/titles/text_style.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct TextStyleDef : Element<TextStyleDef> {
    static constexpr std::string_view elementName = "text-style-def";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.TextStyleDef";

    Attribute<ID> id{this, "id"};
    Attribute<std::optional<std::string>> name{this, "name"};
    /// Exactly one style; nothing else stands in the element.
    Child<TextStyle> style{this, "style"};

    TextStyleDef();
    TextStyleDef(ID id, std::optional<std::string> name, TextStyle style) {
        this->id = std::move(id);
        this->name = std::move(name);
        this->style = std::move(style);
    }
};

}  // namespace zephrane
