#pragma once
// The story children of a compound clip or sync-clip in any layout the format allows: a
// content item, connected items, a gap or a caption, in any order. A clip whose story
// children are one content item followed by connected items keeps them as its item and
// anchored list; any other layout (no content item, a caption first, a gap after the first
// item) is kept as this list, in document order.
#include <string_view>

#include "zephrane/model/clips/asset_clip.h"
#include "zephrane/model/clips/audio.h"
#include "zephrane/model/clips/audition.h"
#include "zephrane/model/clips/caption.h"
#include "zephrane/model/clips/clip.h"
#include "zephrane/model/clips/gap.h"
#include "zephrane/model/clips/live_drawing.h"
#include "zephrane/model/clips/mc_clip.h"
#include "zephrane/model/clips/ref_clip.h"
#include "zephrane/model/clips/sync_clip.h"
#include "zephrane/model/clips/video.h"
#include "zephrane/model/containers/spine.h"
#include "zephrane/model/titles/title.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

struct ClipStoryItem : Choice<ClipStoryItem, Spine, Audio, Video, Clip, Title, MCClip, RefClip,
                              SyncClip, AssetClip, Audition, Gap, LiveDrawing, Caption> {
    using Choice::Choice;
    static constexpr std::string_view label = "[clip story item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ClipStoryItem";

    FCPXMLVersionRange available() const {
        return holds<Caption>() ? from(FCPXMLVersion::v1_8) : storyItemAvailability(*this);
    }
};

}  // namespace zephrane
