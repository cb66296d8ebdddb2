#pragma once
// Holders of the adjustment sets with just the attributes the document types require of them,
// for the sets' tests. Their boxes are made in set_holders.cpp: made in the tests' file, they
// were compiled with the boxes of every type that file includes (zephrane/xml/box_making.h).
#include <string>
#include <string_view>

#include "zephrane/model/adjust/adjust_audio.h"
#include "zephrane/model/adjust/adjust_audio_video.h"
#include "zephrane/model/adjust/adjust_live_drawing.h"
#include "zephrane/model/adjust/adjust_video.h"
#include "zephrane/values/time.h"
#include "zephrane/xml/element.h"

namespace zephrane::set_holders {

template <class Self, class Set>
struct Holder : Element<Self> {
    Attribute<std::string> ref{this, "ref", initialValue("r1")};
    Attribute<Time> duration{this, "duration", initialValue(Time(1, 1))};
    Embedded<Set> adjust{this, "adjust"};
};
struct ClipHolder : Holder<ClipHolder, AdjustAudioVideo> {
    static constexpr std::string_view elementName = "asset-clip";
    static constexpr std::string_view qualifiedTypeName = "Test.AssetClip";
    ClipHolder();
};
struct VideoHolder : Holder<VideoHolder, AdjustVideo> {
    static constexpr std::string_view elementName = "video";
    VideoHolder();
};
struct MulticamClipHolder : Holder<MulticamClipHolder, AdjustAudio> {
    static constexpr std::string_view elementName = "mc-clip";
    MulticamClipHolder();
};
struct LiveDrawingHolder : Element<LiveDrawingHolder> {
    static constexpr std::string_view elementName = "live-drawing";
    Attribute<Time> duration{this, "duration", initialValue(Time(1, 1))};
    Embedded<AdjustLiveDrawing> adjust{this, "adjust"};
    LiveDrawingHolder();
};

}  // namespace zephrane::set_holders
