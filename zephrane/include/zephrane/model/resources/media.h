#pragma once
// "media": media defined inside the document (a multicam or a sequence) that multicam and
// reference clips refer to by id.
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/model/base/id.h"
#include "zephrane/model/library/project.h"
#include "zephrane/model/resources/media_item.h"
#include "zephrane/values/date_time.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct Media : Element<Media> {
    static constexpr std::string_view elementName = "media";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Media";

    Attribute<ID> id{this, "id"};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::optional<std::string>> uid{this, "uid"};
    Attribute<std::optional<IDREF<Project>>> projectRef{this, "projectRef"};
    Attribute<std::optional<DateTime>> modDate{this, "modDate"};
    Child<std::optional<MediaItem>> item{this, "item"};

    Media();
    Media(ID id, std::optional<std::string> name, std::optional<std::string> uid,
          std::optional<IDREF<Project>> projectRef, std::optional<DateTime> modDate,
          std::optional<MediaItem> item) {
        this->id = std::move(id);
        this->name = std::move(name);
        this->uid = std::move(uid);
        this->projectRef = std::move(projectRef);
        this->modDate = std::move(modDate);
        this->item = std::move(item);
    }

    ID resourceID() const { return id.get(); }
};

}  // namespace zephrane
