#pragma once
// The choice of the items of a multicam angle's storyline: the spine's items.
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
#include "zephrane/model/clips/transition.h"
#include "zephrane/model/clips/video.h"
#include "zephrane/model/titles/title.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

struct MCAngleItem : Choice<MCAngleItem, Audio, Video, Clip, Title, MCClip, RefClip, SyncClip,
                            AssetClip, Audition, Gap, LiveDrawing, Transition> {
    using Choice::Choice;
    static constexpr std::string_view label = "[mc-angle item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.MCAngleItem";

    /// Live drawings only from 1.11, as in every other storyline.
    FCPXMLVersionRange available() const { return storyItemAvailability(*this); }
};

}  // namespace zephrane
