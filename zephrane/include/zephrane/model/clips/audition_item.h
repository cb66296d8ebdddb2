#pragma once
// The choice of an audition's items.
#include <string_view>

#include "zephrane/model/clips/asset_clip.h"
#include "zephrane/model/clips/audio.h"
#include "zephrane/model/clips/clip.h"
#include "zephrane/model/clips/live_drawing.h"
#include "zephrane/model/clips/ref_clip.h"
#include "zephrane/model/clips/sync_clip.h"
#include "zephrane/model/clips/video.h"
#include "zephrane/model/titles/title.h"
#include "zephrane/xml/choice.h"

namespace zephrane {

struct AuditionItem
    : Choice<AuditionItem, Audio, Video, Title, RefClip, AssetClip, Clip, SyncClip, LiveDrawing> {
    using Choice::Choice;
    static constexpr std::string_view label = "[audition item]";
    static constexpr std::string_view qualifiedTypeName = "Zephrane.AuditionItem";

    FCPXMLVersionRange available() const { return storyItemAvailability(*this); }
};

}  // namespace zephrane
