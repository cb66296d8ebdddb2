#pragma once
// "effect": names an effect by its unique identifier so that titles, filters and clips can
// refer to it by resource id.
#include <optional>
#include <string>
#include <string_view>

#include "zephrane/model/base/id.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct Effect : Element<Effect> {
    static constexpr std::string_view elementName = "effect";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.Effect";

    Attribute<ID> id{this, "id"};
    Attribute<std::optional<std::string>> name{this, "name"};
    Attribute<std::string> uid{this, "uid"};
    Attribute<std::optional<std::string>> src{this, "src"};

    Effect();
    Effect(ID id, std::optional<std::string> name, std::string uid,
           std::optional<std::string> src) {
        this->id = std::move(id);
        this->name = std::move(name);
        this->uid = std::move(uid);
        this->src = std::move(src);
    }

    ID resourceID() const { return id.get(); }
};

}  // namespace zephrane
