#pragma once
// "filter-audio": one use of an audio effect resource, with its parameters.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/base/id.h"
#include "zephrane/model/filters/param.h"
#include "zephrane/model/resources/effect.h"
#include "zephrane/model/values/data.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct FilterAudio : Element<FilterAudio> {
    static constexpr std::string_view elementName = "filter-audio";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FilterAudio";

    Attribute<IDREF<Effect>> ref{this, "ref"};
    Attribute<std::optional<std::string>> name{this, "name"};
    RareAttribute<std::optional<std::string>> nameOverride{this, "nameOverride",
                                                           from(FCPXMLVersion::v1_12)};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Attribute<std::optional<std::string>> presetID{this, "presetID"};
    Child<std::optional<Data>> data{this, "data"};
    Children<std::vector<Param>> params{this, "params"};

    FilterAudio();
    FilterAudio(IDREF<Effect> ref, std::optional<std::string> name, bool enabled,
                std::optional<std::string> presetID, std::optional<Data> data,
                std::vector<Param> params) {
        this->ref = std::move(ref);
        this->name = std::move(name);
        this->enabled = enabled;
        this->presetID = std::move(presetID);
        this->data = std::move(data);
        this->params = std::move(params);
    }
};

}  // namespace zephrane
