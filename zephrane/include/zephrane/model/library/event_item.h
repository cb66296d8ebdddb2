#pragma once
// The choice of elements an event holds. The clip element types and smart collections join
// the members as they are declared.
#include <string_view>

#include "zephrane/model/library/collection_folder.h"
#include "zephrane/model/library/keyword_collection.h"
#include "zephrane/model/library/project.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

struct EventItem : Choice<EventItem, CollectionFolder, KeywordCollection, Project> {
    using Choice::Choice;
    static constexpr std::string_view label = "[event item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.EventItem";
};

}  // namespace zephrane
