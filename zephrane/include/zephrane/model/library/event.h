#pragma once
// "event": a named container of clips, collections and projects, in document order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zephrane/model/library/event_item.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct Event : Element<Event> {
    static constexpr std::string_view elementName = "event";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Event";

    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<std::string>> uid{this, "uid"};
    Children<std::vector<EventItem>> items{this, "items"};

    Event();
    Event(std::optional<std::string> name, std::optional<std::string> uid,
          std::vector<EventItem> items) {
        this->name = std::move(name);
        this->uid = std::move(uid);
        this->items = std::move(items);
    }

    /// The projects among the items, in item order.
    std::vector<Project> projects() const;
    /// The first project of exactly that name; projects without a name are passed over.
    std::optional<Project> project(std::string_view name) const;
};

}  // namespace zephrane
