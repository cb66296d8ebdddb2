#pragma once
// The choice of elements a library holds.
#include <string_view>

#include "zephrane/model/library/event.h"
#include "zephrane/model/smartcollection/smart_collection.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

struct LibraryItem : Choice<LibraryItem, Event, SmartCollection> {
    using Choice::Choice;
    static constexpr std::string_view label = "[library item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.LibraryItem";
};

}  // namespace zephrane
