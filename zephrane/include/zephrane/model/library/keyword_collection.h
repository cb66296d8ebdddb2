#pragma once
// "keyword-collection": a named keyword collection.
#include <string>
#include <string_view>

#include "zephrane/xml/element.h"

namespace zephrane {

struct KeywordCollection : Element<KeywordCollection> {
    static constexpr std::string_view elementName = "keyword-collection";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.KeywordCollection";

    Attribute<std::string> name{this, "name"};

    KeywordCollection();
    explicit KeywordCollection(std::string name) { this->name = std::move(name); }
};

}  // namespace zephrane
