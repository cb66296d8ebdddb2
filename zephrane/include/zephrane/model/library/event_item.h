#pragma once
// The choice of elements an event holds, tried in this order when reading.
#include <string_view>

#include "zephrane/model/clips/asset_clip.h"
#include "zephrane/model/clips/audition.h"
#include "zephrane/model/clips/clip.h"
#include "zephrane/model/clips/mc_clip.h"
#include "zephrane/model/clips/ref_clip.h"
#include "zephrane/model/clips/sync_clip.h"
#include "zephrane/model/library/collection_folder.h"
#include "zephrane/model/library/keyword_collection.h"
#include "zephrane/model/library/project.h"
#include "zephrane/model/smartcollection/smart_collection.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

struct EventItem : Choice<EventItem, Clip, Audition, MCClip, RefClip, SyncClip, AssetClip,
                          CollectionFolder, KeywordCollection, SmartCollection, Project> {
    using Choice::Choice;
    static constexpr std::string_view label = "[event item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.EventItem";
};

}  // namespace zephrane
