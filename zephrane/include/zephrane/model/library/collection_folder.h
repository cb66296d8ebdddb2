#pragma once
// "collection-folder": groups keyword collections, smart collections and further folders
// under a name; folders nest to any depth.
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/model/library/keyword_collection.h"
#include "zephrane/model/smartcollection/smart_collection.h"
#include "zephrane/xml/choice.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct CollectionFolderItem;

struct CollectionFolder : Element<CollectionFolder> {
    static constexpr std::string_view elementName = "collection-folder";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.CollectionFolder";

    Attribute<std::string> name{this, "name"};
    Children<std::vector<CollectionFolderItem>> items{this, "items"};

    CollectionFolder();
    CollectionFolder(std::string name, std::vector<CollectionFolderItem> items);
};

/// One entry of a folder.
struct CollectionFolderItem
    : Choice<CollectionFolderItem, CollectionFolder, KeywordCollection, SmartCollection> {
    using Choice::Choice;
    static constexpr std::string_view label = "%collection_folder";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.CollectionFolderItem";
};

inline CollectionFolder::CollectionFolder(std::string name,
                                          std::vector<CollectionFolderItem> items) {
    this->name = std::move(name);
    this->items = std::move(items);
}

}  // namespace zephrane
