#pragma once

#include <string_view>

#include "zephrane/model/clips/asset_clip.h"
#include "zephrane/model/clips/audition.h"
#include "zephrane/model/clips/clip.h"
#include "zephrane/model/clips/mc_clip.h"
#include "zephrane/model/clips/ref_clip.h"
#include "zephrane/model/clips/sync_clip.h"
#include "zephrane/model/library/collection_folder.h"
#include "zephrane/model/library/event.h"
#include "zephrane/model/library/keyword_collection.h"
#include "zephrane/model/library/library.h"
#include "zephrane/model/library/project.h"
#include "zephrane/model/smartcollection/smart_collection.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

// An element that may stand directly under the root, tried in this order when reading.
struct FCPXMLItem
    : Choice<FCPXMLItem, Library, Event, Clip, Audition, MCClip, RefClip, SyncClip, AssetClip,
             CollectionFolder, KeywordCollection, SmartCollection, Project> {
    using Choice::Choice;
    static constexpr std::string_view label = "[fcpxml item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.FCPXMLItem";

    const Library* library() const { return get<Library>(); }
    const Event* event() const { return get<Event>(); }
    const CollectionFolder* collectionFolder() const { return get<CollectionFolder>(); }
    const KeywordCollection* keywordCollection() const { return get<KeywordCollection>(); }
    const Project* project() const { return get<Project>(); }
};

}  // namespace zephrane
