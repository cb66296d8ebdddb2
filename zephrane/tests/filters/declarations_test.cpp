// Every element type of this area against the format's document types, version by version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/element_checks.h"
#include "zephrane/model/filters/filter_audio.h"
#include "zephrane/model/filters/filter_video_item.h"
#include "zephrane/model/filters/object_tracker.h"
#include "zephrane/model/filters/param.h"

namespace zephrane {
namespace {

TEST(FilterDeclarations, MatchTheDocumentTypes) {
    testing::expectDeclarationsMatchDTD<Param, FadeIn, FadeOut, KeyframeAnimation, Keyframe, FilterAudio,
                               FilterVideo, FilterVideoMask, MaskShape, MaskIsolation,
                               ObjectTracker, TrackingShape>();
}

}  // namespace
}  // namespace zephrane
