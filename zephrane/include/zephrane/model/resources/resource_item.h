#pragma once
// One entry of a document's resources: an asset, effect, format, locator or media.
#include <string_view>

#include "zephrane/model/base/id.h"
#include "zephrane/model/resources/asset.h"
#include "zephrane/model/resources/effect.h"
#include "zephrane/model/resources/format.h"
#include "zephrane/model/resources/locator.h"
#include "zephrane/model/resources/media.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

struct ResourceItem : Choice<ResourceItem, Asset, Effect, Format, Media, Locator> {
    using Choice::Choice;
    static constexpr std::string_view label = "[resources item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ResourceItem";

    /// Locators exist from 1.10 on; every other resource in all versions.
    FCPXMLVersionRange available() const {
        return holds<Locator>() ? from(FCPXMLVersion::v1_10) : allVersions();
    }

    /// The resource's own id.
    ID id() const {
        return visit([](const auto& resource) { return resource.resourceID(); });
    }
};

}  // namespace zephrane
