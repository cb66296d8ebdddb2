#pragma once
// The choice of a compound clip's content item.
#include <string_view>

#include "zephrane/model/clips/asset_clip.h"
#include "zephrane/model/clips/audio.h"
#include "zephrane/model/clips/audition.h"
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

struct ClipItem : Choice<ClipItem, Spine, Audio, Video, Clip, Title, MCClip, RefClip, SyncClip,
                         AssetClip, Audition, Gap, LiveDrawing> {
    using Choice::Choice;
    static constexpr std::string_view label = "[clip item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.ClipItem";

    FCPXMLVersionRange available() const { return storyItemAvailability(*this); }
};

}  // namespace zephrane
