#pragma once
// The choice of the elements that can be connected (anchored) to a clip element. A gap or a
// transition is never anchored. Captions exist from 1.8, live drawings from 1.11.
#include <string_view>

#include "zephrane/model/clips/asset_clip.h"
#include "zephrane/model/clips/audio.h"
#include "zephrane/model/clips/audition.h"
#include "zephrane/model/clips/caption.h"
#include "zephrane/model/clips/clip.h"
#include "zephrane/model/clips/live_drawing.h"
#include "zephrane/model/clips/mc_clip.h"
#include "zephrane/model/clips/ref_clip.h"
#include "zephrane/model/clips/sync_clip.h"
#include "zephrane/model/clips/video.h"
#include "zephrane/model/containers/spine.h"
#include "zephrane/model/titles/title.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

struct AnchorItem : Choice<AnchorItem, Audio, Video, Clip, Title, Caption, MCClip, RefClip,
                           SyncClip, AssetClip, Audition, Spine, LiveDrawing> {
    using Choice::Choice;
    static constexpr std::string_view label = "%anchor_item";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AnchorItem";

    FCPXMLVersionRange available() const {
        return holds<Caption>() ? from(FCPXMLVersion::v1_8) : storyItemAvailability(*this);
    }
};

}  // namespace zephrane
