#pragma once
// "filter-video": one use of a video effect resource: parameters, up to two keyed data
// payloads ("effectData", "effectConfig") and an optional colour-decision comment.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zephrane/model/base/id.h"
#include "zephrane/model/filters/param.h"
#include "zephrane/model/resources/effect.h"
#include "zephrane/model/values/data.h"
#include "zephrane/values/comment.h"
#include "zephrane/xml/element.h"

namespace zephrane {

struct FilterVideo : Element<FilterVideo> {
    static constexpr std::string_view elementName = "filter-video";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FilterVideo";

    static constexpr std::string_view effectDataKey = "effectData";
    static constexpr std::string_view effectConfigKey = "effectConfig";

    Attribute<IDREF<Effect>> ref{this, "ref"};
    Attribute<std::optional<std::string>> name{this, "name"};
    RareAttribute<std::optional<std::string>> nameOverride{this, "nameOverride",
                                                           from(FCPXMLVersion::v1_12)};
    Attribute<bool> enabled{this, "enabled", defaultValue(true)};
    Child<std::optional<InfoAscCdl>> infoAscCdl{this, "infoAscCdl"};
    Children<std::vector<Data>> data{this, "data"};
    Children<std::vector<Param>> params{this, "params"};

    FilterVideo();
    FilterVideo(IDREF<Effect> ref, std::optional<std::string> name, bool enabled,
                std::vector<Data> data, std::vector<Param> params) {
        this->ref = std::move(ref);
        this->name = std::move(name);
        this->enabled = enabled;
        this->data = std::move(data);
        this->params = std::move(params);
    }

    /// The value of the first data child keyed "effectData" ("effectConfig").
    std::optional<std::string> effectData() const { return dataValue(effectDataKey); }
    std::optional<std::string> effectConfig() const { return dataValue(effectConfigKey); }
    /// Replaces the first such child's value, or appends one; nothing removes every child
    /// of that key.
    void setEffectData(std::optional<std::string> value) {
        setDataValue(effectDataKey, std::move(value));
    }
    void setEffectConfig(std::optional<std::string> value) {
        setDataValue(effectConfigKey, std::move(value));
    }

    /// The generic walk, then one violation per data child keyed neither "effectData" nor
    /// "effectConfig" ("<path>.data[i]").
    void validate(const Require& require) const;
    /// Before 1.9 a filter holds one data child: the others are left out there.
    void prepare(XMLNode& element, const XMLContext& context) const;

  private:
    std::optional<std::string> dataValue(std::string_view key) const;
    void setDataValue(std::string_view key, std::optional<std::string> value);
};

}  // namespace zephrane
